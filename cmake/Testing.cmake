if(VIRELO_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

# One time-out rule: any one test may take VIRELO_TEST_TIMEOUT seconds. Every test carries it
# as its property, so `ctest --timeout` is not needed and cannot be silently overridden.
set(VIRELO_TEST_TIMEOUT 600 CACHE STRING "Seconds any one test may take")

# Labels: `unit` tests run in their own process alone (`ctest -L unit` is the quick loop);
# `peer` tests start other programs (the simulators, lrzsz, telnetd, a second instance, the
# program itself); `-threaded` is added for the tests of code that runs threads of its own,
# which the ThreadSanitizer build runs (`./run tsan`: ctest -L threaded).
if(VIRELO_TESTS AND NOT TARGET threaded_tests)
  add_custom_target(threaded_tests)
endif()
# One entry: gtest_discover_tests takes PROPERTIES as name-value pairs, so a second entry of a
# list would become a property name of its own (the ThreadSanitizer options were lost that way).
if(VIRELO_TSAN)
  set(VIRELO_TEST_ENVIRONMENT
    "TSAN_OPTIONS=set:suppressions=${PROJECT_SOURCE_DIR}/cmake/tsan.supp second_deadlock_stack=1")
else()
  set(VIRELO_TEST_ENVIRONMENT "LSAN_OPTIONS=set:suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp")
endif()

# virelo_test_properties(test... [PEERS]): the time-out and label of tests added by add_test.
function(virelo_test_properties)
  cmake_parse_arguments(P "PEERS" "" "" ${ARGN})
  set(label unit)
  if(P_PEERS)
    set(label peer)
  endif()
  set_tests_properties(${P_UNPARSED_ARGUMENTS} PROPERTIES TIMEOUT ${VIRELO_TEST_TIMEOUT} LABELS ${label})
endfunction()

# virelo_test(name [THREADED] [PEERS] [QT_MAIN] SOURCES ... LIBS ...): one GoogleTest executable
# registered with CTest, its cases labelled as above; QT_MAIN runs the tests inside an
# application object (common/testing/QtTestMain.cpp).
function(virelo_test name)
  if(NOT VIRELO_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "THREADED;PEERS;QT_MAIN" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  virelo_warnings(${name})
  if(T_QT_MAIN)
    set(main virelo_qt_test_main)
  else()
    set(main GTest::gtest_main)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock ${main})
  # One label a test (ctest -L takes a regular expression): unit or peer, with "-threaded"
  # where ThreadSanitizer should run it.
  set(label unit)
  if(T_PEERS)
    set(label peer)
  endif()
  if(T_THREADED)
    string(APPEND label -threaded)
    add_dependencies(threaded_tests ${name})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${VIRELO_TEST_TIMEOUT} LABELS ${label}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    ENVIRONMENT_MODIFICATION "${VIRELO_TEST_ENVIRONMENT}")
endfunction()
