# Test helpers of the pages' tests in testing/ (deferred: the test programs are made after the
# folders' fragments):
# - the unit program gets the fakes of navigation and sign-out and the gate;
# - the Qt Quick Test runner gets the fakes that the QML tests hand to the pages' faces (the QML
#   module "KestraneTesting").
function(kestrane_pages_add_test_helpers)
  set(dir ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/testing)
  if(TARGET app_tests)
    target_sources(app_tests PRIVATE ${dir}/gate.h ${dir}/recording_services.h)
  endif()
  if(TARGET app_qmltests)
    target_sources(app_qmltests PRIVATE ${dir}/qml_fake_services.h ${dir}/qml_fake_services.cpp)
  endif()
endfunction()
cmake_language(DEFER CALL kestrane_pages_add_test_helpers)
