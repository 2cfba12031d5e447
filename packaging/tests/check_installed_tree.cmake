# Installs the whole kit into a fresh prefix, moves the installed tree elsewhere and checks it from there:
# the programs' --version and run paths, the libraries with their SONAME links, the desktop entries and
# icons, that no installed file names the build tree or the first prefix, and each library's outside
# consumer through pkg-config and find_package.
cmake_minimum_required(VERSION 3.25)
include(${SETTINGS})
include(${CMAKE_CURRENT_LIST_DIR}/install_checks.cmake)

file(REMOVE_RECURSE "${WORK_DIR}")
set(first_prefix "${WORK_DIR}/first-prefix")
set(prefix "${WORK_DIR}/moved/kit")
run(${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${first_prefix}")
file(MAKE_DIRECTORY "${WORK_DIR}/moved")
file(RENAME "${first_prefix}" "${prefix}")

# Nothing installed names the build tree or the prefix the tree was installed to.
foreach(path IN ITEMS "${BUILD_DIR}" "${first_prefix}")
  execute_process(COMMAND grep -rlF "${path}" "${prefix}" RESULT_VARIABLE rc OUTPUT_VARIABLE hits)
  if(rc EQUAL 0)
    message(FATAL_ERROR "installed files name ${path}:\n${hits}")
  elseif(NOT rc EQUAL 1)
    message(FATAL_ERROR "grep over ${prefix} failed (${rc})")
  endif()
endforeach()

# Each library: the real file, its SONAME link and the development link; the SONAME the file declares.
foreach(library IN LISTS LIBRARIES)
  set(base "${prefix}/${LIBDIR}/lib${library}.so")
  set(soname "lib${library}.so.${SOVERSION_${library}}")
  if(NOT IS_SYMLINK "${base}" OR NOT IS_SYMLINK "${prefix}/${LIBDIR}/${soname}")
    message(FATAL_ERROR "lib${library}: expected the links ${base} and ${soname}")
  endif()
  file(REAL_PATH "${base}" real)
  is_elf(elf "${real}")
  if(NOT elf)
    message(FATAL_ERROR "lib${library}: ${base} leads to ${real}, which is no ELF file")
  endif()
  elf_dynamic_entry(declared "${real}" SONAME)
  if(NOT declared STREQUAL soname)
    message(FATAL_ERROR "lib${library}: SONAME '${declared}', expected '${soname}'")
  endif()
  foreach(entry RUNPATH RPATH)
    elf_dynamic_entry(path "${real}" ${entry})
    if(path)
      message(FATAL_ERROR "lib${library} carries ${entry} '${path}'; the kit's libraries need none")
    endif()
  endforeach()
endforeach()

check_programs_load_from("${prefix}")
check_program_versions("${prefix}")

# Desktop entries: valid, starting an installed program, with an installed icon.
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
if(NOT DESKTOP_FILE_VALIDATE)
  message(FATAL_ERROR "desktop-file-validate not found (desktop-file-utils; scripts/bootstrap installs it)")
endif()
foreach(entry IN LISTS DESKTOP_ENTRIES)
  set(file "${prefix}/${DATADIR}/applications/${entry}.desktop")
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "no desktop entry ${file}")
  endif()
  run(${DESKTOP_FILE_VALIDATE} "${file}")
  if(run_output MATCHES "error|warning")
    message(FATAL_ERROR "desktop-file-validate ${file}:\n${run_output}")
  endif()
  file(STRINGS "${file}" exec REGEX "^Exec=")
  file(STRINGS "${file}" icon REGEX "^Icon=")
  # The command line without its field codes (%f, %u, ...), which a menu fills in or drops.
  string(REGEX REPLACE "^Exec=" "" exec_line "${exec}")
  separate_arguments(exec_line UNIX_COMMAND "${exec_line}")
  list(FILTER exec_line EXCLUDE REGEX "^%.$")
  list(GET exec_line 0 exec)
  string(REGEX REPLACE "^Icon=" "" icon "${icon}")
  if(NOT EXISTS "${prefix}/${BINDIR}/${exec}")
    message(FATAL_ERROR "${entry}.desktop starts '${exec}', which is not installed")
  endif()
  set(svg "${prefix}/${DATADIR}/icons/hicolor/scalable/apps/${icon}.svg")
  if(NOT EXISTS "${svg}")
    message(FATAL_ERROR "${entry}.desktop names the icon '${icon}', but ${svg} is not installed")
  endif()
  run(xmllint --noout "${svg}")

  # What the menu runs: the Exec line, found through PATH, on Qt's offscreen platform. The window stays
  # up until it is closed, so a program still running after a few seconds has started.
  if(entry IN_LIST STARTED_ENTRIES)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH "PATH=${prefix}/${BINDIR}:$ENV{PATH}"
              QT_QPA_PLATFORM=offscreen CORVAN_INTERFACES=lo ${exec_line}
      TIMEOUT 3 RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc MATCHES "timeout")
      message(FATAL_ERROR "${entry}.desktop: '${exec}' ended at once (${rc}):\n${out}\n${err}")
    endif()
  endif()
endforeach()

check_consumers("${prefix}" "${WORK_DIR}/consumers" FIND_PACKAGE)
message(STATUS "installed kit relocated and checked: ${PROGRAMS}; ${LIBRARIES}")
