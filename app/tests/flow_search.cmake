# Searching in every mode and over every range in the program on a private X server, driven
# through the display alone and checked against the engine's own answers on the same index. The
# screenshots are left in the build tree as flow_search_*.png.
if(TARGET app AND TARGET VellixArchive)
  add_executable(app_flow_search tests/flow_search.cpp)
  target_link_libraries(app_flow_search PRIVATE app mkskin_core GTest::gtest GTest::gtest_main)
  add_dependencies(app_flow_search mkskin mkarchive VellixArchive)
  target_compile_definitions(app_flow_search PRIVATE
    FLOW_SEARCH_OUTPUT_DIR="${CMAKE_CURRENT_BINARY_DIR}"
    VELLIX_ARCHIVE_PATH="$<TARGET_FILE:VellixArchive>"
    MKARCHIVE_PATH="$<TARGET_FILE:mkarchive>"
    MKSKIN_PATH="$<TARGET_FILE:mkskin>")
  add_test(NAME app_flow_search
           COMMAND ${CMAKE_SOURCE_DIR}/platform/tests/with_display.sh
                   $<TARGET_FILE:app_flow_search>)
  set_tests_properties(app_flow_search PROPERTIES
    TIMEOUT 900
    ENVIRONMENT "VX_TOOLS_DIR=${CMAKE_BINARY_DIR}/tools;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/platform/tests/display_libraries.supp")
endif()
