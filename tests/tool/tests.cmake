# Tests of the qrb command line as a user meets it: the built program run
# with arguments, its exit code, output and files checked.
if(TARGET qrb_cli)
  find_package(nlohmann_json 3 REQUIRED)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(TOOL_TEST_CAIRO REQUIRED IMPORTED_TARGET cairo)
  add_executable(qrb_make_sound ${CMAKE_CURRENT_LIST_DIR}/make_sound.cpp)
  target_link_libraries(qrb_make_sound PRIVATE qrbcodec)
  # The trusted tools the decoded sound is compared with.
  find_program(QRB_MPG123_PROGRAM mpg123 REQUIRED)
  find_program(QRB_LAME_PROGRAM lame REQUIRED)

  file(GLOB QRB_TOOL_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
  # The frame walk of info and verify is also tested on its own, through the tool's analysis library.
  add_executable(qrb_tool_tests ${QRB_TOOL_TEST_SOURCES} ${CMAKE_CURRENT_LIST_DIR}/tool_runner.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/wav_reader.cpp ${CMAKE_CURRENT_LIST_DIR}/small_disk.cpp
                 ${CMAKE_SOURCE_DIR}/tests/support/file_size_limit.cpp
                 ${CMAKE_SOURCE_DIR}/tests/support/qrb_builder_import.cpp ${CMAKE_SOURCE_DIR}/tests/support/qrb_builder.cpp)
  target_include_directories(qrb_tool_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  target_include_directories(qrb_tool_tests PRIVATE ${CMAKE_SOURCE_DIR}/module ${CMAKE_CURRENT_SOURCE_DIR}/support
                             ${CMAKE_SOURCE_DIR}/tools/qrb)
  target_link_libraries(qrb_tool_tests PRIVATE ${QRB_GTEST} nlohmann_json::nlohmann_json PkgConfig::TOOL_TEST_CAIRO
                        qrb_analysis qrb_format qrbhost)
  target_compile_definitions(qrb_tool_tests PRIVATE QRB_PROGRAM="$<TARGET_FILE:qrb_cli>"
                             QRB_MAKE_SOUND="$<TARGET_FILE:qrb_make_sound>"
                             QRB_MPG123="${QRB_MPG123_PROGRAM}" QRB_LAME="${QRB_LAME_PROGRAM}"
                             QRB_VECTORS="${CMAKE_SOURCE_DIR}/tests/data/vectors"
                             QRB_TEST_MPEG="${CMAKE_SOURCE_DIR}/tests/data/mpeg"
                             QRB_TOOL_SCRATCH="${CMAKE_BINARY_DIR}/tool-scratch")
  add_dependencies(qrb_tool_tests qrb_cli qrb_make_sound qrb)
  gtest_discover_tests(qrb_tool_tests WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin DISCOVERY_TIMEOUT 60
                       PROPERTIES LABELS tool)
endif()
