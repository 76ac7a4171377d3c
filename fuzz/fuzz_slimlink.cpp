// slimlink over the fuzzer's bytes: every graph reduced and written, quiet
// and verbose (-v).  The reduction only removes edges.
#include "fuzz_support.h"
#include "slimlink.h"

#include <cstdlib>
#include <initializer_list>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::setup();
    for (bool verbose : {false, true}) {
        slimlink_run run;
        run.verbose = verbose;
        fuzz::each_graph(data, size, [&run](Agraph_t *g) {
            int edges = agnedges(g);
            int nodes = agnnodes(g);
            slimlink_graph(&run, g, fuzz::sink());
            if (agnedges(g) > edges || agnnodes(g) != nodes)
                std::abort();
            return true;
        });
    }
    return 0;
}
