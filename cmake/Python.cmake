# Building extension modules for the system python3.
#
# The build tree holds one importable folder, ${PYTHON_BUILD_LIB}; put it on
# sys.path (PYTHONPATH) to use the modules without installing them.

set(Python3_EXECUTABLE ${SYSTEM_PYTHON})
find_package(Python3 REQUIRED COMPONENTS Interpreter Development.Module)
set(PYTHON_BUILD_LIB ${CMAKE_BINARY_DIR}/python-lib)
set(PYTHON_INSTALL_DIR lib/python3/site-packages CACHE STRING
    "Folder under the install prefix that receives the Python modules")

execute_process(
  COMMAND ${Python3_EXECUTABLE} -c "import numpy; print(numpy.get_include())"
  OUTPUT_VARIABLE NUMPY_INCLUDE_DIR OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE _numpy_rc ERROR_QUIET)
if(NOT _numpy_rc EQUAL 0)
  message(FATAL_ERROR "numpy is not importable by ${Python3_EXECUTABLE}; run 'make deps' first")
endif()

# add_python_extension(TARGET MODULE name SOURCES src... [SUBDIR dir]
#                      [LIBS lib...] [COMPILE_OPTIONS opt...])
# Builds MODULE with the interpreter's extension suffix into
# ${PYTHON_BUILD_LIB}/SUBDIR and installs it to the same place under the
# prefix.  SUBDIR is a package folder ("Vitra") or a build variant folder.
function(add_python_extension target)
  cmake_parse_arguments(A "" "MODULE;SUBDIR" "SOURCES;LIBS;COMPILE_OPTIONS" ${ARGN})
  Python3_add_library(${target} MODULE WITH_SOABI ${A_SOURCES})
  project_warnings(${target})
  target_compile_options(${target} PRIVATE ${A_COMPILE_OPTIONS})
  target_link_libraries(${target} PRIVATE ${A_LIBS})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${A_MODULE}
    LIBRARY_OUTPUT_DIRECTORY ${PYTHON_BUILD_LIB}/${A_SUBDIR})
  install(TARGETS ${target} LIBRARY DESTINATION ${PYTHON_INSTALL_DIR}/${A_SUBDIR})
endfunction()

# add_python_sources(SUBDIR dir FILES file...)
# Copies plain .py files into the importable build folder and installs them.
function(add_python_sources)
  cmake_parse_arguments(A "" "SUBDIR" "FILES" ${ARGN})
  foreach(f ${A_FILES})
    get_filename_component(name ${f} NAME)
    configure_file(${f} ${PYTHON_BUILD_LIB}/${A_SUBDIR}/${name} COPYONLY)
    install(FILES ${f} DESTINATION ${PYTHON_INSTALL_DIR}/${A_SUBDIR})
  endforeach()
endfunction()
