# Install layout and the install helpers shared by every room: where programs and libraries go, how an
# installed program finds the kit's libraries from any prefix, and what a library others build on
# installs beside itself (headers, a relocatable pkg-config file, a CMake package). Every rule names the
# component it belongs to; cmake/KitPackaging.cmake makes one Debian package of each component.
include_guard(GLOBAL)

# Debian keeps libraries in lib/<multiarch> under every prefix (the loader and pkg-config search it under
# /usr and /usr/local), so the kit uses that layout wherever it is installed, not only under /usr.
if(CMAKE_LIBRARY_ARCHITECTURE AND NOT DEFINED CACHE{CMAKE_INSTALL_LIBDIR})
  set(CMAKE_INSTALL_LIBDIR "lib/${CMAKE_LIBRARY_ARCHITECTURE}" CACHE PATH "Object code libraries (lib)")
endif()
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# Debug information names the build directory "." instead of its absolute path, so that nothing installed
# points back into the build tree (sources keep their absolute names, which is what debuggers look up).
add_compile_options("-fdebug-prefix-map=${CMAKE_BINARY_DIR}=.")

# The installed tree must be movable as a whole: its directories are relative to the prefix.
foreach(dir BINDIR LIBDIR INCLUDEDIR DATADIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    message(FATAL_ERROR "CMAKE_INSTALL_${dir} must be relative to the prefix, not ${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()

# The path from one install directory to another, for $ORIGIN run paths and ${pcfiledir} prefixes.
function(kit_relative_install_path out from to)
  file(RELATIVE_PATH path "/prefix/${from}" "/prefix/${to}")
  string(REGEX REPLACE "/$" "" path "${path}")
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

# kit_package_component(<component> SUMMARY <line> [DESCRIPTION <text>] [SECTION <section>] [DEPENDS ...]
#                       [CONFFILES <absolute path>...])
# What the package made of <component> says about itself, and the components it needs beside what the
# binaries' own dependencies give (those are found from the binaries when the package is built).
function(kit_package_component component)
  cmake_parse_arguments(arg "" "SUMMARY;DESCRIPTION;SECTION" "DEPENDS;CONFFILES" ${ARGN})
  if(NOT arg_SUMMARY)
    message(FATAL_ERROR "kit_package_component(${component}): SUMMARY is required")
  endif()
  set_property(GLOBAL APPEND PROPERTY KIT_PACKAGE_COMPONENTS ${component})
  set_property(GLOBAL PROPERTY KIT_PACKAGE_${component}_SUMMARY "${arg_SUMMARY}")
  set_property(GLOBAL PROPERTY KIT_PACKAGE_${component}_DESCRIPTION "${arg_DESCRIPTION}")
  set_property(GLOBAL PROPERTY KIT_PACKAGE_${component}_SECTION "${arg_SECTION}")
  set_property(GLOBAL APPEND PROPERTY KIT_PACKAGE_${component}_DEPENDS ${arg_DEPENDS})
  set_property(GLOBAL APPEND PROPERTY KIT_PACKAGE_${component}_CONFFILES ${arg_CONFFILES})
endfunction()

# kit_install_program(<target> COMPONENT <component> [SUMMARY <line>] [DESCRIPTION <text>] [SECTION <section>])
# Installs a program a user runs into bin/ with a run path relative to its own location, so that it finds
# the kit's libraries under whatever prefix the tree was installed or moved to. The package of the
# component needs the packages of every kit library the program links, found from its link graph. A
# program that joins the package of another one gives no SUMMARY: that program's words describe it.
function(kit_install_program target)
  cmake_parse_arguments(arg "" "COMPONENT;SUMMARY;DESCRIPTION;SECTION" "" ${ARGN})
  kit_relative_install_path(to_libdir "${CMAKE_INSTALL_BINDIR}" "${CMAKE_INSTALL_LIBDIR}")
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "\$ORIGIN/${to_libdir}")
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${arg_COMPONENT})
  if(arg_SUMMARY)
    kit_package_component(${arg_COMPONENT} SUMMARY "${arg_SUMMARY}" DESCRIPTION "${arg_DESCRIPTION}"
      SECTION "${arg_SECTION}")
  endif()
  set_property(GLOBAL APPEND PROPERTY KIT_PACKAGE_${arg_COMPONENT}_PROGRAMS ${target})
endfunction()

# kit_install_library(<target> PACKAGE <CMake package name> SUMMARY <line> [DESCRIPTION <text>]
#                     [HEADER_DIRECTORY <dir>] [CXX_STANDARD <n>] [CONSUMER <dir>])
# Installs a shared library others may build on, in two components named as Debian names their packages:
# lib<name><soversion> (the library and its SONAME link) and lib<name>-dev (the unversioned link, the
# headers, a pkg-config file <name>.pc and the CMake package <PACKAGE> with the imported target
# <PACKAGE>::<export name>). Headers are the target's PUBLIC_HEADER files, or the whole HEADER_DIRECTORY.
# CXX_STANDARD is the C++ standard the headers need from a consumer built with CMake. CONSUMER is an
# outside project (main.c or main.cpp, and a CMakeLists.txt building <name>_consumer through find_package)
# that the install tests build against the installed library.
function(kit_install_library target)
  cmake_parse_arguments(arg "" "PACKAGE;SUMMARY;DESCRIPTION;HEADER_DIRECTORY;CXX_STANDARD;CONSUMER" "" ${ARGN})
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  get_target_property(version ${target} VERSION)
  get_target_property(soversion ${target} SOVERSION)
  if(NOT version OR NOT soversion)
    message(FATAL_ERROR "kit_install_library(${target}): the library needs a VERSION and a SOVERSION")
  endif()
  set(runtime lib${name}${soversion})
  set(dev lib${name}-dev)
  set(cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/${arg_PACKAGE})
  set_target_properties(${target} PROPERTIES KIT_RUNTIME_COMPONENT ${runtime})
  if(arg_CONSUMER)
    get_filename_component(consumer "${arg_CONSUMER}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    set_target_properties(${target} PROPERTIES KIT_CONSUMER_DIR "${consumer}")
  endif()
  set_property(GLOBAL APPEND PROPERTY KIT_INSTALLED_LIBRARIES ${target})
  if(arg_CXX_STANDARD)
    target_compile_features(${target} INTERFACE cxx_std_${arg_CXX_STANDARD})
  endif()

  install(TARGETS ${target} EXPORT ${arg_PACKAGE}Targets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${runtime} NAMELINK_COMPONENT ${dev}
    PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT ${dev})
  if(arg_HEADER_DIRECTORY)
    install(DIRECTORY ${arg_HEADER_DIRECTORY}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT ${dev})
  endif()
  install(EXPORT ${arg_PACKAGE}Targets
    NAMESPACE ${arg_PACKAGE}::
    FILE ${arg_PACKAGE}Targets.cmake
    DESTINATION ${cmake_dir}
    COMPONENT ${dev})

  set(KIT_PACKAGE_NAME ${arg_PACKAGE})
  configure_package_config_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/install/PackageConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/${arg_PACKAGE}Config.cmake
    INSTALL_DESTINATION ${cmake_dir})
  write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/${arg_PACKAGE}ConfigVersion.cmake
    VERSION ${version}
    COMPATIBILITY SameMajorVersion)
  install(FILES
      ${CMAKE_CURRENT_BINARY_DIR}/${arg_PACKAGE}Config.cmake
      ${CMAKE_CURRENT_BINARY_DIR}/${arg_PACKAGE}ConfigVersion.cmake
    DESTINATION ${cmake_dir}
    COMPONENT ${dev})

  # The .pc file computes its prefix from its own location, so the installed tree can be moved as a whole.
  set(pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
  kit_relative_install_path(pc_to_prefix "${pc_dir}" "")
  set(KIT_PC_PREFIX "\${pcfiledir}/${pc_to_prefix}")
  set(KIT_PC_NAME ${name})
  set(KIT_PC_DESCRIPTION "${arg_SUMMARY}")
  set(KIT_PC_VERSION ${version})
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/install/library.pc.in
    ${CMAKE_CURRENT_BINARY_DIR}/${name}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${name}.pc DESTINATION ${pc_dir} COMPONENT ${dev})

  kit_package_component(${runtime} SUMMARY "${arg_SUMMARY}" DESCRIPTION "${arg_DESCRIPTION}" SECTION libs)
  kit_package_component(${dev} SUMMARY "${arg_SUMMARY} (development files)"
    DESCRIPTION "Headers, pkg-config file (${name}) and CMake package (${arg_PACKAGE}) of lib${name}."
    SECTION libdevel
    DEPENDS ${runtime})
endfunction()
