# The Qt Quick Test runner and the unit program (the screens' render test) get the fake services
# that the second-factor settings' tests hand to the widget (FakeMfaServices in the QML module
# "KestraneTesting"). Deferred: the test programs are made after the folders' fragments.
function(kestrane_mfa_settings_add_test_helpers)
  set(dir ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/testing)
  foreach(program app_qmltests app_tests)
    if(TARGET ${program})
      target_sources(${program} PRIVATE
        ${dir}/fake_mfa_account.h ${dir}/qml_fake_mfa_services.h ${dir}/qml_fake_mfa_services.cpp)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER CALL kestrane_mfa_settings_add_test_helpers)
