# The browse and bookmark views in the program on a private X server, driven with xdotool: a
# bookmark made from the ribbon and opened again after a restart, and export and import through
# GTK's file dialogs. The screenshots are left in the build tree as bookmark_*.png.
if(TARGET app AND TARGET VellixArchive)
  add_executable(app_bookmark_smoke tests/bookmark_smoke.cpp)
  target_link_libraries(app_bookmark_smoke PRIVATE app mkskin_core GTest::gtest GTest::gtest_main)
  add_dependencies(app_bookmark_smoke mkskin mkarchive VellixArchive)
  target_compile_definitions(app_bookmark_smoke PRIVATE
    BOOKMARK_SMOKE_OUTPUT_DIR="${CMAKE_CURRENT_BINARY_DIR}"
    VELLIX_ARCHIVE_PATH="$<TARGET_FILE:VellixArchive>"
    MKARCHIVE_PATH="$<TARGET_FILE:mkarchive>"
    MKSKIN_PATH="$<TARGET_FILE:mkskin>")
  add_test(NAME app_bookmark_smoke
           COMMAND ${CMAKE_SOURCE_DIR}/platform/tests/with_display.sh
                   $<TARGET_FILE:app_bookmark_smoke>)
  # The program's file chooser records the chosen files among the recent ones (in the build
  # tree) and keeps its own settings in memory only; the accessibility bridge is of no use here.
  set_tests_properties(app_bookmark_smoke PROPERTIES
    TIMEOUT 600
    ENVIRONMENT "XDG_DATA_HOME=${CMAKE_CURRENT_BINARY_DIR}/bookmark_smoke_data;GSETTINGS_BACKEND=memory;NO_AT_BRIDGE=1;VX_TOOLS_DIR=${CMAKE_BINARY_DIR}/tools;LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/tests/print_dialog_smoke.supp:fast_unwind_on_malloc=0")
endif()
