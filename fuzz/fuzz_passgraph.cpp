// passgraph over the fuzzer's bytes: every graph read and written back
// (-p is the same read without the write).  What it writes must read back as
// the same number of graphs: its output is the next program's input.
#include "fuzz_support.h"
#include "passgraph.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::setup();
    char *text = nullptr;
    size_t text_size = 0;
    FILE *out = open_memstream(&text, &text_size);
    if (!out)
        return 0;
    fuzz::with_input(data, size, [out](ingraphs_seq *seq) { passgraph_run(seq, false, out); });
    std::fclose(out);

    int written = 0;
    fuzz::each_graph(data, size, [&written](Agraph_t *) { return ++written, true; });
    int read_back = 0;
    fuzz::each_graph(reinterpret_cast<const uint8_t *>(text), text_size,
                     [&read_back](Agraph_t *) { return ++read_back, true; });
    std::free(text);
    if (read_back != written)
        std::abort();
    return 0;
}
