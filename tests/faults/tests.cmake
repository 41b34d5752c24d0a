# The fault sweep: every host call a scenario makes is failed in turn, in
# every way it can fail, and each run must clean up and report the failure.
if(QRB_CODECS AND TARGET qrbcodec)
  qrb_test_executable(qrb_fault_tests faults qrbcodec qrbhost)
  if(TARGET qrb_fault_tests)
    target_compile_definitions(qrb_fault_tests PRIVATE QRB_FAULTS_WITH_CODECS=1)
  endif()
else()
  qrb_test_executable(qrb_fault_tests faults qrbhost)
endif()
