# Shared build helpers.

# Length of the source-root prefix (with its trailing "/") that the exception macros strip
# from __FILE__, so that a failure names its file relative to the project.
string(LENGTH "${QN_SOURCE_ROOT}/" QN_SOURCE_ROOT_LEN)

# qn_glob_sources(<var> <dir>...): the .cpp files directly inside each folder (not recursive).
function(qn_glob_sources var)
  set(result)
  foreach(dir ${ARGN})
    file(GLOB found CONFIGURE_DEPENDS ${QN_SOURCE_ROOT}/${dir}/*.cpp)
    list(APPEND result ${found})
  endforeach()
  set(${var} ${result} PARENT_SCOPE)
endfunction()

# qn_add_test(<name> SOURCES ... LIBS ... [ENV ...]): one GoogleTest executable run by CTest.
# Tests run with the source root in QN_SOURCE_DIR (shipped profile, schema) and Qt offscreen.
function(qn_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QN_SOURCE_DIR=${QN_SOURCE_ROOT};QT_QPA_PLATFORM=offscreen;${T_ENV}"
    TIMEOUT 900)
endfunction()

# qn_add_window_suite(<name>): a suite of window tests made of every .cpp in the calling folder
# and the shared main (one Qt application on the offscreen platform, settings in a temporary
# folder, one database object), linked against the window library and QTest.
function(qn_add_window_suite name)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  qn_add_test(${name} SOURCES ${sources} ${QN_SOURCE_ROOT}/tests/support/WindowTestMain.cpp
              LIBS qnui Qt6::Test)
  target_include_directories(${name} PRIVATE ${QN_SOURCE_ROOT}/tests)
endfunction()
