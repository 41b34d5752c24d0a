# Platform seams: a concern that differs between systems lives in a pair of
# files, NAME_posix.cpp and NAME_windows.cpp; a build keeps the one of its
# platform and every other file of the list.
function(qrb_platform_sources var)
  if(WIN32)
    list(FILTER ${var} EXCLUDE REGEX "_posix\\.cpp$")
  else()
    list(FILTER ${var} EXCLUDE REGEX "_windows\\.cpp$")
  endif()
  set(${var} ${${var}} PARENT_SCOPE)
endfunction()
