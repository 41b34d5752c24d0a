# cmake --install. On Linux: bin/qrb; lib/qrb/ the module and the plot
# renderer, where the installed qrb looks for them; the manual page and the
# bash completion. On Windows, the layout of the zip for Windows users: qrb.exe,
# qrb.dll (the plug-in a host user drops into the host), qrbplot.dll, the
# libraries' DLLs they load, a short README for Windows users (README.txt,
# not the developer's README.md), and the licence texts of everything
# bundled in licenses/.
if(WIN32)
  install(TARGETS qrb_cli qrbplot RUNTIME DESTINATION . LIBRARY DESTINATION .)
  install(TARGETS qrb RUNTIME DESTINATION .)
  # The DLLs of scripts/windows-deps that the programs load.
  install(CODE "set(QRB_DLL_ROOTS $<TARGET_FILE:qrb_cli> $<TARGET_FILE:qrbplot>)
                set(QRB_DLL_FOLDER ${QRB_WINDOWS_DEPS}/bin)
                set(QRB_OBJDUMP ${CMAKE_OBJDUMP})
                set(QRB_DLL_DESTINATION \${CMAKE_INSTALL_PREFIX})
                include(${CMAKE_CURRENT_SOURCE_DIR}/install_windows_dlls.cmake)")
  install(DIRECTORY ${QRB_WINDOWS_DEPS}/share/licenses/ DESTINATION licenses)
  # The MinGW-w64 run-time and GCC's libraries, linked into every program.
  install(FILES /usr/share/doc/mingw-w64-common/copyright DESTINATION licenses/mingw-w64)
  install(FILES /usr/share/doc/gcc-mingw-w64-base/copyright DESTINATION licenses/gcc-mingw-w64)
  # The short README for Windows users, with Windows line endings.
  file(READ ${CMAKE_SOURCE_DIR}/doc/README-windows.txt QRB_WINDOWS_README)
  string(REPLACE "@QRB_VERSION@" "${PROJECT_VERSION}" QRB_WINDOWS_README "${QRB_WINDOWS_README}")
  string(REPLACE "\n" "\r\n" QRB_WINDOWS_README "${QRB_WINDOWS_README}")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/README.txt "${QRB_WINDOWS_README}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/doc/README-windows.txt)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt DESTINATION .)
else()
  install(TARGETS qrb_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(TARGETS qrb qrbplot LIBRARY DESTINATION ${QRB_INSTALL_LIBRARY_DIR})
  install(FILES ${CMAKE_SOURCE_DIR}/doc/qrb.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${CMAKE_SOURCE_DIR}/tools/completion/qrb DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
endif()
