# Test helpers shared by every folder.
include(GoogleTest)

# The state folder of the local stack that the ctest fixture "local_stack" starts
# (localcloud/emulator); its file "env" holds the stack's addresses as KEY=VALUE lines.
set(KESTRANE_LOCAL_STACK_DIR ${CMAKE_BINARY_DIR}/local_stack)

# kestrane_add_gtest(NAME <target> SOURCES <files...> LIBS <libs...> [LABELS unit|integration]
#                    [FIXTURES <fixture names...>] [ON_DISPLAY])
# Builds one GoogleTest program and registers each of its cases with ctest. The cases run on the
# offscreen platform; with ON_DISPLAY each runs on a display of its own (xvfb-run, the xcb
# platform with OpenGL), for what only a real window draws, such as video.
function(kestrane_add_gtest)
  cmake_parse_arguments(T "ON_DISPLAY" "NAME" "SOURCES;LIBS;LABELS;FIXTURES" ${ARGN})
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock kestrane_testmain)
  set(props LABELS "${T_LABELS}" ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  if(T_ON_DISPLAY)
    find_program(KESTRANE_XVFB_RUN xvfb-run REQUIRED)
    find_program(KESTRANE_ENV env REQUIRED)
    # KESTRANE_TEST_ON_DISPLAY keeps cmake/test_main.cpp from choosing the offscreen platform.
    set_target_properties(${T_NAME} PROPERTIES CROSSCOMPILING_EMULATOR
      "${KESTRANE_ENV};KESTRANE_TEST_ON_DISPLAY=1;${KESTRANE_XVFB_RUN};--auto-servernum;--server-args=-screen 0 1280x800x24 -nolisten tcp")
    set(props LABELS "${T_LABELS}" ENVIRONMENT "QT_QPA_PLATFORM=xcb")
  endif()
  if(T_FIXTURES)
    list(APPEND props FIXTURES_REQUIRED "${T_FIXTURES}")
  endif()
  if("local_stack" IN_LIST T_FIXTURES)
    # Tests against the local stack find its addresses in this file.
    list(APPEND props ENVIRONMENT_MODIFICATION
      "KESTRANE_LOCAL_STACK_ENV=set:${KESTRANE_LOCAL_STACK_DIR}/env")
  endif()
  gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ${props})
endfunction()

# kestrane_add_stack_gtest(NAME <target> SOURCES <files...> [LIBS <libs...>] [ON_DISPLAY])
# A GoogleTest program against the local stack: kestrane_add_gtest labelled "integration", with the
# fixture local_stack and the stack's test support (firebase/core/testing/local_stack.h).
function(kestrane_add_stack_gtest)
  cmake_parse_arguments(T "ON_DISPLAY" "NAME" "SOURCES;LIBS" ${ARGN})
  set(display)
  if(T_ON_DISPLAY)
    set(display ON_DISPLAY)
  endif()
  kestrane_add_gtest(NAME ${T_NAME} SOURCES ${T_SOURCES}
    LIBS ${T_LIBS} kestrane_firebase_test_support LABELS integration FIXTURES local_stack ${display})
endfunction()

# kestrane_add_qml_tests(NAME <target> TESTS <tst_*.qml...> [SOURCES <files...>] [LIBS <libs...>]
#                        [IMPORTS <paths>] [LABELS <labels>])
# One Qt Quick Test runner built from SOURCES (cmake/quick_test_main.cpp when none is given); each
# of TESTS (relative to the calling folder) becomes its own ctest case.
function(kestrane_add_qml_tests)
  cmake_parse_arguments(T "" "NAME" "TESTS;SOURCES;LIBS;IMPORTS;LABELS" ${ARGN})
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  if(NOT T_SOURCES)
    set(T_SOURCES "${PROJECT_SOURCE_DIR}/cmake/quick_test_main.cpp")
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt6::QuickTest Qt6::Quick Qt6::Qml ${T_LIBS})
  foreach(tst ${T_TESTS})
    get_filename_component(base ${tst} NAME_WE)
    set(args -input ${CMAKE_CURRENT_SOURCE_DIR}/${tst})
    foreach(imp ${T_IMPORTS})
      list(APPEND args -import ${imp})
    endforeach()
    add_test(NAME ${T_NAME}.${base} COMMAND ${T_NAME} ${args})
    set_tests_properties(${T_NAME}.${base} PROPERTIES LABELS "${T_LABELS}"
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QUICK_CONTROLS_STYLE=Material")
  endforeach()
endfunction()
