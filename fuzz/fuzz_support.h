// Shared pieces of the fuzz targets: the fuzzer's bytes read as the programs
// read their input (the sequencer over a stream, with the programs' own
// checked reader), and a sink for everything they write.
#pragma once

#include "cgraph_boundary.h"
#include "ingraphs.h"

#include <cgraph.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace fuzz {

// cgraph's messages would flood the fuzzer's output; the fuzzers look for
// crashes, not for what cgraph has to say about the input.
inline int quiet(char *) { return 0; }

// Everything the programs would write goes here.
inline FILE *sink() {
    static FILE *f = std::fopen("/dev/null", "w");
    return f;
}

// Once per process, what a program's main sets up before its first graph:
// cgraph's writer for long strings and the checked reader (installed with a
// sequencer set up over no input).
inline void setup() {
    static bool done = [] {
        agseterrf(quiet);
        cgraph_split_long_strings();
        ingraphs_seq unused;
        ingraphs_new_reader(&unused, nullptr, read_input);
        return true;
    }();
    (void)done;
}

// Calls fn(seq) with a sequencer over the input, as a program's main sets
// one up over its standard input.
template <class F>
void with_input(const uint8_t *data, size_t size, F fn) {
    if (size == 0)
        return;
    FILE *in = fmemopen(const_cast<uint8_t *>(data), size, "r");
    if (!in)
        return;
    ingdisc disc{open_input, read_input, close_input, in};
    ingraphs_seq seq;
    if (ingraphs_new(&seq, nullptr, &disc))
        fn(&seq);
    std::fclose(in);
    agreseterrors();
}

// Calls fn(graph) for each graph of the input, in order, and releases each
// graph after it; fn returns false to stop early, as a program stops at a
// failed graph.
template <class F>
void each_graph(const uint8_t *data, size_t size, F fn) {
    with_input(data, size, [&fn](ingraphs_seq *seq) {
        while (Agraph_t *g = ingraphs_next(seq)) {
            bool more = fn(g);
            agclose(g);
            if (!more)
                break;
        }
    });
}

}  // namespace fuzz
