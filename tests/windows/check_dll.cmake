# cmake -DOBJDUMP=<objdump> -DDLL=<qrb.dll> -P check_dll.cmake
# Fails unless the file is a PE32 DLL for Intel 80386 whose export table holds
# exactly the module's five entry points and whose imports are all Windows
# system DLLs (no MinGW runtime DLL may be needed beside it).
cmake_minimum_required(VERSION 3.20)

set(expected_exports DllCanUnloadNow DllGetClassForm DllGetClassInfo DllGetClassObject DllGetInterface)
# DLLs that every Windows installation carries; the language runtime must be
# linked in, so libstdc++, libgcc and winpthread DLLs are not among them.
set(system_dlls kernel32.dll msvcrt.dll ntdll.dll user32.dll advapi32.dll ws2_32.dll shell32.dll ole32.dll)

set(failures "")
macro(fail text)
  string(APPEND failures "  ${text}\n")
endmacro()

if(NOT EXISTS "${DLL}")
  message(FATAL_ERROR "no such file: ${DLL}")
endif()
execute_process(COMMAND ${OBJDUMP} -f -p "${DLL}" OUTPUT_VARIABLE dump RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} failed on ${DLL}: ${err}")
endif()

# The image kind.
if(NOT dump MATCHES "file format pei-i386")
  fail("not a PE image for i386")
endif()
if(NOT dump MATCHES "architecture: i386[,\n]")
  fail("machine is not Intel 80386")
endif()
if(NOT dump MATCHES "Magic[ \t]+010b[ \t]+\\(PE32\\)")
  fail("optional header is not PE32")
endif()
if(NOT dump MATCHES "Characteristics 0x[0-9a-fA-F]+\n([ \t]+[^\n]*\n)*[ \t]+DLL\n")
  fail("image is not marked as a DLL")
endif()

# The export names: the lines "[ n] Name" of the table that follows
# "[Ordinal/Name Pointer] Table", up to the blank line that ends it.
set(exports "")
if(NOT dump MATCHES "\\[Ordinal/Name Pointer\\] Table\n(([ \t]*\\[[ 0-9]+\\] [^\n]*\n)*)")
  fail("no export name table")
else()
  # One "name;" per line; the brackets go first, since a list element with
  # an unmatched bracket would not split.
  string(REGEX REPLACE "[ \t]*\\[[ 0-9]+\\] ([^\n]*)\n" "\\1;" exports "${CMAKE_MATCH_1}")
  list(TRANSFORM exports STRIP)
  list(REMOVE_ITEM exports "")
endif()
list(SORT exports)
if(NOT exports STREQUAL expected_exports)
  fail("exports are [${exports}], expected [${expected_exports}]")
endif()

# The imported DLLs.
string(REGEX MATCHALL "DLL Name: [^\n]+" import_lines "${dump}")
if(NOT import_lines)
  fail("no import table")
endif()
foreach(line IN LISTS import_lines)
  string(REGEX REPLACE "^DLL Name: " "" dll_name "${line}")
  string(STRIP "${dll_name}" dll_name)
  string(TOLOWER "${dll_name}" lower)
  if(NOT lower IN_LIST system_dlls)
    fail("imports ${dll_name}, which is not a Windows system DLL")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "${DLL}:\n${failures}")
endif()
message(STATUS "${DLL}: PE32 DLL for i386, exports [${exports}], imports only system DLLs")
