# cmake -DOBJDUMP=<objdump> "-DIMAGES=<exe or dll>;..." -P check_imports.cmake
# Fails when any image imports a C library call that makes a temporary
# file or its name: tmpfile, tmpnam, tempnam, in any of their variants
# (_tempnam, _wtmpnam, tmpfile_s, ...).
cmake_minimum_required(VERSION 3.20)

set(failures "")
foreach(image IN LISTS IMAGES)
  if(NOT EXISTS "${image}")
    message(FATAL_ERROR "no such file: ${image}")
  endif()
  execute_process(COMMAND ${OBJDUMP} -p "${image}" OUTPUT_VARIABLE dump RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} failed on ${image}: ${err}")
  endif()
  if(NOT dump MATCHES "DLL Name: ")
    string(APPEND failures "  ${image}: no import table\n")
  endif()
  # objdump lists each import as "<hint> <name>" under its DLL.
  string(REGEX MATCHALL "[ \t][0-9a-fA-F]+[ \t]+_?w?(tmpfile|tmpnam|tempnam)[_a-z0-9]*\n" found "${dump}")
  foreach(line IN LISTS found)
    string(STRIP "${line}" line)
    string(APPEND failures "  ${image} imports ${line}\n")
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "C library temporary files:\n${failures}")
endif()
message(STATUS "no image imports tmpfile, tmpnam or tempnam: ${IMAGES}")
