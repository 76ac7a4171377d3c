# Helpers every deliverable folder uses to declare its targets and tests.

# Our own code builds warning-free.
function(project_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# add_tool_program(NAME SOURCES src... [LIBS lib...])
# A command-line program: fast floating-point start-up and the output check
# are linked in; its man page tools/NAME/NAME.1 is installed.
function(add_tool_program name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  project_warnings(${name})
  target_link_libraries(${name} PRIVATE tool_runtime tool_output ${A_LIBS})
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CMAKE_SOURCE_DIR}/tools/${name}/${name}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

# add_filter_program(NAME)
# One of the DOT filters, in tools/NAME/: NAME.cpp as the library NAME_lib
# over the input sequencer and the checked output, main.cpp as the program,
# tests/ as its black-box suite.
function(add_filter_program name)
  set(dir ${CMAKE_SOURCE_DIR}/tools/${name})
  add_library(${name}_lib STATIC ${dir}/${name}.cpp)
  project_warnings(${name}_lib)
  target_include_directories(${name}_lib PUBLIC ${dir})
  target_link_libraries(${name}_lib PUBLIC ingraphs tool_output)
  add_tool_program(${name} SOURCES ${dir}/main.cpp LIBS ${name}_lib)
  add_pytest_suite(${name}.tests DIR tools/${name}/tests PROGRAMS)
endfunction()

# add_unit_test(NAME SOURCES src... [LIBS lib...] [ENV VAR=value...])
# A GoogleTest binary; also run against the sanitizer build.
function(add_unit_test name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  project_warnings(${name})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${UNIT_TEST_DIR})
  add_test(NAME unit.${name} COMMAND ${name})
  set(tests unit.${name})
  if(SANITIZER_SUITES)
    add_test(NAME asan.unit.${name} COMMAND ${ASAN_BUILD_DIR}/unit-tests/${name})
    set_tests_properties(asan.unit.${name} PROPERTIES FIXTURES_REQUIRED asan)
    list(APPEND tests asan.unit.${name})
  endif()
  if(A_ENV)
    set_tests_properties(${tests} PROPERTIES ENVIRONMENT "${A_ENV}")
  endif()
endfunction()

# _pytest_env(OUT BUILD [VAR=value...]): the environment of a pytest suite
# run against the build in folder BUILD, with the settings given added.
function(_pytest_env out build)
  set(${out}
    TOOLS_BIN=${build}/bin
    BUILD_DIR=${build}
    PYTHONPATH=${CMAKE_SOURCE_DIR}/tests/lib:${build}/python-lib
    PYTHONDONTWRITEBYTECODE=1
    ${ARGN}
    PARENT_SCOPE)
endfunction()

# add_pytest_suite(NAME DIR dir [PROGRAMS] [XVFB] [TIMEOUT s] [ENV VAR=value...])
# Runs pytest with the system interpreter over DIR.  PROGRAMS marks a
# black-box suite of the command-line programs.  XVFB runs the suite under a
# virtual display.
function(add_pytest_suite name)
  cmake_parse_arguments(A "PROGRAMS;XVFB" "DIR;TIMEOUT" "ENV" ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 900)
  endif()
  set(cmd ${SYSTEM_PYTHON} -m pytest -q -p no:cacheprovider ${A_DIR})
  if(A_XVFB)
    set(cmd xvfb-run -a ${cmd})
  endif()
  add_test(NAME ${name} COMMAND ${cmd} WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
  _pytest_env(env ${CMAKE_BINARY_DIR} ${A_ENV})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${A_TIMEOUT})
  # The suites of the programs and of the modules (under python/) run again
  # against the sanitizer build.
  if(SANITIZER_SUITES AND (A_PROGRAMS OR A_DIR MATCHES "^python/"))
    if(A_PROGRAMS)
      set(sanitizer_env ${PROGRAM_SANITIZER_ENV})
    else()
      set(sanitizer_env ${MODULE_SANITIZER_ENV})
    endif()
    add_test(NAME asan.${name} COMMAND ${cmd} WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
    _pytest_env(env ${ASAN_BUILD_DIR} ${sanitizer_env} ${A_ENV})
    set_tests_properties(asan.${name} PROPERTIES FIXTURES_REQUIRED asan TIMEOUT ${A_TIMEOUT}
      ENVIRONMENT "${env}")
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
  if(SANITIZER_SUITES)
    set(asan_lib ${ASAN_BUILD_DIR}/perl-lib)
    add_test(NAME asan.${name}
      COMMAND prove -r -I${asan_lib} ${A_DIR}
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
    set_tests_properties(asan.${name} PROPERTIES TIMEOUT ${A_TIMEOUT} FIXTURES_REQUIRED asan
      ENVIRONMENT "BUILD_DIR=${ASAN_BUILD_DIR};${MODULE_SANITIZER_ENV}")
  endif()
endfunction()
