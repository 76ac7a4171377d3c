# Building XS modules against the system perl's own headers and flags.
#
# The build tree holds one Perl library folder, ${PERL_BUILD_LIB}: each
# module's .pm files are copied into it and its shared object goes where
# the loader looks, auto/<Package path>/<Last>.so.  `perl -I${PERL_BUILD_LIB}`
# therefore uses the build tree as it is.

find_program(PERL_EXECUTABLE perl REQUIRED)
execute_process(
  COMMAND ${PERL_EXECUTABLE} -MConfig -e
    "print join(qq{\\n}, @Config{qw(archlibexp ccflags optimize cccdlflags)})"
  OUTPUT_VARIABLE _perl_config OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" _perl_config "${_perl_config}")
list(GET _perl_config 0 PERL_ARCHLIB)
list(GET _perl_config 1 _perl_ccflags)
list(GET _perl_config 2 _perl_optimize)
list(GET _perl_config 3 _perl_cccdlflags)
separate_arguments(PERL_COMPILE_FLAGS UNIX_COMMAND "${_perl_ccflags} ${_perl_optimize} ${_perl_cccdlflags}")
set(PERL_CORE_DIR ${PERL_ARCHLIB}/CORE)
set(PERL_BUILD_LIB ${CMAKE_BINARY_DIR}/perl-lib)
set(PERL_INSTALL_DIR lib/perl5 CACHE STRING "Perl library folder under the install prefix")
find_program(POD2MAN_EXECUTABLE pod2man REQUIRED)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/man/man3)

# add_perl_xs_module(TARGET PACKAGE pkg VERSION v SOURCES src... [PM_DIR dir])
# SOURCES are the hand-written C++ XSUBs.  PM_DIR (default: lib) holds the
# Perl-level half, laid out as in a Perl library folder; the package's own
# .pm file there carries its POD, installed as the man page pkg.3pm.
function(add_perl_xs_module target)
  cmake_parse_arguments(A "" "PACKAGE;VERSION;PM_DIR" "SOURCES" ${ARGN})
  if(NOT A_PM_DIR)
    set(A_PM_DIR lib)
  endif()
  string(REPLACE "::" "/" pkg_path "${A_PACKAGE}")
  string(REGEX REPLACE ".*::" "" last "${A_PACKAGE}")

  add_library(${target} MODULE ${A_SOURCES})
  project_warnings(${target})
  target_include_directories(${target} SYSTEM PRIVATE ${PERL_CORE_DIR})
  target_compile_options(${target} PRIVATE ${PERL_COMPILE_FLAGS})
  target_compile_definitions(${target} PRIVATE
    VERSION="${A_VERSION}" XS_VERSION="${A_VERSION}")
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME ${last} SUFFIX .so
    LIBRARY_OUTPUT_DIRECTORY ${PERL_BUILD_LIB}/auto/${pkg_path})

  file(GLOB_RECURSE pms RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/${A_PM_DIR}
       CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${A_PM_DIR}/*.pm)
  foreach(pm ${pms})
    configure_file(${A_PM_DIR}/${pm} ${PERL_BUILD_LIB}/${pm} COPYONLY)
  endforeach()

  set(pod ${CMAKE_CURRENT_SOURCE_DIR}/${A_PM_DIR}/${pkg_path}.pm)
  # make cannot name a file with colons: the page takes its name on install.
  string(REPLACE "::" "-" man_file "${A_PACKAGE}")
  set(man ${CMAKE_BINARY_DIR}/man/man3/${man_file}.3pm)
  add_custom_command(OUTPUT ${man}
    COMMAND ${POD2MAN_EXECUTABLE} --section=3pm --name=${A_PACKAGE}
            --center=graphkit --release=${A_VERSION} ${pod} ${man}
    DEPENDS ${pod} VERBATIM)
  add_custom_target(${target}_man ALL DEPENDS ${man})
  install(FILES ${man} DESTINATION ${CMAKE_INSTALL_MANDIR}/man3 RENAME ${A_PACKAGE}.3pm)

  install(TARGETS ${target} LIBRARY DESTINATION ${PERL_INSTALL_DIR}/auto/${pkg_path})
  install(DIRECTORY ${A_PM_DIR}/ DESTINATION ${PERL_INSTALL_DIR} FILES_MATCHING PATTERN "*.pm")
endfunction()

# The Perl distribution's own build (perl/Makefile.PL), as a Perl user runs
# it, from a copy of perl/: make, make test, make install with INSTALL_BASE,
# PREFIX and DESTDIR, the installed modules' loading and tests.
if(NOT SANITIZE)
  add_test(NAME perl.dist COMMAND prove ${CMAKE_SOURCE_DIR}/perl/xt/dist.t
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
  set_tests_properties(perl.dist PROPERTIES TIMEOUT 900)
endif()
