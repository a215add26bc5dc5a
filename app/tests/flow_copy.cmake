# Copying text and a picture from the page in the program on a private X server, pasted by a
# client of the test's own (Xlib, PNGs decoded by SDL_image); the screenshots are left in the
# build tree as flow_copy_*.png.
if(TARGET app AND TARGET VellixArchive)
  find_package(X11 REQUIRED)
  find_package(SDL2 REQUIRED)
  find_package(SDL2_image REQUIRED)
  add_executable(app_flow_copy tests/flow_copy.cpp)
  target_link_libraries(app_flow_copy PRIVATE app mkskin_core SDL2::SDL2 SDL2_image::SDL2_image
                        X11::X11 GTest::gtest GTest::gtest_main)
  add_dependencies(app_flow_copy mkskin mkarchive VellixArchive)
  target_compile_definitions(app_flow_copy PRIVATE
    FLOW_OUTPUT_DIR="${CMAKE_CURRENT_BINARY_DIR}"
    VELLIX_ARCHIVE_PATH="$<TARGET_FILE:VellixArchive>"
    MKARCHIVE_PATH="$<TARGET_FILE:mkarchive>"
    MKSKIN_PATH="$<TARGET_FILE:mkskin>")
  add_test(NAME app_flow_copy
           COMMAND ${CMAKE_SOURCE_DIR}/platform/tests/with_display.sh
                   $<TARGET_FILE:app_flow_copy>)
  set_tests_properties(app_flow_copy PROPERTIES
    TIMEOUT 300
    ENVIRONMENT "VX_TOOLS_DIR=${CMAKE_BINARY_DIR}/tools;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/platform/tests/display_libraries.supp")
endif()
