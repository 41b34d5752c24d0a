# Fuzzing: libFuzzer targets (configure with -DQRB_FUZZ=ON and clang), and
# the replay of every target's seed inputs and of every input that once broke
# one (always built, so they run in the default ctest without clang).
option(QRB_FUZZ "Build the libFuzzer targets (needs clang)" OFF)

set(QRB_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})
file(GLOB QRB_FUZZ_TARGET_SOURCES CONFIGURE_DEPENDS ${QRB_FUZZ_DIR}/targets/*.cpp)
file(GLOB QRB_FUZZ_SUPPORT_SOURCES CONFIGURE_DEPENDS ${QRB_FUZZ_DIR}/support/*.cpp)
set(QRB_FUZZ_LIBS qrb_module qrbhost)
set(QRB_FUZZ_DEFINITIONS QRB_TEST_DATA="${QRB_TEST_DATA}")
# What `qrb info` and `qrb verify` compute, when the tool is in the tree:
# the tool's analysis library where the tool is built, else its sources (the
# fuzz build leaves the tool out).
set(QRB_FUZZ_TOOL_ANALYSIS ${CMAKE_SOURCE_DIR}/tools/qrb/analysis.cpp)
if(TARGET qrb_analysis)
  list(APPEND QRB_FUZZ_LIBS qrb_analysis)
  list(APPEND QRB_FUZZ_DEFINITIONS QRB_FUZZ_WITH_TOOL=1)
elseif(EXISTS ${QRB_FUZZ_TOOL_ANALYSIS})
  list(APPEND QRB_FUZZ_SUPPORT_SOURCES ${QRB_FUZZ_TOOL_ANALYSIS} ${CMAKE_SOURCE_DIR}/tools/qrb/file_rules.cpp
       ${CMAKE_SOURCE_DIR}/tools/qrb/frame_walk.cpp ${CMAKE_SOURCE_DIR}/tools/qrb/frame_walk_parts.cpp
       ${CMAKE_SOURCE_DIR}/tools/qrb/frame_walk_stretch.cpp ${CMAKE_SOURCE_DIR}/tools/qrb/frame_tally.cpp
       ${CMAKE_SOURCE_DIR}/tools/qrb/data_tags.cpp ${CMAKE_SOURCE_DIR}/tools/qrb/suspect_frame.cpp)
  list(APPEND QRB_FUZZ_DEFINITIONS QRB_FUZZ_WITH_TOOL=1)
endif()
if(QRB_CODECS AND TARGET qrbcodec)
  list(PREPEND QRB_FUZZ_LIBS qrbcodec)
  list(APPEND QRB_FUZZ_DEFINITIONS QRB_FUZZ_WITH_CODECS=1)
endif()

if(QRB_FUZZ_TARGET_SOURCES AND NOT CMAKE_CROSSCOMPILING)
  add_executable(qrb_fuzz_regressions ${QRB_FUZZ_DIR}/replay_test.cpp ${QRB_FUZZ_TARGET_SOURCES}
                                      ${QRB_FUZZ_SUPPORT_SOURCES})
  target_include_directories(qrb_fuzz_regressions PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tools)
  target_link_libraries(qrb_fuzz_regressions PRIVATE ${QRB_FUZZ_LIBS} ${QRB_GTEST})
  target_compile_definitions(qrb_fuzz_regressions PRIVATE ${QRB_FUZZ_DEFINITIONS}
                                                          QRB_FUZZ_REGRESSIONS="${QRB_FUZZ_DIR}/regressions")
  gtest_discover_tests(qrb_fuzz_regressions DISCOVERY_TIMEOUT 60 PROPERTIES LABELS fuzz)
endif()

if(QRB_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "QRB_FUZZ needs clang (libFuzzer)")
  endif()
  # The seed inputs scripts/fuzz starts every run from.
  add_executable(fuzz_seeds ${QRB_FUZZ_DIR}/make_seeds.cpp ${QRB_FUZZ_DIR}/support/seeds.cpp)
  target_include_directories(fuzz_seeds PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(fuzz_seeds PRIVATE QRB_TEST_DATA="${QRB_TEST_DATA}")
  foreach(source ${QRB_FUZZ_TARGET_SOURCES})
    get_filename_component(name ${source} NAME_WE)
    add_executable(fuzz_${name} ${source} ${QRB_FUZZ_SUPPORT_SOURCES})
    target_include_directories(fuzz_${name} PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tools)
    target_link_libraries(fuzz_${name} PRIVATE ${QRB_FUZZ_LIBS})
    target_compile_definitions(fuzz_${name} PRIVATE ${QRB_FUZZ_DEFINITIONS} QRB_FUZZ_BUILD=1)
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  endforeach()
endif()
