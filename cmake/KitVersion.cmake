# Kit::version: the header <kit_version.h> with the project's version, for the programs' --version.
include_guard(GLOBAL)

configure_file(${CMAKE_CURRENT_LIST_DIR}/version/kit_version.h.in
  ${CMAKE_BINARY_DIR}/generated/version/kit_version.h @ONLY)
add_library(kit_version INTERFACE)
add_library(Kit::version ALIAS kit_version)
target_include_directories(kit_version INTERFACE ${CMAKE_BINARY_DIR}/generated/version)
