# The library exports exactly its five entry points, and the host kit carries
# none of the module's code: it reaches the module only through the library.
foreach(target qrbhost qrbcodec qrb_module_tests qrb_codec_tests)
  if(TARGET ${target})
    get_target_property(linked ${target} LINK_LIBRARIES)
    get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
    foreach(lib IN LISTS linked interface)
      if(lib MATCHES "^(qrb_module|qrb_objects|qrb_format|qrb_format_objects|qrb)$")
        message(FATAL_ERROR "${target} links ${lib}: the host kit must load the module, not link it")
      endif()
    endforeach()
  endif()
endforeach()

# The Windows DLL's exports are checked with its image (tests/windows).
set(QRB_EXPORTS_DIR ${CMAKE_CURRENT_LIST_DIR})
if(NOT WIN32)
  find_program(QRB_NM NAMES nm)
  if(QRB_NM)
    add_test(NAME exports.five_entry_points
             COMMAND sh ${QRB_EXPORTS_DIR}/check_exports.sh ${QRB_NM} $<TARGET_FILE:qrb>)
    add_test(NAME exports.host_kit_apart
             COMMAND sh ${QRB_EXPORTS_DIR}/check_apart.sh ${QRB_NM} $<TARGET_FILE:qrbhost>
                     $<TARGET_FILE:qrb_module_tests>)
    set_tests_properties(exports.five_entry_points exports.host_kit_apart PROPERTIES LABELS exports)
  endif()
endif()

# Every shared header compiles on its own: one translation unit each.
file(GLOB QRB_KEL_HEADERS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/kel/*.h)
set(QRB_KEL_ALONE_SOURCES)
foreach(header ${QRB_KEL_HEADERS})
  get_filename_component(name ${header} NAME_WE)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/kel_alone/${name}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "#include \"kel/${name}.h\"\n")
  list(APPEND QRB_KEL_ALONE_SOURCES ${source})
endforeach()
add_library(kel_headers_alone OBJECT ${QRB_KEL_ALONE_SOURCES})
target_link_libraries(kel_headers_alone PRIVATE kel)

if(NOT CMAKE_CROSSCOMPILING)
  # clang-format holds the include order of .clang-format where it is installed.
  find_program(QRB_CLANG_FORMAT NAMES clang-format)
  if(NOT QRB_CLANG_FORMAT)
    message(WARNING "clang-format not found: exports.include_discipline leaves the include order unchecked")
    set(QRB_CLANG_FORMAT "")
  endif()
  add_test(NAME exports.include_discipline
           COMMAND sh ${QRB_EXPORTS_DIR}/check_includes.sh ${PROJECT_SOURCE_DIR} ${QRB_CLANG_FORMAT})
  # The same check on a small tree where the codec folder reaches the core's
  # header by its bare name, as only an include path of the core finds it,
  # beside one that names it from the root: the bare one is refused, alone.
  set(QRB_BARE_INCLUDE_TREE ${CMAKE_CURRENT_BINARY_DIR}/bare_include_tree)
  file(WRITE ${QRB_BARE_INCLUDE_TREE}/hostkit/core/streams.h "#pragma once\n")
  file(WRITE ${QRB_BARE_INCLUDE_TREE}/hostkit/codec/bare.cpp "#include \"streams.h\"\n")
  file(WRITE ${QRB_BARE_INCLUDE_TREE}/hostkit/codec/rooted.cpp "#include \"hostkit/core/streams.h\"\n")
  add_test(NAME exports.include_discipline_refuses_bare
           COMMAND sh ${QRB_EXPORTS_DIR}/check_includes.sh ${QRB_BARE_INCLUDE_TREE})
  set_tests_properties(exports.include_discipline_refuses_bare PROPERTIES
                       PASS_REGULAR_EXPRESSION "hostkit/codec/bare\\.cpp:1:#include \"streams\\.h\""
                       FAIL_REGULAR_EXPRESSION "rooted\\.cpp;includes: each")
  set_tests_properties(exports.include_discipline exports.include_discipline_refuses_bare PROPERTIES LABELS exports)
endif()
