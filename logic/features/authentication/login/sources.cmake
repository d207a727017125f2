# The Qt Quick Test runner and the unit program (the screens' render test) get the fakes that the sign-in screens' QML tests hand to the pages'
# faces (the QML module "KestraneTesting"); deferred, as the test programs are made after the
# folders' fragments.
function(kestrane_login_add_test_helpers)
  set(dir ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/testing)
  foreach(program app_qmltests app_tests)
    if(TARGET ${program})
      target_sources(${program} PRIVATE ${dir}/fake_login_services.h ${dir}/fake_login_services.cpp)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER CALL kestrane_login_add_test_helpers)
