# One helper per kind of target, so that each folder's CMakeLists.txt is a
# short declaration of what it builds.

function(quorvantis_apply_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
  if(QV_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

if(QV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# GCC's "may be used uninitialized" guesses go wrong on sanitizer-instrumented
# code (std::variant moves, above all); the plain build keeps the warning.
if((QV_SANITIZE OR QV_TSAN) AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wno-maybe-uninitialized)
endif()

# GCC warns of a class whose member's type comes from an unnamed namespace
# when the class is not in the main file: in a unity batch every source file
# is an included one, so the warning would fire on code that is fine.
if(QV_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wno-subobject-linkage)
endif()

if(QV_TSAN)
  if(QV_SANITIZE)
    message(FATAL_ERROR "QV_TSAN and QV_SANITIZE exclude each other")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# quorvantis_library(NAME SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# A static library of the core; its folder's parent is on the include path, so
# callers include "common/base/time_tag.h" style paths from the tree root.
function(quorvantis_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  quorvantis_unity_library_sources(${name} ARG_SOURCES ${ARG_SOURCES})
  add_library(${name} STATIC ${ARG_SOURCES})
  quorvantis_unity_build(${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  quorvantis_apply_warnings(${name})
endfunction()

# quorvantis_executable(NAME SOURCES ... [DEPS ...])
function(quorvantis_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  quorvantis_unity_library_sources(${name} ARG_SOURCES ${ARG_SOURCES})
  add_executable(${name} ${ARG_SOURCES})
  quorvantis_unity_build(${name})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  quorvantis_apply_warnings(${name})
endfunction()

# quorvantis_unity_sources(NAME VAR SOURCES...): with QV_UNITY_BUILD, a
# target's .cpp files are compiled a batch at a time, each batch as one unit,
# so that the headers they share are read once a batch: every file of a
# library or program, the *_test.cpp files of a test executable (its support
# files compile on their own). The batches are chosen when CMake configures
# (cmake/unity_groups.py): two files share one only when neither declares a
# file-local name (helper, fixture, constant, alias) that the other declares
# or uses, and a file with a `using namespace` at namespace scope comes last
# in its batch; the others compile on their own. VAR is set to SOURCES in the
# batches' order; the caller gives it to add_executable or add_library and
# then calls quorvantis_unity_build.
set(QV_UNITY_BATCH_SIZE 8 CACHE STRING "Source files compiled as one unit with QV_UNITY_BUILD")
function(quorvantis_unity_sources name var)
  quorvantis_unity_batches(${name} sources "_test\\.cpp$" ${ARGN})
  set(${var} ${sources} PARENT_SCOPE)
endfunction()

# quorvantis_unity_library_sources(NAME VAR SOURCES...): the same over every
# .cpp file of SOURCES.
function(quorvantis_unity_library_sources name var)
  quorvantis_unity_batches(${name} sources "\\.cpp$" ${ARGN})
  set(${var} ${sources} PARENT_SCOPE)
endfunction()

function(quorvantis_unity_batches name var pattern)
  set(sources ${ARGN})
  if(NOT QV_UNITY_BUILD)
    set(${var} ${sources} PARENT_SCOPE)
    return()
  endif()
  set(batched ${sources})
  list(FILTER batched INCLUDE REGEX "${pattern}")
  set(rest ${sources})
  list(FILTER rest EXCLUDE REGEX "${pattern}")
  set(absolute "")
  foreach(source ${batched})
    get_filename_component(source "${source}" ABSOLUTE)
    list(APPEND absolute "${source}")
  endforeach()
  if(NOT absolute)
    set(${var} ${sources} PARENT_SCOPE)
    return()
  endif()
  set(groups "${CMAKE_CURRENT_BINARY_DIR}/${name}_unity_groups.cmake")
  execute_process(COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/cmake/unity_groups.py"
                          "${QV_UNITY_BATCH_SIZE}" "${groups}" ${absolute}
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Choosing the unity batches of ${name} failed")
  endif()
  include("${groups}")
  # An edited source file may declare new names: the batches are chosen anew.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${absolute})
  set(${var} ${QV_UNITY_ORDER} ${rest} PARENT_SCOPE)
endfunction()

# quorvantis_unity_build(NAME): the batches of quorvantis_unity_sources.
function(quorvantis_unity_build name)
  if(QV_UNITY_BUILD)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  endif()
endfunction()

# quorvantis_test(NAME SOURCES ... [DEPS ...] [LABELS ...])
# A GoogleTest executable registered with CTest, one CTest entry per test case.
function(quorvantis_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  quorvantis_unity_sources(${name} ARG_SOURCES ${ARG_SOURCES})
  add_executable(${name} ${ARG_SOURCES})
  quorvantis_unity_build(${name})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} qv_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  quorvantis_apply_warnings(${name})
  quorvantis_test_code_options(${name})
  quorvantis_gtest_pch(${name})
  quorvantis_register_tests(${name} "${ARG_LABELS}")
endfunction()

# quorvantis_test_code_options(NAME): in the sanitizer builds a test
# executable's own files compile unoptimised. They are set-up and assertions
# that run once, and optimising the large bodies GoogleTest's macros expand
# to costs about a fifth of their compile time; the code under test, in the
# libraries, keeps the build's optimisation.
function(quorvantis_test_code_options name)
  if(QV_SANITIZE OR QV_TSAN)
    target_compile_options(${name} PRIVATE -O0)
  endif()
endfunction()

# quorvantis_gtest_pch(NAME): GoogleTest's headers precompiled once for
# every test executable (qv_gtest_pch, compiled with the test files'
# options), where the compiler is clang (the CI's sanitizer build). Clang
# takes the header with the definitions each executable adds. GCC is left
# without: its -Warray-bounds guesses go wrong through the precompiled
# header, and warnings are errors in CI.
function(quorvantis_gtest_pch name)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  if(NOT TARGET qv_gtest_pch)
    add_library(qv_gtest_pch OBJECT "${PROJECT_SOURCE_DIR}/cmake/gtest_pch.cpp")
    target_link_libraries(qv_gtest_pch PRIVATE GTest::gtest GTest::gmock)
    target_precompile_headers(qv_gtest_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
    quorvantis_apply_warnings(qv_gtest_pch)
    quorvantis_test_code_options(qv_gtest_pch)
    # Compiled as the executables' code is (-fPIE, not a library's -fPIC):
    # clang takes a precompiled header only with the same code model.
    set_target_properties(qv_gtest_pch PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options(qv_gtest_pch PRIVATE ${CMAKE_CXX_COMPILE_OPTIONS_PIE})
  endif()
  target_precompile_headers(${name} REUSE_FROM qv_gtest_pch)
endfunction()

# quorvantis_register_tests(NAME LABELS)
# One CTest entry per test suite of the executable ("NAME.Suite"), and per
# case of a value-parameterized suite ("NAME.Instance/Suite.Case/0"): the
# list is written when the executable is linked (cmake/list_gtest_suites.cmake)
# and read by CTest.
function(quorvantis_register_tests name labels)
  set(listed "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake")
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND "${CMAKE_COMMAND}" -D "TEST_EXECUTABLE=$<TARGET_FILE:${name}>" -D "TEST_PREFIX=${name}."
            -D "OUTPUT=${listed}" -D "WORKING_DIRECTORY=${CMAKE_CURRENT_BINARY_DIR}"
            -D "BINARY_DIR=${PROJECT_BINARY_DIR}" -D "LABELS=${labels}"
            -P "${PROJECT_SOURCE_DIR}/cmake/list_gtest_suites.cmake"
    VERBATIM)
  set(loader "${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake")
  file(WRITE "${loader}" "if(EXISTS [==[${listed}]==])\n  include([==[${listed}]==])\nelse()\n  add_test([==[${name}_NOT_BUILT]==] [==[${name}_NOT_BUILT]==])\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${loader}")
endfunction()

# quorvantis_place_beside(PROGRAM TAG SOURCE NAME [DEPENDS ...])
# Keeps a copy of SOURCE (a path, generator expressions allowed) named NAME
# beside PROGRAM's executable, renewed whenever what it DEPENDS on is rebuilt;
# TAG names the copying step (PROGRAM_TAG).
function(quorvantis_place_beside program tag source name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  get_target_property(folder ${program} RUNTIME_OUTPUT_DIRECTORY)
  if(NOT folder)
    get_target_property(folder ${program} BINARY_DIR)
  endif()
  set(placed "${folder}/${name}")
  add_custom_command(OUTPUT "${placed}"
    COMMAND ${CMAKE_COMMAND} -E copy "${source}" "${placed}"
    DEPENDS ${ARG_DEPENDS}
    COMMENT "Placing ${name} beside ${program}")
  add_custom_target(${program}_${tag} ALL DEPENDS "${placed}")
  add_dependencies(${program} ${program}_${tag})
endfunction()

# quorvantis_benchmark(NAME SOURCES ... [DEPS ...])
function(quorvantis_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  quorvantis_apply_warnings(${name})
endfunction()

# quorvantis_folder_library(NAME [DEPS ...] [PRIVATE_DEPS ...])
# A static library of every .cpp file in the calling folder.
function(quorvantis_folder_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  quorvantis_library(${name} SOURCES ${sources} DEPS ${ARG_DEPS} PRIVATE_DEPS ${ARG_PRIVATE_DEPS})
endfunction()

# quorvantis_folder_tests(PREFIX [DEPS ...] [LABELS ...] [EXCLUDE stems...]
#                         [ROOMS folders...])
# One test executable, PREFIX_tests, of every *_test.cpp file of the calling
# folder and of its ROOMS (sub-folders mirroring a layer's rooms): one link
# per folder instead of one per file. CTest has one entry per test suite
# ("PREFIX_tests.Suite"), and `build/.../PREFIX_tests --gtest_filter=Suite.*`
# runs one file's cases. Files named in EXCLUDE (stems without .cpp, with
# their room: "room/stem") are left to the caller.
function(quorvantis_folder_tests prefix)
  cmake_parse_arguments(ARG "" "" "DEPS;LABELS;EXCLUDE;ROOMS" ${ARGN})
  quorvantis_folder_test_sources(sources "${ARG_EXCLUDE}" ${ARG_ROOMS})
  quorvantis_test(${prefix}_tests SOURCES ${sources} DEPS ${ARG_DEPS} LABELS ${ARG_LABELS})
endfunction()

# quorvantis_folder_test_sources(VAR EXCLUDE [ROOMS...]): the *_test.cpp
# files of the calling folder and of the ROOMS below it, but those whose
# stems EXCLUDE names.
function(quorvantis_folder_test_sources var exclude)
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp")
  foreach(room ${ARGN})
    file(GLOB room_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${room}/*_test.cpp")
    list(APPEND sources ${room_sources})
  endforeach()
  foreach(stem ${exclude})
    list(REMOVE_ITEM sources "${CMAKE_CURRENT_SOURCE_DIR}/${stem}.cpp")
  endforeach()
  set(${var} ${sources} PARENT_SCOPE)
endfunction()

# ---- Qt targets ----
# The console's Qt libraries, programs and tests share one precompiled header
# (cmake/qt_pch.h, built once in qv_qt_pch) and moc their own sources.

macro(quorvantis_find_qt)
  if(NOT TARGET Qt6::Widgets)
    find_package(Qt6 REQUIRED COMPONENTS Widgets Test PrintSupport)
  endif()
endmacro()

# A precompiled header serves only files compiled with its options: the Qt
# tests, compiled as quorvantis_test_code_options says, get one of their own
# (qv_qt_test_pch) where those differ.
function(quorvantis_qt_pch name)
  if(TARGET ${name})
    return()
  endif()
  quorvantis_find_qt()
  add_library(${name} OBJECT "${PROJECT_SOURCE_DIR}/cmake/qt_pch.cpp")
  target_link_libraries(${name} PRIVATE Qt6::Widgets)
  target_precompile_headers(${name} PRIVATE "${PROJECT_SOURCE_DIR}/cmake/qt_pch.h")
  quorvantis_apply_warnings(${name})
  if(name STREQUAL "qv_qt_test_pch")
    quorvantis_test_code_options(${name})
  endif()
endfunction()

# quorvantis_use_qt(TARGET [PCH]): moc and Qt Widgets for TARGET, with the
# precompiled Qt header PCH (qv_qt_pch unless named).
function(quorvantis_use_qt target)
  set(pch qv_qt_pch)
  if(ARGC GREATER 1)
    set(pch ${ARGV1})
  endif()
  quorvantis_find_qt()
  quorvantis_qt_pch(${pch})
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
  target_link_libraries(${target} PRIVATE Qt6::Widgets)
  target_precompile_headers(${target} REUSE_FROM ${pch})
endfunction()

# quorvantis_qt_folder_library(NAME [DEPS ...] [PRIVATE_DEPS ...])
# A static library of every .cpp file in the calling folder, over Qt Widgets.
function(quorvantis_qt_folder_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  quorvantis_find_qt()
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  file(GLOB headers CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  quorvantis_library(${name} SOURCES ${sources} ${headers} DEPS ${ARG_DEPS} Qt6::Widgets PRIVATE_DEPS ${ARG_PRIVATE_DEPS})
  quorvantis_use_qt(${name})
endfunction()

# quorvantis_qt_executable(NAME SOURCES ... [DEPS ...])
function(quorvantis_qt_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  quorvantis_find_qt()
  quorvantis_executable(${name} SOURCES ${ARG_SOURCES} DEPS ${ARG_DEPS})
  quorvantis_use_qt(${name})
endfunction()

# quorvantis_qt_test(NAME SOURCES ... [DEPS ...] [LABELS ...])
# A GoogleTest executable over Qt with the Qt test main
# (tests/support/qt/qt_test_main.cpp): it chooses the offscreen platform
# when none is set, before the QApplication exists, so that listing the
# tests needs no display; C.UTF-8 and a fixed time
# zone make texts and dates the same everywhere.
function(quorvantis_qt_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  quorvantis_find_qt()
  quorvantis_unity_sources(${name} ARG_SOURCES ${ARG_SOURCES})
  add_executable(${name} ${ARG_SOURCES} "${PROJECT_SOURCE_DIR}/tests/support/qt/qt_test_main.cpp")
  quorvantis_unity_build(${name})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} qv_test_support Qt6::Test GTest::gtest GTest::gmock)
  quorvantis_apply_warnings(${name})
  quorvantis_test_code_options(${name})
  if(QV_SANITIZE OR QV_TSAN)
    quorvantis_use_qt(${name} qv_qt_test_pch)
  else()
    quorvantis_use_qt(${name})
  endif()
  quorvantis_register_tests(${name} "${ARG_LABELS}")
endfunction()

# quorvantis_qt_folder_tests(PREFIX [DEPS ...] [LABELS ...])
# One Qt test executable, PREFIX_tests, of every *_test.cpp file of the
# calling folder.
function(quorvantis_qt_folder_tests prefix)
  cmake_parse_arguments(ARG "" "" "DEPS;LABELS" ${ARGN})
  quorvantis_folder_test_sources(sources "")
  quorvantis_qt_test(${prefix}_tests SOURCES ${sources} DEPS ${ARG_DEPS} LABELS ${ARG_LABELS})
endfunction()
