// passgraph's work on one graph: read it and write it back.
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (Agraph_t *g = fuzz::read_graph(data, size)) {
        agwrite(g, fuzz::sink());
        agclose(g);
    }
    return 0;
}
