# The session's own test programs (the same cases also run in app_tests / app_itests), so that
# they can be built and run on their own.
set(_auth_dir ${CMAKE_CURRENT_LIST_DIR})
set(_auth_unit_tests ${_auth_dir}/login_cubit_test.cpp ${_auth_dir}/../../interceptor/retry_interceptor_test.cpp)
set(_auth_testing ${_auth_dir}/testing/session_fakes.h ${_auth_dir}/../../interceptor/testing/fake_connectivity_monitor.h)
foreach(_f ${_auth_unit_tests})
  if(NOT EXISTS ${_f})
    list(REMOVE_ITEM _auth_unit_tests ${_f})
  endif()
endforeach()
kestrane_add_gtest(NAME auth_tests SOURCES ${_auth_unit_tests} ${_auth_testing} LIBS App LABELS unit)
if(EXISTS ${_auth_dir}/auth_facade_itest.cpp AND TARGET kestrane_firebase_test_support)
  kestrane_add_gtest(NAME auth_itests SOURCES ${_auth_dir}/auth_facade_itest.cpp ${_auth_testing}
    LIBS App kestrane_firebase_test_support LABELS integration FIXTURES local_stack)
endif()
