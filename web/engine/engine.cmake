# The qrb command line as the page's engine (included by tools/ in a build
# with cmake/toolchain-emscripten.cmake): qrb-engine.js and qrb-engine.wasm,
# a module factory that the engine's worker (qrb-worker.js) instantiates
# afresh for every command, each ending as the program ends. scripts/web puts
# them beside qrb.js, the interface the page imports, and the worker.
set_target_properties(qrb_cli PROPERTIES OUTPUT_NAME qrb-engine SUFFIX .js)
target_link_options(qrb_cli PRIVATE
  -sMODULARIZE=1 -sEXPORT_NAME=createQrbEngine -sENVIRONMENT=worker
  # main runs when the worker calls it, with its arguments; exit flushes
  # the C library's streams and ends the instance.
  -sINVOKE_RUN=0 -sEXIT_RUNTIME=1 "-sEXPORTED_RUNTIME_METHODS=['callMain','FS']" -sFORCE_FILESYSTEM=1
  # Files live in the instance's memory: room for a decoded hour.
  -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=4GB -sTOTAL_STACK=8MB
  --pre-js ${CMAKE_CURRENT_LIST_DIR}/file_growth.js)
set_property(TARGET qrb_cli APPEND PROPERTY LINK_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/file_growth.js)
