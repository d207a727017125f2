# The projects feature formats the cards' dates with ICU's date-pattern generator.
find_package(PkgConfig REQUIRED)
pkg_check_modules(KESTRANE_PROJECTS_ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
target_link_libraries(App PRIVATE PkgConfig::KESTRANE_PROJECTS_ICU)

# The fakes and samples of the feature's tests (deferred: the test programs are made after the
# folders' fragments).
function(kestrane_projects_add_test_helpers)
  set(dir ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/testing)
  foreach(program app_tests app_itests)
    if(TARGET ${program})
      target_sources(${program} PRIVATE ${dir}/fake_projects_repository.h ${dir}/project_samples.h)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER CALL kestrane_projects_add_test_helpers)
