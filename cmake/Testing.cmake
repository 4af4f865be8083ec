if(VIRELO_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

# The tests of code that runs threads of its own; a ThreadSanitizer build runs these
# (./run tsan: ctest -L threaded).
if(VIRELO_TESTS AND NOT TARGET threaded_tests)
  add_custom_target(threaded_tests)
endif()
set(VIRELO_TEST_ENVIRONMENT "LSAN_OPTIONS=set:suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp")
if(VIRELO_TSAN)
  list(APPEND VIRELO_TEST_ENVIRONMENT
    "TSAN_OPTIONS=set:suppressions=${PROJECT_SOURCE_DIR}/cmake/tsan.supp second_deadlock_stack=1")
endif()

# virelo_test(name [THREADED] [QT_MAIN] SOURCES ... LIBS ...): one GoogleTest executable
# registered with CTest; THREADED puts it among the tests the ThreadSanitizer build runs; QT_MAIN
# runs the tests inside an application object (common/testing/QtTestMain.cpp).
function(virelo_test name)
  if(NOT VIRELO_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "THREADED;QT_MAIN" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  virelo_warnings(${name})
  if(T_QT_MAIN)
    set(main virelo_qt_test_main)
  else()
    set(main GTest::gtest_main)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock ${main})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set(labels unit)
  if(T_THREADED)
    set(labels threaded)
    add_dependencies(threaded_tests ${name})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS ${labels}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    ENVIRONMENT_MODIFICATION "${VIRELO_TEST_ENVIRONMENT}")
endfunction()
