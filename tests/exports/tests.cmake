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
  add_test(NAME exports.include_discipline
           COMMAND sh ${QRB_EXPORTS_DIR}/check_includes.sh ${PROJECT_SOURCE_DIR})
  set_tests_properties(exports.include_discipline PROPERTIES LABELS exports)
endif()
