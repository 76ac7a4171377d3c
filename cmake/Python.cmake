# Building the extension modules, for every interpreter that
# PythonInterpreters.cmake found (included here).  All builds go into one
# importable folder, ${PYTHON_BUILD_LIB}, where their extension suffixes keep
# them apart: put it on sys.path (PYTHONPATH) to use the modules uninstalled.

include(${CMAKE_CURRENT_LIST_DIR}/PythonInterpreters.cmake)

set(PYTHON_BUILD_LIB ${CMAKE_BINARY_DIR}/python-lib)
set(PYTHON_INSTALL_DIR lib/python3/site-packages CACHE STRING
    "Folder under the install prefix that receives the Python modules")
get_filename_component(PYTHON_COMMON_DIR ${CMAKE_CURRENT_LIST_DIR}/../python/common ABSOLUTE)

# python_module_library(TARGET BUILD id SOURCES src...)
# A shared object with the build's headers and extension suffix.
function(python_module_library target)
  cmake_parse_arguments(A "" "BUILD" "SOURCES" ${ARGN})
  add_library(${target} MODULE ${A_SOURCES})
  project_warnings(${target})
  target_include_directories(${target} SYSTEM PRIVATE ${PYTHON_${A_BUILD}_INCLUDE})
  target_include_directories(${target} PRIVATE ${PYTHON_COMMON_DIR})
  set_target_properties(${target} PROPERTIES PREFIX "" SUFFIX ${PYTHON_${A_BUILD}_SUFFIX})
endfunction()

# add_python_extension(TARGET MODULE name SOURCES src... [SUBDIR dir] [NUMPY]
#                      [INCLUDE_DIRS dir...] [LINK_OPTIONS opt...]
#                      [COMPILE_OPTIONS opt...])
# Builds MODULE for every build into ${PYTHON_BUILD_LIB}/SUBDIR and installs
# the builds of the listed interpreters to the same place under the prefix.
# The first build's target is TARGET, the others' TARGET_<id>.  SUBDIR is a
# package folder ("Vitra") or a build variant folder.  NUMPY: only for the
# builds whose interpreter imports numpy, with numpy's headers.
function(add_python_extension target)
  cmake_parse_arguments(A "NUMPY" "MODULE;SUBDIR"
                        "SOURCES;INCLUDE_DIRS;LINK_OPTIONS;COMPILE_OPTIONS" ${ARGN})
  foreach(id ${PYTHON_BUILDS})
    if(A_NUMPY AND NOT PYTHON_${id}_NUMPY)
      continue()
    endif()
    set(t ${target}${PYTHON_${id}_TAG})
    python_module_library(${t} BUILD ${id} SOURCES ${A_SOURCES})
    target_include_directories(${t} SYSTEM PRIVATE ${A_INCLUDE_DIRS})
    if(A_NUMPY)
      target_include_directories(${t} SYSTEM PRIVATE ${PYTHON_${id}_NUMPY})
    endif()
    target_compile_options(${t} PRIVATE ${A_COMPILE_OPTIONS})
    target_link_options(${t} PRIVATE ${A_LINK_OPTIONS})
    set_target_properties(${t} PROPERTIES
      OUTPUT_NAME ${A_MODULE}
      LIBRARY_OUTPUT_DIRECTORY ${PYTHON_BUILD_LIB}/${A_SUBDIR})
    if(PYTHON_${id}_INSTALL)
      install(TARGETS ${t} LIBRARY DESTINATION ${PYTHON_INSTALL_DIR}/${A_SUBDIR})
    endif()
  endforeach()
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
