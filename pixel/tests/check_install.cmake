# Installs Pixmill into a fresh prefix, then builds and runs an outside project against it twice: once
# through find_package(Pixmill), once through pkg-config.
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    string(REPLACE ";" " " shown "${ARGN}")
    message(FATAL_ERROR "failed (${rc}): ${shown}\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

foreach(component libpixmill1 libpixmill-dev)
  run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} --component ${component})
endforeach()

file(GLOB_RECURSE libs ${prefix}/*/libpixmill.so*)
file(GLOB_RECURSE headers ${prefix}/include/pixmill.h)
file(GLOB_RECURSE pcs ${prefix}/*/pixmill.pc)
file(GLOB_RECURSE configs ${prefix}/*/PixmillConfig.cmake)
foreach(kind libs headers pcs configs)
  if(NOT ${kind})
    message(FATAL_ERROR "the install has no ${kind}")
  endif()
endforeach()
list(LENGTH libs nlibs)
if(nlibs LESS 3)
  message(FATAL_ERROR "expected libpixmill.so, its SONAME link and the versioned file, got: ${libs}")
endif()

# find_package
run(${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/consumer -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_C_COMPILER=${C_COMPILER})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/consumer)
run(${WORK_DIR}/consumer/pixmill_consumer)

# pkg-config
list(GET pcs 0 pc)
get_filename_component(pcdir ${pc} DIRECTORY)
set(ENV{PKG_CONFIG_PATH} ${pcdir})
run(pkg-config --cflags --libs pixmill)
string(STRIP "${run_output}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
run(${C_COMPILER} ${CONSUMER_DIR}/main.c ${flags} -o ${WORK_DIR}/pkgconfig_consumer)
list(GET libs 0 lib)
get_filename_component(libdir ${lib} DIRECTORY)
set(ENV{LD_LIBRARY_PATH} ${libdir})
run(${WORK_DIR}/pkgconfig_consumer)
message(STATUS "installed Pixmill found by find_package and pkg-config")
