# Building XS modules against the system perl's own headers and flags.
#
# The build tree holds one Perl library folder, ${PERL_BUILD_LIB}: each
# module's .pm files are copied into it and its shared object goes where
# the loader looks, auto/<Package path>/<Last>.so.  `perl -I${PERL_BUILD_LIB}`
# therefore uses the build tree as it is.

find_program(PERL_EXECUTABLE perl REQUIRED)
execute_process(
  COMMAND ${PERL_EXECUTABLE} -MConfig -e
    "print join(qq{\\n}, @Config{qw(archlibexp privlibexp ccflags optimize cccdlflags version)})"
  OUTPUT_VARIABLE _perl_config OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" _perl_config "${_perl_config}")
list(GET _perl_config 0 PERL_ARCHLIB)
list(GET _perl_config 1 PERL_PRIVLIB)
list(GET _perl_config 2 _perl_ccflags)
list(GET _perl_config 3 _perl_optimize)
list(GET _perl_config 4 _perl_cccdlflags)
list(GET _perl_config 5 PERL_VERSION_STRING)
separate_arguments(PERL_COMPILE_FLAGS UNIX_COMMAND "${_perl_ccflags} ${_perl_optimize} ${_perl_cccdlflags}")
set(PERL_CORE_DIR ${PERL_ARCHLIB}/CORE)
set(PERL_BUILD_LIB ${CMAKE_BINARY_DIR}/perl-lib)
set(PERL_INSTALL_DIR lib/perl5 CACHE STRING "Perl library folder under the install prefix")
find_program(XSUBPP_EXECUTABLE xsubpp REQUIRED)

# add_perl_xs_module(TARGET PACKAGE pkg VERSION v SOURCES src... [PM_DIR dir])
# SOURCES may hold .xs files (run through xsubpp, compiled as C++) and C++
# files.  PM_DIR (default: lib) holds the Perl-level half, laid out as in a
# Perl library folder.
function(add_perl_xs_module target)
  cmake_parse_arguments(A "" "PACKAGE;VERSION;PM_DIR" "SOURCES" ${ARGN})
  if(NOT A_PM_DIR)
    set(A_PM_DIR lib)
  endif()
  string(REPLACE "::" "/" pkg_path "${A_PACKAGE}")
  string(REGEX REPLACE ".*::" "" last "${A_PACKAGE}")

  set(sources)
  foreach(src ${A_SOURCES})
    if(src MATCHES "\\.xs$")
      get_filename_component(base ${src} NAME_WE)
      set(out ${CMAKE_CURRENT_BINARY_DIR}/${base}.xs.cpp)
      # Run beside the sources, so that a module's own `typemap` file there
      # is used after the standard one.
      set(typemap_dep)
      if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/typemap)
        set(typemap_dep ${CMAKE_CURRENT_SOURCE_DIR}/typemap)
      endif()
      add_custom_command(OUTPUT ${out}
        COMMAND ${XSUBPP_EXECUTABLE} -typemap ${PERL_PRIVLIB}/ExtUtils/typemap
                -csuffix .cpp -output ${out} ${CMAKE_CURRENT_SOURCE_DIR}/${src}
        WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
        DEPENDS ${src} ${typemap_dep} VERBATIM)
      list(APPEND sources ${out})
    else()
      list(APPEND sources ${src})
    endif()
  endforeach()

  add_library(${target} MODULE ${sources})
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

  install(TARGETS ${target} LIBRARY DESTINATION ${PERL_INSTALL_DIR}/auto/${pkg_path})
  install(DIRECTORY ${A_PM_DIR}/ DESTINATION ${PERL_INSTALL_DIR} FILES_MATCHING PATTERN "*.pm")
endfunction()
