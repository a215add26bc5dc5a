# End-to-end flows of the real program on a private X server, driven only through the display
# over the generated tiny archive and skin; the screenshots are left in the build tree as
# flow_*.png.
if(TARGET app AND TARGET VellixArchive)
  foreach(flow paging options archive_prompt)
    add_executable(app_flow_${flow} tests/flow_${flow}.cpp)
    target_link_libraries(app_flow_${flow} PRIVATE app mkskin_core GTest::gtest GTest::gtest_main)
    add_dependencies(app_flow_${flow} mkskin mkarchive VellixArchive)
    target_compile_definitions(app_flow_${flow} PRIVATE
      FLOW_OUTPUT_DIR="${CMAKE_CURRENT_BINARY_DIR}"
      VELLIX_ARCHIVE_PATH="$<TARGET_FILE:VellixArchive>"
      MKARCHIVE_PATH="$<TARGET_FILE:mkarchive>"
      MKSKIN_PATH="$<TARGET_FILE:mkskin>")
    add_test(NAME app_flow_${flow}
             COMMAND ${CMAKE_SOURCE_DIR}/platform/tests/with_display.sh
                     $<TARGET_FILE:app_flow_${flow}>)
    set_tests_properties(app_flow_${flow} PROPERTIES
      TIMEOUT 600
      ENVIRONMENT "VX_TOOLS_DIR=${CMAKE_BINARY_DIR}/tools;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/platform/tests/display_libraries.supp")
  endforeach()
endif()
