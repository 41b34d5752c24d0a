# Platform seams: a concern that differs between systems lives in a pair of
# files, NAME_posix.cpp and NAME_windows.cpp; a build keeps the one of its
# platform and every other file of the list. WebAssembly (Emscripten) builds
# are POSIX builds, but where a NAME_web.cpp stands beside NAME_posix.cpp,
# they take that one instead.
function(qrb_platform_sources var)
  if(WIN32)
    list(FILTER ${var} EXCLUDE REGEX "_(posix|web)\\.cpp$")
  elseif(EMSCRIPTEN)
    list(FILTER ${var} EXCLUDE REGEX "_windows\\.cpp$")
    set(web ${${var}})
    list(FILTER web INCLUDE REGEX "_web\\.cpp$")
    foreach(file ${web})
      string(REGEX REPLACE "_web\\.cpp$" "_posix.cpp" posix ${file})
      list(REMOVE_ITEM ${var} ${posix})
    endforeach()
  else()
    list(FILTER ${var} EXCLUDE REGEX "_(windows|web)\\.cpp$")
  endif()
  set(${var} ${${var}} PARENT_SCOPE)
endfunction()
