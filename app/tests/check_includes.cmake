# Checks the rooms of the window program include one way: every #include "<room>/<file>.h" of a source
# file under ROOT names its own room or one the table below lets it reach. A file in a room the table
# does not know fails as well, so that a new room states its rules first.
#   cmake -DROOT=<app folder> -P check_includes.cmake
# Each room lists the rooms it may include; none of them lists a room above it, so the graph has no
# circle. tests/, bench/ and fuzz/ may include every room and are not checked.

cmake_minimum_required(VERSION 3.25)

set(rooms device ui config camera/analysis camera/statistics camera/stream camera/snapshots camera/parameters
  camera/options camera/recording camera/window shell tools)
set(allowed_device "")
set(allowed_ui "")
set(allowed_config device ui)
set(allowed_camera/analysis ui)
set(allowed_camera/statistics ui)
set(allowed_camera/stream camera/analysis camera/statistics device ui)
set(allowed_camera/snapshots camera/stream camera/statistics device ui)
set(allowed_camera/parameters camera/stream device ui)
set(allowed_camera/options camera/stream device ui)
set(allowed_camera/recording camera/snapshots camera/stream device ui)
set(allowed_camera/window camera/analysis camera/snapshots camera/parameters camera/options camera/recording camera/stream
  camera/statistics config device ui)
set(allowed_shell camera/window device ui)
set(allowed_tools "")
# Where a room may see only some files of another: the shell knows camera windows through one header.
set(only_shell_camera/window camera_window.h)

if(NOT ROOT)
  message(FATAL_ERROR "include rules: ROOT not given")
endif()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)
file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/*.h" "${ROOT}/*.cpp")
set(faults "")
set(checked 0)
foreach(source IN LISTS sources)
  if(source MATCHES "^(tests|bench|fuzz)/")
    continue()
  endif()
  get_filename_component(room "${source}" DIRECTORY)
  if(NOT room IN_LIST rooms)
    list(APPEND faults "${source}: room '${room}' has no include rules")
    continue()
  endif()
  math(EXPR checked "${checked} + 1")
  file(STRINGS "${ROOT}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+)\".*" "\\1" included "${line}")
    get_filename_component(target "${included}" DIRECTORY)
    # A bare file name is a header of the program's own build (a generated one) or of a library.
    if(target STREQUAL "" OR target STREQUAL room OR NOT target IN_LIST rooms)
      continue()
    endif()
    get_filename_component(name "${included}" NAME)
    if(NOT target IN_LIST allowed_${room})
      list(APPEND faults "${source}: ${room} may not include ${included}")
    elseif(DEFINED only_${room}_${target} AND NOT name IN_LIST only_${room}_${target})
      list(APPEND faults "${source}: ${room} may include only ${only_${room}_${target}} of ${target}, not ${name}")
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "include rules broken:\n  ${text}")
endif()
if(checked EQUAL 0)
  message(FATAL_ERROR "include rules: no source file found under ${ROOT}")
endif()
message(STATUS "include rules: ${checked} files include one way")
