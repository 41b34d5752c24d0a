# Tests of the qrb command line as a user meets it: the built program run
# with arguments, its exit code, output and files checked. They run on the
# build machine; a Windows build's program is driven by them from a native
# build (QRB_WINDOWS_TOOL_DIR).
if(TARGET qrb_cli AND NOT CMAKE_CROSSCOMPILING)
  find_package(nlohmann_json 3 REQUIRED)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(TOOL_TEST_CAIRO REQUIRED IMPORTED_TARGET cairo)
  # Looped sound files are made, and loops read back, by libsndfile itself.
  pkg_check_modules(TOOL_TEST_SNDFILE REQUIRED IMPORTED_TARGET sndfile)
  add_executable(qrb_make_sound ${CMAKE_CURRENT_LIST_DIR}/make_sound.cpp)
  target_link_libraries(qrb_make_sound PRIVATE qrbcodec)
  # The trusted tools the decoded sound is compared with.
  find_program(QRB_MPG123_PROGRAM mpg123 REQUIRED)
  find_program(QRB_LAME_PROGRAM lame REQUIRED)
  find_program(QRB_FFPROBE_PROGRAM ffprobe REQUIRED)
  # FLAC files with a cue sheet are made by the flac program.
  find_program(QRB_FLAC_PROGRAM flac REQUIRED)
  # The bash completion is run in bash, also after the bash-completion package.
  find_file(QRB_BASH_COMPLETION_SCRIPT bash_completion PATHS /usr/share/bash-completion NO_DEFAULT_PATH REQUIRED)

  file(GLOB QRB_TOOL_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
  # The frame walk of info and verify is also tested on its own, through the tool's analysis library.
  add_executable(qrb_tool_tests ${QRB_TOOL_TEST_SOURCES} ${CMAKE_CURRENT_LIST_DIR}/tool_runner.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/wav_reader.cpp ${CMAKE_CURRENT_LIST_DIR}/small_disk.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/png_marks.cpp ${CMAKE_CURRENT_LIST_DIR}/looped_files.cpp
                 ${CMAKE_SOURCE_DIR}/tests/support/file_size_limit.cpp
                 ${CMAKE_SOURCE_DIR}/tests/support/qrb_builder_import.cpp ${CMAKE_SOURCE_DIR}/tests/support/qrb_builder.cpp)
  target_link_libraries(qrb_tool_tests PRIVATE ${QRB_GTEST} nlohmann_json::nlohmann_json PkgConfig::TOOL_TEST_CAIRO
                        PkgConfig::TOOL_TEST_SNDFILE qrb_analysis qrb_format qrbhost)
  target_compile_definitions(qrb_tool_tests PRIVATE QRB_PROGRAM="$<TARGET_FILE:qrb_cli>"
                             QRB_MAKE_SOUND="$<TARGET_FILE:qrb_make_sound>"
                             QRB_MPG123="${QRB_MPG123_PROGRAM}" QRB_LAME="${QRB_LAME_PROGRAM}"
                             QRB_FFPROBE="${QRB_FFPROBE_PROGRAM}" QRB_FLAC="${QRB_FLAC_PROGRAM}"
                             QRB_BASH_COMPLETION="${QRB_BASH_COMPLETION_SCRIPT}"
                             QRB_COMPLETION="${CMAKE_SOURCE_DIR}/tools/completion/qrb"
                             QRB_VECTORS="${CMAKE_SOURCE_DIR}/tests/data/vectors"
                             QRB_TEST_MPEG="${CMAKE_SOURCE_DIR}/tests/data/mpeg"
                             QRB_TOOL_SCRATCH="${CMAKE_BINARY_DIR}/tool-scratch")
  add_dependencies(qrb_tool_tests qrb_cli qrb_make_sound qrb)
  # The comparison with another build's program, and the console break of the
  # Windows build's test program, belong to those runs only.
  gtest_discover_tests(qrb_tool_tests WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin DISCOVERY_TIMEOUT 60
                       TEST_FILTER "-ToolParity.*:ConsoleBreak.*" PROPERTIES LABELS tool)

  # The same tests against a Windows build's qrb.exe under wine (label
  # tool-windows; scripts/test runs them in its windows part). Listed when
  # ctest runs, so that setting this later needs no rebuild of the tests.
  set(QRB_WINDOWS_TOOL_DIR "" CACHE PATH "Folder of a Windows build's qrb.exe and its DLLs, to test under wine")
  if(QRB_WINDOWS_TOOL_DIR)
    find_program(QRB_TOOL_WINE wine REQUIRED)
    set(QRB_WINDOWS_TOOL_PREFIX "${QRB_WINDOWS_TOOL_DIR}/../wineprefix" CACHE PATH "wine prefix of those tests")
    # qrb.exe, qrb-break.exe, its test build that ends itself through its
    # console handler (tests/windows/break_trigger.cpp), and qrb-ansi.exe,
    # the same program without its manifest's UTF-8 code page.
    foreach(script qrb-windows:qrb.exe qrb-windows-break:qrb-break.exe qrb-windows-ansi:qrb-ansi.exe)
      string(REPLACE ":" ";" script "${script}")
      list(GET script 0 QRB_WINDOWS_SCRIPT)
      list(GET script 1 QRB_WINDOWS_PROGRAM)
      set(QRB_WINDOWS_EXE "${QRB_WINDOWS_TOOL_DIR}/${QRB_WINDOWS_PROGRAM}")
      # The same file as wine's drive Z: names it, for cmd.
      string(REPLACE "/" "\\" QRB_WINDOWS_EXE_SYSTEM "Z:${QRB_WINDOWS_EXE}")
      configure_file(${CMAKE_CURRENT_LIST_DIR}/qrb-windows.in ${CMAKE_BINARY_DIR}/${QRB_WINDOWS_SCRIPT} @ONLY
                     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                                      WORLD_EXECUTE)
    endforeach()
    # Left out there: POSIX signals (Windows has console events; the console
    # break has tests of its own), reads cut short under a mapping (Windows
    # reads plainly), POSIX file modes; links, FIFOs, devices and owners of
    # POSIX's own, a lock taken with flock, a descriptor limit set with
    # prlimit, the bash completion, which is no part of the zip, and a name of
    # 255 bytes, whose path is longer than the ANSI calls reach.
    set(QRB_POSIX_ONLY_TOOL_TESTS Interrupts.* LargeFiles.AnInputCutShortWhileReadEndsInOneLine
        ReplaceOutput.AReplacedTargetKeepsItsPermissions PosixOutputs.* CommitAsOne.*
        OneWriter.AnEditHeldUpPastItsWaitGivesUpAndChangesNothing InputClaims.UsedUpDescriptorsAreSaidAsSuch
        Completion.* StreamOutputs.ATargetOfTheLongestNameIsWritten)
    list(JOIN QRB_POSIX_ONLY_TOOL_TESTS ":" QRB_POSIX_ONLY_FILTER)
    gtest_discover_tests(qrb_tool_tests TEST_PREFIX "windows." WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin
                         DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST TEST_FILTER "-${QRB_POSIX_ONLY_FILTER}"
                         PROPERTIES LABELS tool-windows ENVIRONMENT "QRB_TOOL_PROGRAM=${CMAKE_BINARY_DIR}/qrb-windows")
    # The tests of names beyond ASCII once more, where the ANSI calls would lose them.
    gtest_discover_tests(qrb_tool_tests TEST_PREFIX "windows-ansi." WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin
                         DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST TEST_FILTER "FileNames.*"
                         PROPERTIES LABELS tool-windows ENVIRONMENT "QRB_TOOL_PROGRAM=${CMAKE_BINARY_DIR}/qrb-windows-ansi")
  endif()
endif()
