# Helpers every deliverable folder uses to declare its targets and tests.

# The sanitizer runtimes, preloaded into the interpreters when the module
# suites run against the sanitizer build (the interpreters themselves are not
# instrumented, and the runtime must come first in the process).
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
  OUTPUT_VARIABLE ASAN_RUNTIME OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libubsan.so
  OUTPUT_VARIABLE UBSAN_RUNTIME OUTPUT_STRIP_TRAILING_WHITESPACE)
# Interpreters keep much of their memory to the end on purpose, so leak
# reports would be noise; leaks of our own are caught by the suites' own
# reference and memory checks.
set(MODULE_SANITIZER_ENV
  "LD_PRELOAD=${ASAN_RUNTIME} ${UBSAN_RUNTIME}"
  ASAN_OPTIONS=detect_leaks=0:exitcode=99
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:exitcode=98
  TOOLS_SANITIZED=1)

# Our own code builds warning-free.
function(project_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# add_tool_program(NAME SOURCES src... [LIBS lib...])
# A command-line program: fast floating-point start-up and the output check
# are linked in; a man page NAME.1 beside the sources is installed.
function(add_tool_program name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  project_warnings(${name})
  target_link_libraries(${name} PRIVATE tool_runtime tool_output ${A_LIBS})
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${name}.1)
    install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/${name}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endfunction()

# add_filter_program(NAME)
# One of the DOT filters: NAME.cpp as the library NAME_lib over the input
# sequencer and the checked output, main.cpp as the program, tests/ as its
# black-box suite, and tests/NAME_test.cpp, when there is one, as its unit test.
function(add_filter_program name)
  add_library(${name}_lib STATIC ${name}.cpp)
  project_warnings(${name}_lib)
  target_include_directories(${name}_lib PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name}_lib PUBLIC ingraphs tool_output)
  add_tool_program(${name} SOURCES main.cpp LIBS ${name}_lib)
  add_pytest_suite(${name}.tests DIR tools/${name}/tests PROGRAMS)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/${name}_test.cpp)
    add_unit_test(${name}_test SOURCES tests/${name}_test.cpp LIBS ${name}_lib)
  endif()
endfunction()

# add_unit_test(NAME SOURCES src... [LIBS lib...])
# A GoogleTest binary; also run against the sanitizer build.
function(add_unit_test name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  project_warnings(${name})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${UNIT_TEST_DIR})
  add_test(NAME unit.${name} COMMAND ${name})
  if(ASAN_SUITE AND NOT SANITIZE)
    add_test(NAME asan.unit.${name} COMMAND ${CMAKE_BINARY_DIR}/asan/unit-tests/${name})
    set_tests_properties(asan.unit.${name} PROPERTIES FIXTURES_REQUIRED asan)
  endif()
endfunction()

# add_pytest_suite(NAME DIR dir [PROGRAMS] [XVFB] [TIMEOUT s] [ENV VAR=value...])
# Runs pytest with the system interpreter over DIR.  PROGRAMS marks a
# black-box suite of the command-line programs: it is run a second time
# against the sanitizer build.  XVFB runs it under a virtual display.
function(add_pytest_suite name)
  cmake_parse_arguments(A "PROGRAMS;XVFB" "DIR;TIMEOUT" "ENV" ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 900)
  endif()
  set(cmd ${SYSTEM_PYTHON} -m pytest -q -p no:cacheprovider ${A_DIR})
  if(A_XVFB)
    set(cmd xvfb-run -a ${cmd})
  endif()
  set(env
    TOOLS_BIN=${TOOLS_BIN_DIR}
    BUILD_DIR=${CMAKE_BINARY_DIR}
    PYTHONPATH=${CMAKE_SOURCE_DIR}/tests/lib:${PYTHON_BUILD_LIB}
    PYTHONDONTWRITEBYTECODE=1
    ${A_ENV})
  add_test(NAME ${name} COMMAND ${cmd} WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${A_TIMEOUT})
  # Suites of the extension modules run again against the sanitizer build.
  if(A_DIR MATCHES "^python/" AND ASAN_SUITE AND NOT SANITIZE)
    set(asan_env
      TOOLS_BIN=${CMAKE_BINARY_DIR}/asan/bin
      BUILD_DIR=${CMAKE_BINARY_DIR}/asan
      PYTHONPATH=${CMAKE_SOURCE_DIR}/tests/lib:${CMAKE_BINARY_DIR}/asan/python-lib
      PYTHONDONTWRITEBYTECODE=1
      ${MODULE_SANITIZER_ENV}
      ${A_ENV})
    add_test(NAME asan.${name} COMMAND ${cmd} WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
    set_tests_properties(asan.${name} PROPERTIES ENVIRONMENT "${asan_env}"
      FIXTURES_REQUIRED asan TIMEOUT ${A_TIMEOUT})
  endif()
  if(A_PROGRAMS AND ASAN_SUITE AND NOT SANITIZE)
    set(asan_env
      TOOLS_BIN=${CMAKE_BINARY_DIR}/asan/bin
      BUILD_DIR=${CMAKE_BINARY_DIR}/asan
      TOOLS_SANITIZED=1
      ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:exitcode=99
      UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:exitcode=98
      PYTHONPATH=${CMAKE_SOURCE_DIR}/tests/lib
      PYTHONDONTWRITEBYTECODE=1
      ${A_ENV})
    add_test(NAME asan.${name} COMMAND ${cmd} WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
    set_tests_properties(asan.${name} PROPERTIES ENVIRONMENT "${asan_env}"
      FIXTURES_REQUIRED asan TIMEOUT ${A_TIMEOUT})
  endif()
endfunction()

# add_prove_suite(NAME DIR dir [TIMEOUT s])
# Runs prove over DIR with the build tree's Perl library folder first in @INC.
function(add_prove_suite name)
  cmake_parse_arguments(A "" "DIR;TIMEOUT" "" ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 900)
  endif()
  add_test(NAME ${name}
    COMMAND prove -r -I${PERL_BUILD_LIB} ${A_DIR}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${A_TIMEOUT}
    ENVIRONMENT "BUILD_DIR=${CMAKE_BINARY_DIR}")
  if(ASAN_SUITE AND NOT SANITIZE)
    set(asan_lib ${CMAKE_BINARY_DIR}/asan/perl-lib)
    add_test(NAME asan.${name}
      COMMAND prove -r -I${asan_lib} ${A_DIR}
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
    set_tests_properties(asan.${name} PROPERTIES TIMEOUT ${A_TIMEOUT} FIXTURES_REQUIRED asan
      ENVIRONMENT "BUILD_DIR=${CMAKE_BINARY_DIR}/asan;${MODULE_SANITIZER_ENV}")
  endif()
endfunction()
