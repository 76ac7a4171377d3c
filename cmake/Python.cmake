# Building the extension modules for one or more CPython interpreters.
#
# PYTHON_INTERPRETERS lists the interpreters the modules are built and
# installed for.  With PYTHON_FIND_INTERPRETERS, every other CPython 3.7 or
# later found on this machine gets them too, in the build tree only, for the
# tests.  One build serves every interpreter of one extension suffix (one
# ABI), made with the headers of the first of them.  All builds go into one
# importable folder, ${PYTHON_BUILD_LIB}, where their suffixes keep them
# apart: put it on sys.path (PYTHONPATH) to use the modules uninstalled.

if(NOT DEFINED SYSTEM_PYTHON)
  set(SYSTEM_PYTHON /usr/bin/python3)
endif()
set(PYTHON_INTERPRETERS ${SYSTEM_PYTHON} CACHE STRING
    "CPython interpreters (3.7 or later) the Python modules are built and installed for")
option(PYTHON_FIND_INTERPRETERS
       "Also build and test the Python modules for every other CPython 3.7 or later found here" ON)
option(PYTHON_MODULE_TESTS "Also build the Python modules' test helpers and register their suites" ON)
set(PYTHON_BUILD_LIB ${CMAKE_BINARY_DIR}/python-lib)
set(PYTHON_INSTALL_DIR lib/python3/site-packages CACHE STRING
    "Folder under the install prefix that receives the Python modules")
get_filename_component(PYTHON_COMMON_DIR ${CMAKE_CURRENT_LIST_DIR}/../python/common ABSOLUTE)
set(_python_info_script ${PYTHON_COMMON_DIR}/interpreter_info.py)

# Interpreters other than the listed ones: python3.N on PATH and in /usr/bin,
# and the trees of the per-user version managers.
function(_python_candidates out)
  set(found)
  foreach(minor RANGE 7 30)
    find_program(_candidate NAMES python3.${minor} NO_CACHE)
    if(_candidate)
      list(APPEND found ${_candidate})
    endif()
    unset(_candidate)
  endforeach()
  set(pyenv_root $ENV{PYENV_ROOT})
  if(NOT pyenv_root)
    set(pyenv_root $ENV{HOME}/.pyenv)
  endif()
  file(GLOB trees LIST_DIRECTORIES true
       ${pyenv_root}/versions/*
       $ENV{HOME}/.asdf/installs/python/*
       $ENV{HOME}/.local/share/uv/python/*)
  foreach(tree ${trees})
    if(EXISTS ${tree}/bin/python3)
      list(APPEND found ${tree}/bin/python3)
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Asks one interpreter about itself; sets <prefix>_OK and the fields the
# info script prints, or <prefix>_WHY when it cannot be built for.
function(_python_query exe prefix)
  execute_process(COMMAND ${exe} ${_python_info_script}
    OUTPUT_VARIABLE out RESULT_VARIABLE rc ERROR_QUIET TIMEOUT 60)
  list(LENGTH out n)
  if(NOT rc EQUAL 0 OR NOT n EQUAL 8)
    set(${prefix}_WHY "does not run" PARENT_SCOPE)
    return()
  endif()
  list(GET out 0 impl)
  list(GET out 1 version)
  if(NOT impl STREQUAL "cpython")
    set(${prefix}_WHY "${impl} ${version}: not CPython" PARENT_SCOPE)
    return()
  endif()
  if(version VERSION_LESS 3.7)
    set(${prefix}_WHY "${version}: older than 3.7" PARENT_SCOPE)
    return()
  endif()
  list(GET out 3 include)
  if(NOT EXISTS ${include}/Python.h)
    set(${prefix}_WHY "${version}: no Python.h in ${include}" PARENT_SCOPE)
    return()
  endif()
  set(i 1)
  foreach(field VERSION SUFFIX INCLUDE NUMPY TKINTER PIP REALPATH)
    list(GET out ${i} value)
    set(${prefix}_${field} "${value}" PARENT_SCOPE)
    math(EXPR i "${i} + 1")
  endforeach()
  set(${prefix}_OK TRUE PARENT_SCOPE)
endfunction()

# PYTHON_TESTED: one entry per interpreter, as indices into the PYTHON_T<i>_*
# fields (EXECUTABLE, VERSION, NUMPY, TKINTER, PIP, BUILD).  PYTHON_BUILDS:
# one id per extension suffix, with PYTHON_<id>_* fields (SUFFIX, INCLUDE,
# NUMPY, EXECUTABLE, VERSION, INSTALL, TAG).  PYTHON_SYSTEM_BUILD: the build
# SYSTEM_PYTHON runs, which the in-process suites, the sanitizer builds and
# the test helpers use.
#
# The candidates come in three groups: the listed interpreters (built and
# installed; one that cannot be built for stops the configure step), the
# system interpreter when the tests are wanted (built, not installed unless
# listed), and the ones found (built when usable, else passed over).
set(PYTHON_TESTED)
set(PYTHON_BUILDS)
set(_python_seen)
set(_python_skipped)
set(_python_group_listed ${PYTHON_INTERPRETERS})
set(_python_group_system)
if(PYTHON_MODULE_TESTS)
  set(_python_group_system ${SYSTEM_PYTHON})
endif()
set(_python_group_found)
if(PYTHON_FIND_INTERPRETERS AND NOT SANITIZE)
  _python_candidates(_python_group_found)
endif()
foreach(group listed system found)
  foreach(exe ${_python_group_${group}})
    _python_query(${exe} _q)
    if(NOT _q_OK)
      if(NOT group STREQUAL "found")
        message(FATAL_ERROR "Python: cannot build for ${exe} (${_q_WHY})")
      endif()
      if(NOT _q_WHY STREQUAL "does not run")
        list(APPEND _python_skipped "${exe} (${_q_WHY})")
      endif()
      unset(_q_WHY)
      continue()
    endif()
    unset(_q_OK)
    string(REGEX REPLACE "^\\.cpython-([^-]*)-.*" "py\\1" id "${_q_SUFFIX}")
    if(_q_REALPATH IN_LIST _python_seen)
      if(exe STREQUAL SYSTEM_PYTHON)
        set(PYTHON_SYSTEM_BUILD ${id})
      endif()
      continue()
    endif()
    list(APPEND _python_seen ${_q_REALPATH})
    # A found interpreter is known by its real path, not by a launcher (a
    # version manager's shim) that may pick another one later.
    if(group STREQUAL "found")
      set(exe ${_q_REALPATH})
    endif()
    if(NOT id IN_LIST PYTHON_BUILDS)
      set(tag "")
      if(PYTHON_BUILDS)
        set(tag _${id})
      endif()
      list(APPEND PYTHON_BUILDS ${id})
      set(PYTHON_${id}_SUFFIX ${_q_SUFFIX})
      set(PYTHON_${id}_INCLUDE ${_q_INCLUDE})
      set(PYTHON_${id}_NUMPY "${_q_NUMPY}")
      set(PYTHON_${id}_EXECUTABLE ${exe})
      set(PYTHON_${id}_VERSION ${_q_VERSION})
      set(PYTHON_${id}_INSTALL FALSE)
      set(PYTHON_${id}_TAG "${tag}")
    endif()
    if(group STREQUAL "listed")
      set(PYTHON_${id}_INSTALL TRUE)
    endif()
    if(exe STREQUAL SYSTEM_PYTHON)
      set(PYTHON_SYSTEM_BUILD ${id})
    endif()
    list(LENGTH PYTHON_TESTED t)
    list(APPEND PYTHON_TESTED ${t})
    set(PYTHON_T${t}_EXECUTABLE ${exe})
    set(PYTHON_T${t}_FOUND FALSE)
    if(group STREQUAL "found")
      set(PYTHON_T${t}_FOUND TRUE)
    endif()
    foreach(field VERSION NUMPY TKINTER PIP)
      set(PYTHON_T${t}_${field} "${_q_${field}}")
    endforeach()
    set(PYTHON_T${t}_BUILD ${id})
  endforeach()
endforeach()
if(NOT PYTHON_SYSTEM_BUILD)
  list(GET PYTHON_BUILDS 0 PYTHON_SYSTEM_BUILD)
endif()

# What was found, one line each: the interpreters, the builds shared, the
# modules left out, the interpreters passed over.
set(_line)
set(_others)
foreach(t ${PYTHON_TESTED})
  if(PYTHON_T${t}_FOUND)
    list(APPEND _others "${PYTHON_T${t}_VERSION} (${PYTHON_T${t}_EXECUTABLE})")
  else()
    list(APPEND _line "${PYTHON_T${t}_VERSION} (${PYTHON_T${t}_EXECUTABLE})")
  endif()
endforeach()
list(SORT _others COMPARE NATURAL)
list(APPEND _line ${_others})
list(JOIN _line ", " _line)
if(NOT _others AND PYTHON_FIND_INTERPRETERS AND NOT SANITIZE)
  string(APPEND _line "; no other CPython 3.7 or later found here, so the modules are built and tested for the above alone")
endif()
message(STATUS "Python interpreters: ${_line}")
foreach(t ${PYTHON_TESTED})
  set(id ${PYTHON_T${t}_BUILD})
  if(NOT PYTHON_T${t}_EXECUTABLE STREQUAL PYTHON_${id}_EXECUTABLE)
    message(STATUS "Python ${PYTHON_T${t}_VERSION} (${PYTHON_T${t}_EXECUTABLE}) shares the "
                   "${PYTHON_${id}_SUFFIX} build of ${PYTHON_${id}_VERSION} and is tested with it")
  endif()
endforeach()
set(_no_numpy)
foreach(id ${PYTHON_BUILDS})
  if(NOT PYTHON_${id}_NUMPY)
    list(APPEND _no_numpy ${PYTHON_${id}_VERSION})
  endif()
endforeach()
if(_no_numpy)
  list(SORT _no_numpy COMPARE NATURAL)
  list(JOIN _no_numpy ", " _no_numpy)
  message(STATUS "Python: _recordsum_checks and _accum_checks not built for ${_no_numpy} (numpy does not import there)")
endif()
if(_python_skipped)
  list(JOIN _python_skipped ", " _python_skipped)
  message(STATUS "Python: passed over ${_python_skipped}")
endif()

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
