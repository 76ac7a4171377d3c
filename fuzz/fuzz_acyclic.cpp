// acyclic over the fuzzer's bytes: the first graph, as the program reads
// one, made acyclic and written (and, as with -n, not written).  A second
// pass over the result must find no cycle left.
#include "acyclic.h"
#include "fuzz_support.h"

#include <cstdlib>
#include <initializer_list>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::setup();
    for (bool write_output : {true, false}) {
        fuzz::each_graph(data, size, [write_output](Agraph_t *g) {
            if (!agisdirected(g))
                return false;
            acyclic_state st;
            if (acyclic_graph(&st, g) < 0)
                return false;
            if (write_output)
                agwrite(g, fuzz::sink());
            acyclic_state again;
            if (acyclic_graph(&again, g) != 0)
                std::abort();
            return false;
        });
    }
    return 0;
}
