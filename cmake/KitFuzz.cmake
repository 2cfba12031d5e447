# Fuzzing: KIT_FUZZ builds every room's fuzz/ folder as libFuzzer programs, the whole build instrumented
# with the address and undefined-behaviour sanitizers. Needs clang; scripts/fuzz configures and runs it.
include_guard(GLOBAL)

option(KIT_FUZZ "Build the libFuzzer targets of each room's fuzz/ folder (clang; address and undefined-behaviour sanitizers)" OFF)

set(KIT_FUZZ_LIST "${CMAKE_BINARY_DIR}/fuzz/targets.txt")
if(KIT_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KIT_FUZZ needs clang (libFuzzer): configure with CC=clang CXX=clang++, or run scripts/fuzz")
  endif()
  if(NOT "${KIT_SANITIZE}" STREQUAL "")
    message(FATAL_ERROR "KIT_FUZZ brings its own sanitizers; leave KIT_SANITIZE empty")
  endif()
  # Coverage instrumentation and sanitizers for every target, so that the libraries under test are
  # covered too; only the fuzz programs link libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # The sanitizer runtime is linked into the programs; shared libraries resolve its symbols from there
  # when loaded. A room that links its library with --no-undefined would refuse that, so shared
  # libraries end their link line by allowing undefined symbols (the last of the two flags wins).
  string(APPEND CMAKE_CXX_CREATE_SHARED_LIBRARY " -Wl,-z,undefs")
  string(APPEND CMAKE_C_CREATE_SHARED_LIBRARY " -Wl,-z,undefs")
  file(WRITE "${KIT_FUZZ_LIST}" "")
  add_custom_target(kit_fuzzers)
endif()

# kit_add_fuzzer(<name> SOURCES ... [LIBS ...] [INCLUDES ...] [SEEDS dir ...] [DICT file])
# A libFuzzer program built into <build>/fuzz/ when KIT_FUZZ is on. SEEDS are read-only corpus folders
# (the room's checked-in fuzz/corpus/<name>, test fixtures); scripts/fuzz runs the program over them for
# a given time, and CTest (label fuzz) runs it once over every seed as a regression check.
function(kit_add_fuzzer name)
  cmake_parse_arguments(arg "" "DICT" "SOURCES;LIBS;INCLUDES;SEEDS" ${ARGN})
  if(NOT KIT_FUZZ)
    return()
  endif()
  add_executable(${name} ${arg_SOURCES})
  kit_target_defaults(${name})
  target_link_libraries(${name} PRIVATE ${arg_LIBS})
  # fuzz_check.h: how every target reports a broken property.
  target_include_directories(${name} PRIVATE ${arg_INCLUDES} "${CMAKE_SOURCE_DIR}/cmake/fuzz")
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz")
  add_dependencies(kit_fuzzers ${name})
  set(seeds "")
  foreach(seed IN LISTS arg_SEEDS)
    get_filename_component(seed "${seed}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND seeds "${seed}")
  endforeach()
  set(dict "")
  if(arg_DICT)
    get_filename_component(dict "${arg_DICT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  # One line per program for scripts/fuzz: name, program, dictionary (may be empty), seed folders,
  # separated by '|' (not a blank, which the shell would merge when the dictionary is empty).
  string(REPLACE ";" "|" seed_fields "${seeds}")
  file(APPEND "${KIT_FUZZ_LIST}" "${name}|${CMAKE_BINARY_DIR}/fuzz/${name}|${dict}|${seed_fields}\n")
  if(KIT_BUILD_TESTS)
    add_test(NAME ${name}_seeds COMMAND ${name} -runs=0 ${seeds})
    set_tests_properties(${name}_seeds PROPERTIES LABELS fuzz)
  endif()
endfunction()
