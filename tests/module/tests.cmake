# The module built for tests with its own-results seam (module/export/
# own_results.h): the sources that hold such results are compiled again with
# the seam and the seam's test side; every other object is the module's own.
# The module tests load it beside the module itself.
set(QRB_SEAMED_SOURCES ${CMAKE_SOURCE_DIR}/module/export/receptor_sound_stream.cpp)
set(QRB_SEAMED_OBJECTS_LEFT_OUT "/receptor_sound_stream\\.cpp\\.o(bj)?$")
add_library(qrb_seamed SHARED
  $<FILTER:$<TARGET_OBJECTS:qrb_objects>,EXCLUDE,${QRB_SEAMED_OBJECTS_LEFT_OUT}>
  $<TARGET_OBJECTS:qrb_format_objects>
  ${QRB_SEAMED_SOURCES} ${CMAKE_CURRENT_LIST_DIR}/seam/own_results_seam.cpp)
set_target_properties(qrb_seamed PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_include_directories(qrb_seamed PRIVATE ${CMAKE_SOURCE_DIR}/module)
target_link_libraries(qrb_seamed PRIVATE kel)
target_compile_definitions(qrb_seamed PRIVATE QRB_OWN_RESULT_SEAM=1)
target_compile_options(qrb_seamed PRIVATE $<TARGET_PROPERTY:qrb_objects,COMPILE_OPTIONS>)
target_link_options(qrb_seamed PRIVATE $<TARGET_PROPERTY:qrb,LINK_OPTIONS>)
if(WIN32)
  # The module's exports under the seamed library's own name, and the seam's.
  file(READ ${CMAKE_SOURCE_DIR}/module/qrb.def QRB_DEF)
  string(REPLACE "LIBRARY qrb.dll" "LIBRARY qrb_seamed.dll" QRB_DEF "${QRB_DEF}")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/qrb_seamed.def "${QRB_DEF}    QrbFailOwnResultOnce\n")
  set_target_properties(qrb_seamed PROPERTIES PREFIX "" OUTPUT_NAME qrb_seamed)
  target_sources(qrb_seamed PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/qrb_seamed.def)
  set(QRB_SEAMED_MODULE_FILE "qrb_seamed.dll")
else()
  set(QRB_SEAMED_MODULE_FILE "$<TARGET_FILE:qrb_seamed>")
endif()

if(TARGET qrb_module_tests)
  add_dependencies(qrb_module_tests qrb_seamed)
  target_compile_definitions(qrb_module_tests PRIVATE QRB_SEAMED_MODULE_PATH="${QRB_SEAMED_MODULE_FILE}")
endif()
