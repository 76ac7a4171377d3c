# tools/common/cgraph_boundary.cpp reaches past cgraph's documented
# interface: the scanner's teardown (not declared in any header), the fields
# of the default I/O and memory disciplines, and (in cgraph_boundary.h) the
# shape of a root graph's node and out-edge dictionaries.
# A cgraph without them must fail here, with a message, rather than at link
# or run time.
include(CheckCXXSourceCompiles)
include(CheckCXXSourceRuns)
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
# The walks read the trees of Dttree dictionaries, linked through the
# seq_link fields.
check_cxx_source_runs([=[
#include <cgraph.h>
#include <cstddef>
int main() {
    Agraph_t *g = agopen(const_cast<char *>("g"), Agdirected, nullptr);
    Agnode_t *n = agnode(g, const_cast<char *>("n"), 1);
    agedge(g, n, n, nullptr, 1);
    const bool fits = g->n_seq->meth == Dttree && g->e_seq->meth == Dttree &&
                      g->n_seq->disc->link == int{offsetof(Agsubnode_t, seq_link)} &&
                      g->e_seq->disc->link == int{offsetof(Agedge_t, seq_link)};
    agclose(g);
    return fits ? 0 : 1;
}
]=] GRAPHKIT_CGRAPH_TREES)
cmake_pop_check_state()

if(NOT GRAPHKIT_CGRAPH_BOUNDARY OR NOT GRAPHKIT_CGRAPH_TREES)
  message(FATAL_ERROR
    "cgraph ${CGRAPH_VERSION} lacks what tools/common/cgraph_boundary.{h,cpp} rely on: "
    "the scanner teardown aaglex_destroy (exported by libcgraph, undeclared), "
    "the fields of AgIoDisc and AgMemDisc, or root graphs keeping nodes and edges in Dttree "
    "dictionaries linked through seq_link.  cgraph 2.42 has them; with another version, "
    "adapt that file (see CMakeFiles/CMakeError.log for the compiler's reason).")
endif()
