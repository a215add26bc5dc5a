# Printing a range to a file in the program on a private X server, through GTK's real print
# dialog driven with xdotool; the file's pages are compared with the page gadget's render and
# the dialog's screenshots stay in the build tree as flow_print_*.png.
if(TARGET app AND TARGET VellixArchive)
  add_executable(app_flow_print tests/flow_print.cpp)
  target_link_libraries(app_flow_print PRIVATE app GTest::gtest GTest::gtest_main)
  add_dependencies(app_flow_print mkskin mkarchive VellixArchive)
  target_compile_definitions(app_flow_print PRIVATE
    FLOW_OUTPUT_DIR="${CMAKE_CURRENT_BINARY_DIR}"
    VELLIX_ARCHIVE_PATH="$<TARGET_FILE:VellixArchive>"
    MKARCHIVE_PATH="$<TARGET_FILE:mkarchive>"
    MKSKIN_PATH="$<TARGET_FILE:mkskin>")
  add_test(NAME app_flow_print
           COMMAND ${CMAKE_SOURCE_DIR}/platform/tests/with_display.sh
                   $<TARGET_FILE:app_flow_print>)
  # The program inherits the environment: GTK's file chooser records the chosen file among the
  # recent ones (in the build tree) and keeps its settings in memory only; the accessibility
  # bridge stays off; leaks are traced in full so that the display libraries' own are told by
  # their callers.
  set_tests_properties(app_flow_print PROPERTIES
    TIMEOUT 600
    ENVIRONMENT "XDG_DATA_HOME=${CMAKE_CURRENT_BINARY_DIR}/flow_print_data;GSETTINGS_BACKEND=memory;NO_AT_BRIDGE=1;VX_TOOLS_DIR=${CMAKE_BINARY_DIR}/tools;LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/tests/print_dialog_smoke.supp:fast_unwind_on_malloc=0")
endif()
