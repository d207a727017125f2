# The integration tests of the repositories run against the local stack: they use its test
# helpers (compiled into the test program, App already holds the document store client) and the
# document store's rules of localcloud/.
function(kestrane_repositories_itest_setup)
  if(TARGET app_itests)
    target_sources(app_itests PRIVATE
      ${PROJECT_SOURCE_DIR}/platform/firebase/firestore/testing/local_stack.cpp)
    target_compile_definitions(app_itests PRIVATE
      KESTRANE_FIRESTORE_RULES="${PROJECT_SOURCE_DIR}/localcloud/firestore.rules")
  endif()
endfunction()
cmake_language(DEFER CALL kestrane_repositories_itest_setup)
