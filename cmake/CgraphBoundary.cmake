# tools/common/cgraph_boundary.cpp reaches past cgraph's documented
# interface: the scanner's teardown (not declared in any header), the fields
# of the default I/O and memory disciplines.
# A cgraph without them must fail here, with a message, rather than at link
# or run time.
include(CheckCXXSourceCompiles)
include(CMakePushCheckState)

cmake_push_check_state(RESET)
set(CMAKE_REQUIRED_INCLUDES ${CGRAPH_INCLUDE_DIRS})
set(CMAKE_REQUIRED_LIBRARIES ${CGRAPH_LINK_LIBRARIES})
set(CMAKE_REQUIRED_QUIET ON)
check_cxx_source_compiles([=[
#include <cgraph.h>
extern "C" int aaglex_destroy(void);
int main() {
    int (*reset)(void) = aaglex_destroy;
    int (*afread)(void *, char *, int) = AgIoDisc.afread;
    int (*putstr)(void *, const char *) = AgIoDisc.putstr;
    void *(*alloc)(void *, size_t) = AgMemDisc.alloc;
    void *(*resize)(void *, void *, size_t, size_t) = AgMemDisc.resize;
    return reset != nullptr && afread && putstr && alloc && resize ? 0 : 1;
}
]=] GRAPHKIT_CGRAPH_BOUNDARY)
cmake_pop_check_state()

if(NOT GRAPHKIT_CGRAPH_BOUNDARY)
  message(FATAL_ERROR
    "cgraph ${CGRAPH_VERSION} lacks what tools/common/cgraph_boundary.cpp relies on: "
    "the scanner teardown aaglex_destroy (exported by libcgraph, undeclared) "
    "or the fields of AgIoDisc and AgMemDisc.  cgraph 2.42 has them; with another version, "
    "adapt that file (see CMakeFiles/CMakeError.log for the compiler's reason).")
endif()
