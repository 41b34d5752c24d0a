# Checks of the built qrb.dll itself: a 32-bit x86 DLL that exports exactly
# the five entry points under plain names and imports only Windows system DLLs.
if(WIN32)
  find_program(QRB_OBJDUMP NAMES ${CMAKE_OBJDUMP} i686-w64-mingw32-objdump objdump REQUIRED)
  add_test(NAME qrb_dll_image
           COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${QRB_OBJDUMP} -DDLL=$<TARGET_FILE:qrb>
                   -P ${CMAKE_CURRENT_LIST_DIR}/check_dll.cmake)
  set_tests_properties(qrb_dll_image PROPERTIES LABELS windows)
endif()
