# Checks of the built qrb.dll itself: a 32-bit x86 DLL that exports exactly
# the five entry points under plain names and imports only Windows system DLLs.
if(WIN32)
  find_program(QRB_OBJDUMP NAMES ${CMAKE_OBJDUMP} i686-w64-mingw32-objdump objdump REQUIRED)
  add_test(NAME qrb_dll_image
           COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${QRB_OBJDUMP} -DDLL=$<TARGET_FILE:qrb>
                   -P ${CMAKE_CURRENT_LIST_DIR}/check_dll.cmake)
  set_tests_properties(qrb_dll_image PROPERTIES LABELS windows)
endif()

# No program or library of the zip that the project builds may make its
# temporary files through the C library (tmpfile, tmpnam, tempnam and their
# variants), which on Windows puts them where a user may not write.
if(WIN32 AND TARGET qrb_cli)
  add_test(NAME qrb_no_c_temporary_files
           COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${QRB_OBJDUMP}
                   "-DIMAGES=$<TARGET_FILE:qrb_cli>;$<TARGET_FILE:qrb>;$<TARGET_FILE:qrbplot>"
                   -P ${CMAKE_CURRENT_LIST_DIR}/check_imports.cmake)
  set_tests_properties(qrb_no_c_temporary_files PROPERTIES LABELS windows)

  # qrb-break.exe: qrb.exe with a thread that calls its console handler once
  # the output is being written (break_trigger.cpp), for the tool's tests of
  # Ctrl+C under wine.
  find_package(CLI11 CONFIG REQUIRED)
  find_package(nlohmann_json 3 REQUIRED)
  get_target_property(QRB_BREAK_SOURCES qrb_cli SOURCES)
  get_target_property(QRB_BREAK_DEFINITIONS qrb_cli COMPILE_DEFINITIONS)
  get_target_property(QRB_TOOL_LIBRARIES qrb_cli LINK_LIBRARIES)
  get_target_property(QRB_BREAK_SOURCE_DIR qrb_cli SOURCE_DIR)
  list(TRANSFORM QRB_BREAK_SOURCES PREPEND ${QRB_BREAK_SOURCE_DIR}/ REGEX "^[^/]")
  add_executable(qrb_break ${QRB_BREAK_SOURCES} ${CMAKE_CURRENT_LIST_DIR}/break_trigger.cpp)
  target_compile_definitions(qrb_break PRIVATE ${QRB_BREAK_DEFINITIONS})
  target_link_libraries(qrb_break PRIVATE ${QRB_TOOL_LIBRARIES})
  set_target_properties(qrb_break PROPERTIES OUTPUT_NAME qrb-break)
  add_dependencies(qrb_break qrb qrbplot)

  # qrb-ansi.exe: qrb.exe linked again from its objects without its manifest,
  # so that its ANSI calls take the system's code page (Windows-1252 in the
  # wine prefix), as on Windows before 10 (1903), which does not honour the
  # manifest's UTF-8: the tool's tests of file names beyond ASCII show under
  # wine that every name reaches the system through the wide calls.
  add_executable(qrb_ansi $<FILTER:$<TARGET_OBJECTS:qrb_cli>,EXCLUDE,\\.rc\\.>)
  target_link_libraries(qrb_ansi PRIVATE ${QRB_TOOL_LIBRARIES})
  get_target_property(QRB_ANSI_LINK_OPTIONS qrb_cli LINK_OPTIONS)
  target_link_options(qrb_ansi PRIVATE ${QRB_ANSI_LINK_OPTIONS})
  set_target_properties(qrb_ansi PROPERTIES OUTPUT_NAME qrb-ansi LINKER_LANGUAGE CXX)
  add_dependencies(qrb_ansi qrb qrbplot)
endif()
