# vx_add_test(<name> SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable per module test folder, registered with CTest.
function(vx_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                       WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                       PROPERTIES ENVIRONMENT "VX_TOOLS_DIR=${CMAKE_BINARY_DIR}/tools")
endfunction()
