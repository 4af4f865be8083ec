# Fuzz targets. A clang build with VIRELO_FUZZ (./run fuzz) links each one with libFuzzer, the
# whole build under ASan/UBSan; a test build replays each target's seeds (and every input a
# fuzz run once found, kept beside them) through the same entry point as an ordinary test.
option(VIRELO_FUZZ "Build the libFuzzer targets (clang; ./run fuzz)" OFF)
if(VIRELO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VIRELO_FUZZ needs clang (CC=clang CXX=clang++)")
  endif()
  if(VIRELO_SANITIZE OR VIRELO_TSAN)
    message(FATAL_ERROR "VIRELO_FUZZ brings its own sanitizers: leave VIRELO_SANITIZE and VIRELO_TSAN off")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  add_custom_target(fuzz_targets)
endif()

# virelo_fuzz(name SOURCES ... LIBS ... SEEDS dir...)
function(virelo_fuzz name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS;SEEDS" ${ARGN})
  if(VIRELO_FUZZ)
    add_executable(${name} ${F_SOURCES})
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_dependencies(fuzz_targets ${name})
    # ./run fuzz reads one file a target: the executable, then its seed folders.
    list(JOIN F_SEEDS "\n" seeds)
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzz-targets/${name} CONTENT "$<TARGET_FILE:${name}>\n${seeds}\n")
  elseif(VIRELO_TESTS)
    add_executable(${name}_seeds ${F_SOURCES} ${PROJECT_SOURCE_DIR}/common/testing/FuzzSeedReplay.cpp)
    target_link_libraries(${name}_seeds PRIVATE ${F_LIBS})
    virelo_warnings(${name}_seeds)
    add_test(NAME ${name}_seeds COMMAND ${name}_seeds ${F_SEEDS})
    virelo_test_properties(${name}_seeds)
    set_tests_properties(${name}_seeds PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp")
  endif()
endfunction()
