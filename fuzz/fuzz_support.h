// Shared pieces of the fuzz targets: DOT text from the fuzzer's bytes into
// one graph through cgraph's in-memory reader, and a sink for the output.
#pragma once

#include <cgraph.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace fuzz {

// cgraph's messages would flood the fuzzer's output; the fuzzers look for
// crashes, not for what cgraph has to say about the input.
inline int quiet(char *) { return 0; }

// Parses data as DOT (NUL-terminated copy); nullptr when it does not parse.
inline Agraph_t *read_graph(const uint8_t *data, size_t size) {
    static bool init = [] {
        agseterrf(quiet);
        return true;
    }();
    (void)init;
    std::string text(reinterpret_cast<const char *>(data), size);
    Agraph_t *g = agmemread(text.c_str());
    agreseterrors();
    return g;
}

// Everything the programs would write goes here.
inline FILE *sink() {
    static FILE *f = std::fopen("/dev/null", "w");
    return f;
}

}  // namespace fuzz
