# Target helpers shared by every room: warnings, sanitizers, visibility, tests and benchmarks.
include_guard(GLOBAL)

set(KIT_WARNINGS -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wmissing-declarations)
# clang checks the lock annotations of wire/mutex.h (which lock guards what, who holds it, and with
# -Wthread-safety-beta the order two locks are taken in); a breach is an error in every clang build,
# whatever KIT_WERROR says. Other compilers see no annotations.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  list(APPEND KIT_WARNINGS -Wthread-safety -Wthread-safety-beta -Werror=thread-safety)
endif()

# Sanitizer flags for every target of the build, decided once.
if("${KIT_SANITIZE}" STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif("${KIT_SANITIZE}" STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT "${KIT_SANITIZE}" STREQUAL "")
  message(FATAL_ERROR "KIT_SANITIZE must be empty, 'address' or 'thread', not '${KIT_SANITIZE}'")
endif()

# kit_target_defaults(<target>): the house warnings (errors under KIT_WERROR) and hidden visibility.
function(kit_target_defaults target)
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  # -Wnon-virtual-dtor is C++ only; keep C sources quiet about it.
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:${KIT_WARNINGS}>
    $<$<COMPILE_LANGUAGE:C>:-Wall -Wextra -Wshadow>
    $<$<BOOL:${KIT_WERROR}>:-Werror>)
  set_target_properties(${target} PROPERTIES
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# kit_qt_target(<target>): the Qt conventions on top of the defaults.
function(kit_qt_target target)
  kit_target_defaults(${target})
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS)
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
endfunction()

# kit_add_gtest(<name> SOURCES ... [LIBS ...] [LABELS unit|integration|gui|hw ...]
#               [ENVIRONMENT VAR=value ...] [TIMEOUT seconds] [RUN_SERIAL] [OWN_NETWORK])
# Builds a GoogleTest program and registers each of its tests with CTest under the given labels.
function(kit_add_gtest name)
  cmake_parse_arguments(arg "RUN_SERIAL;OWN_NETWORK" "TIMEOUT" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
  if(NOT KIT_BUILD_TESTS)
    return()
  endif()
  if(NOT arg_LABELS)
    set(arg_LABELS unit)
  endif()
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 300)
  endif()
  add_executable(${name} ${arg_SOURCES})
  kit_target_defaults(${name})
  target_link_libraries(${name} PRIVATE ${arg_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set(props TIMEOUT ${arg_TIMEOUT})
  # The environment goes through `cmake -E env` as the test's launcher: gtest_discover_tests flattens
  # list-valued PROPERTIES, so an ENVIRONMENT property could carry only one variable.
  # OWN_NETWORK: every test process runs in a network namespace of its own (scripts/in-own-network), so
  # that its loopback addresses are free and only its own cameras answer.
  set(launcher "")
  if(arg_OWN_NETWORK)
    list(APPEND launcher "${PROJECT_SOURCE_DIR}/scripts/in-own-network")
  endif()
  if(arg_ENVIRONMENT)
    list(APPEND launcher "${CMAKE_COMMAND}" -E env ${arg_ENVIRONMENT})
  endif()
  if(launcher)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${launcher}")
  endif()
  if(arg_RUN_SERIAL)
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    TEST_LIST ${name}_TESTS
    PROPERTIES ${props})
  # Labels are set by a script that CTest includes after discovery, because gtest_discover_tests flattens
  # list-valued PROPERTIES and would keep only the first label.
  set(labels_script "${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake")
  file(WRITE "${labels_script}"
    "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${arg_LABELS}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${labels_script}")
endfunction()

# kit_add_benchmark(<name> SOURCES ... [LIBS ...]): a Google Benchmark program, built when benchmarks are on.
# Benchmarks are run by hand (see README); they never fail a build or a test run.
function(kit_add_benchmark name)
  cmake_parse_arguments(arg "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT KIT_BENCHMARKS_ENABLED)
    return()
  endif()
  add_executable(${name} ${arg_SOURCES})
  kit_target_defaults(${name})
  target_link_libraries(${name} PRIVATE ${arg_LIBS} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
endfunction()

# kit_note(<text>): a line for the configure summary (what was left out and why).
function(kit_note text)
  set_property(GLOBAL APPEND PROPERTY KIT_SUMMARY_NOTES "${text}")
endfunction()

function(kit_print_summary)
  get_property(notes GLOBAL PROPERTY KIT_SUMMARY_NOTES)
  message(STATUS "")
  message(STATUS "Kit configuration summary")
  message(STATUS "  rooms:       ${KIT_BUILT_ROOMS}")
  message(STATUS "  build type:  ${CMAKE_BUILD_TYPE}")
  message(STATUS "  werror:      ${KIT_WERROR}")
  message(STATUS "  sanitize:    ${KIT_SANITIZE}")
  message(STATUS "  tests:       ${KIT_BUILD_TESTS}")
  message(STATUS "  benchmarks:  ${KIT_BENCHMARKS_ENABLED}")
  message(STATUS "  fuzz:        ${KIT_FUZZ}")
  foreach(note IN LISTS notes)
    message(STATUS "  note: ${note}")
  endforeach()
  message(STATUS "")
endfunction()
