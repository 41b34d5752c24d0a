# The manual page and the bash completion against the program's --help: the
# page renders without warnings, and both know every command and option of
# the tool's command table, and no other command.
if(TARGET qrb_cli AND NOT CMAKE_CROSSCOMPILING)
  add_test(NAME qrb_docs COMMAND ${CMAKE_CURRENT_LIST_DIR}/check_docs.sh $<TARGET_FILE:qrb_cli>
                                 ${CMAKE_SOURCE_DIR}/doc/qrb.1 ${CMAKE_SOURCE_DIR}/tools/completion/qrb)
  set_tests_properties(qrb_docs PROPERTIES LABELS docs)
endif()
