# The sanitizer build, and the settings of every run against it.
#
# SANITIZE builds everything with AddressSanitizer and UBSan.  In a plain
# build with ASAN_SUITE, ctest itself makes such a build in ${ASAN_BUILD_DIR}
# (the test asan.build, the fixture "asan") and SANITIZER_SUITES is set: the
# unit tests and the suites of the programs and the modules are then also
# registered against that build (add_unit_test, add_pytest_suite,
# add_prove_suite in Project.cmake).

if(SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()

set(SANITIZER_SUITES OFF)
if(ASAN_SUITE AND NOT SANITIZE)
  set(SANITIZER_SUITES ON)
  set(ASAN_BUILD_DIR ${CMAKE_BINARY_DIR}/asan)
  add_test(NAME asan.build
    COMMAND sh -c "\"${CMAKE_COMMAND}\" -S \"${CMAKE_SOURCE_DIR}\" -B \"${ASAN_BUILD_DIR}\" -DSANITIZE=ON -DBUILD_MODULES=${BUILD_MODULES} -DASAN_SUITE=OFF -DFUZZ_SMOKE_SECONDS=0 -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null && \"${CMAKE_COMMAND}\" --build \"${ASAN_BUILD_DIR}\" -j2")
  set_tests_properties(asan.build PROPERTIES FIXTURES_SETUP asan TIMEOUT 1200)
endif()

# A report ends the run with a status of its own, so that no test takes it
# for the program's.  TOOLS_SANITIZED tells the suites which build they run.
set(_sanitizer_report_env
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:exitcode=98
  TOOLS_SANITIZED=1)

# The programs: a leak is a failure too.
set(PROGRAM_SANITIZER_ENV ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:exitcode=99 ${_sanitizer_report_env})

# Memory that gvc and the font library keep to the end is no leak of ours;
# every run of dot under the sanitizer adds these options.
set(DOT_LSAN_OPTIONS
  "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tools/dot/tests/lsan.supp:print_suppressions=0")

# The modules run inside interpreters that are not instrumented: the
# runtimes are preloaded, as they must come first in the process.
# Interpreters keep much of their memory to the end on purpose, so leak
# reports would be noise; leaks of our own are caught by the suites' own
# reference and memory checks.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
  OUTPUT_VARIABLE ASAN_RUNTIME OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libubsan.so
  OUTPUT_VARIABLE UBSAN_RUNTIME OUTPUT_STRIP_TRAILING_WHITESPACE)
set(MODULE_SANITIZER_ENV
  "LD_PRELOAD=${ASAN_RUNTIME} ${UBSAN_RUNTIME}"
  ASAN_OPTIONS=detect_leaks=0:exitcode=99
  ${_sanitizer_report_env})
