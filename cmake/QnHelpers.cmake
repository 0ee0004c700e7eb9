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

# qn_make_include_root(<var> <name> <folder>... [BASE <dir>]): the include root of a library, a
# folder in the build tree that holds one link per given folder of <dir> (desktop/source unless
# given; common/source for the libraries of common/) and nothing else: links left from an
# earlier configuration are removed. Sets <var> to its path.
function(qn_make_include_root var name)
  cmake_parse_arguments(R "" "BASE" "" ${ARGN})
  if(NOT R_BASE)
    set(R_BASE desktop/source)
  endif()
  set(root ${CMAKE_BINARY_DIR}/include-roots/${name})
  file(MAKE_DIRECTORY ${root})
  set(folders ${R_UNPARSED_ARGUMENTS})
  list(REMOVE_DUPLICATES folders)
  file(GLOB present LIST_DIRECTORIES true ${root}/*)
  foreach(entry ${present})
    get_filename_component(folder ${entry} NAME)
    if(IS_SYMLINK ${entry} AND NOT folder IN_LIST folders)
      file(REMOVE ${entry})
    endif()
  endforeach()
  foreach(folder ${folders})
    file(CREATE_LINK ${QN_SOURCE_ROOT}/${R_BASE}/${folder} ${root}/${folder} SYMBOLIC)
  endforeach()
  set_property(GLOBAL PROPERTY QN_INCLUDE_ROOT_OF_${name} ${root})
  set_property(GLOBAL PROPERTY QN_INCLUDE_BASE_OF_${root} ${R_BASE})
  set(${var} ${root} PARENT_SCOPE)
endfunction()

# qn_map_include_root(<target> <root>): a header the target reads through an include root keeps
# its real path in __FILE__ and in the debug information (exception source names stay
# "desktop/source/<folder>/<file>" or "common/source/<folder>/<file>"), whether the compiler sees
# the root's absolute path or the relative one that a compiler cache passes from the folder the
# compiler runs in.
function(qn_map_include_root target root)
  get_property(base GLOBAL PROPERTY QN_INCLUDE_BASE_OF_${root})
  if(NOT base)
    set(base desktop/source)
  endif()
  get_target_property(binaryDir ${target} BINARY_DIR)
  if(CMAKE_GENERATOR MATCHES "Ninja")
    set(binaryDir ${CMAKE_BINARY_DIR})
  endif()
  file(RELATIVE_PATH relativeRoot ${binaryDir} ${root})
  file(RELATIVE_PATH relativeSource ${binaryDir} ${QN_SOURCE_ROOT}/${base})
  target_compile_options(${target} PRIVATE
    "-ffile-prefix-map=${root}/=${QN_SOURCE_ROOT}/${base}/"
    "-ffile-prefix-map=${relativeRoot}/=${relativeSource}/")
endfunction()

# qn_map_linked_roots(<target> <lib>...): qn_map_include_root for each library named (desktop or
# common).
function(qn_map_linked_roots target)
  foreach(lib ${ARGN})
    get_property(root GLOBAL PROPERTY QN_INCLUDE_ROOT_OF_${lib})
    if(root)
      qn_map_include_root(${target} ${root})
    endif()
  endforeach()
endfunction()

# qn_collect_folders(<out> <name> <property prefix> <folder> <lib>...): the folders a library
# sees: its own and those of the libraries it links (recorded under the prefix for each
# library); records the result for name too.
function(qn_collect_folders out name prefix folder)
  set(folders ${folder})
  foreach(dep ${ARGN})
    get_property(depFolders GLOBAL PROPERTY ${prefix}${dep})
    list(APPEND folders ${depFolders})
  endforeach()
  list(REMOVE_DUPLICATES folders)
  set_property(GLOBAL PROPERTY ${prefix}${name} ${folders})
  set(${out} ${folders} PARENT_SCOPE)
endfunction()

# qn_common_library(<name> FOLDER <folder> [LINKS ...] [PRIVATE_LINKS ...]): the library of one
# level of common/source: the .cpp files of its folder and of the folder's subfolders. Like the
# desktop's libraries it sees only its own folder and those of the common libraries it links
# (directly or through them): its include root holds links to them and nothing else, so an
# include against the direction does not compile. Includes stay "folder/File.h".
function(qn_common_library name)
  cmake_parse_arguments(L "" "FOLDER" "LINKS;PRIVATE_LINKS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${QN_SOURCE_ROOT}/common/source/${L_FOLDER}/*.cpp)
  qn_collect_folders(folders ${name} QN_COMMON_FOLDERS_OF_ ${L_FOLDER} ${L_LINKS})
  qn_make_include_root(root ${name} ${folders} BASE common/source)

  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${root})
  target_compile_definitions(${name} PUBLIC QN_SOURCE_ROOT_LEN=${QN_SOURCE_ROOT_LEN})
  target_link_libraries(${name} PUBLIC ${L_LINKS} PRIVATE ${L_PRIVATE_LINKS})
  qn_map_include_root(${name} ${root})
endfunction()

# qn_add_test(<name> SOURCES ... LIBS ... [ENV ...]): one GoogleTest executable run by CTest.
# Tests run with the source root in QN_SOURCE_DIR (shipped profile, schema) and Qt offscreen,
# each suite with a temporary folder of its own (TMPDIR), so that suites running in parallel
# never see each other's temporary files.
function(qn_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  qn_map_linked_roots(${name} ${T_LIBS})
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  set(tmp ${CMAKE_BINARY_DIR}/test-tmp/${name})
  file(MAKE_DIRECTORY ${tmp})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QN_SOURCE_DIR=${QN_SOURCE_ROOT};QT_QPA_PLATFORM=offscreen;TMPDIR=${tmp};${T_ENV}"
    TIMEOUT 900)
endfunction()

# qn_add_window_suite(<name> [WORKING_PROFILE] [WATCHDOG <seconds>] [LIBS ...]): a suite of
# window tests made of every .cpp in the calling folder and the shared main (one guarded Qt
# application on the offscreen platform, the artwork, settings in a temporary folder, one
# database object), linked against the window library, QTest and LIBS. WORKING_PROFILE runs the
# suite in a copy of the shipped profile; WATCHDOG ends a run whose one test takes longer;
# SCREEN <width>x<height> gives the offscreen platform one screen of that size (its default is
# far smaller than any laptop's).
function(qn_add_window_suite name)
  cmake_parse_arguments(W "WORKING_PROFILE" "WATCHDOG;SCREEN" "LIBS" ${ARGN})
  find_package(Qt6 REQUIRED COMPONENTS Test)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  qn_add_test(${name} SOURCES ${sources} ${QN_SOURCE_ROOT}/tests/support/WindowTestMain.cpp
              LIBS qnui Qt6::Test ${W_LIBS})
  target_include_directories(${name} PRIVATE ${QN_SOURCE_ROOT}/tests)
  if(W_WORKING_PROFILE)
    target_compile_definitions(${name} PRIVATE QN_TEST_WORKING_PROFILE)
  endif()
  if(W_WATCHDOG)
    target_compile_definitions(${name} PRIVATE QN_TEST_WATCHDOG_SECONDS=${W_WATCHDOG})
  endif()
  if(W_SCREEN)
    string(REGEX MATCH "^([0-9]+)x([0-9]+)$" screen "${W_SCREEN}")
    if(NOT screen)
      message(FATAL_ERROR "qn_add_window_suite: SCREEN wants <width>x<height>, not ${W_SCREEN}")
    endif()
    target_compile_definitions(${name} PRIVATE QN_TEST_SCREEN_WIDTH=${CMAKE_MATCH_1}
                                               QN_TEST_SCREEN_HEIGHT=${CMAKE_MATCH_2})
  endif()
endfunction()
