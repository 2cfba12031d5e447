# lintian on every Debian package the kit built: no error, and no warning beyond the accepted ones, each
# of which says why it is kept (packaging/debian/lintian-accepted).
# SPDX-License-Identifier: LGPL-2.1-or-later
cmake_minimum_required(VERSION 3.25)
include(${SETTINGS})
include(${CMAKE_CURRENT_LIST_DIR}/install_checks.cmake)

find_program(LINTIAN lintian)
if(NOT LINTIAN)
  message(STATUS "lintian is not installed (scripts/bootstrap installs it): the packages are not checked")
  return()
endif()
file(GLOB debs "${DEBS}/*.deb")
if(NOT debs)
  message(FATAL_ERROR "no package in ${DEBS}: kit_debian_packages builds them")
endif()
file(STRINGS "${LINTIAN_ACCEPTED}" accepted REGEX "^[a-z]")

# lintian's own status also says whether errors were found; its tags are what this check judges.
execute_process(COMMAND ${LINTIAN} --tag-display-limit 0 ${debs} RESULT_VARIABLE rc OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
string(REGEX MATCHALL "(^|\n)[EW]: [^\n]*" findings "${out}")
set(refused "")
foreach(finding IN LISTS findings)
  string(STRIP "${finding}" finding)
  string(REGEX REPLACE "^[EW]: [^:]+: ([^ ]+).*" "\\1" tag "${finding}")
  if(finding MATCHES "^E:" OR NOT tag IN_LIST accepted)
    string(APPEND refused "  ${finding}\n")
  endif()
endforeach()
if(NOT refused STREQUAL "")
  message(FATAL_ERROR "lintian (${rc}):\n${refused}")
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "lintian failed (${rc}):\n${out}\n${err}")
endif()
list(LENGTH debs count)
list(LENGTH findings kept)
message(STATUS "lintian: ${count} packages, no error, ${kept} accepted warnings")
