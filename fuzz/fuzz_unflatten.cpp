// unflatten over the fuzzer's bytes: every graph unflattened and written,
// for a few settings of -l, -f and -c.  The nodes stay as they were, and
// no edge is lost (chains add edges).
#include "fuzz_support.h"
#include "unflatten.h"
#include "cgraph_util.h"

#include <cstdlib>

namespace {

constexpr unflatten_options option_sets[] = {
    {0, 0, 0},  // nothing asked for: the graph passes through
    {2, 0, 0},  // -l 2
    {3, 0, 1},  // -l 3 -f
    {0, 1, 0},  // -c 1
    {4, 3, 1},  // -l 4 -f -c 3
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::setup();
    // As the program does before reading: see unflatten_main.
    static bool declared = [] {
        agattr(nullptr, AGEDGE, mutable_str("minlen"), mutable_str(""));
        agattr(nullptr, AGEDGE, mutable_str("style"), mutable_str(""));
        return true;
    }();
    (void)declared;
    for (const unflatten_options &opts : option_sets) {
        fuzz::each_graph(data, size, [&opts](Agraph_t *g) {
            int nodes = agnnodes(g);
            int edges = agnedges(g);
            unflatten_write(g, &opts, fuzz::sink());
            if (agnnodes(g) != nodes || agnedges(g) < edges)
                std::abort();
            return true;
        });
    }
    return 0;
}
