// The programs' checked reader hands cgraph's scanner exactly the pieces
// cgraph's own reader would: each input is read both ways and every graph
// read is written out, and the two must agree byte for byte.
#include "cgraph_boundary.h"
#include "ingraphs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// cgraph's own line reader, taken before any sequencer replaces it.
const auto cgraph_reader = AgIoDisc.afread;

int quiet(char *) { return 0; }

std::string written(Agraph_t *g) {
    char *buf = nullptr;
    size_t len = 0;
    FILE *out = open_memstream(&buf, &len);
    agwrite(g, out);
    std::fclose(out);
    std::string text(buf, len);
    std::free(buf);
    return text;
}

// Every graph of text, read with next(sequencer or stream), written out.
template <class Next>
std::string graphs_read(const std::string &text, Next next) {
    std::string copy = text;
    FILE *f = fmemopen(copy.data(), copy.size(), "r");
    ingdisc disc{open_input, read_input, close_input, f};
    ingraphs_seq seq;
    ingraphs_new(&seq, nullptr, &disc);
    std::string out;
    while (Agraph_t *g = next(&seq, f)) {
        out += written(g);
        agclose(g);
    }
    std::fclose(f);
    return out;
}

std::string read_by_cgraph(const std::string &text) {
    Agiodisc_t io = {cgraph_reader, AgIoDisc.putstr, AgIoDisc.flush};
    Agdisc_t disc = {&AgMemDisc, &AgIdDisc, &io};
    cgraph_reset_scanner();
    return graphs_read(text, [&disc](ingraphs_seq *, FILE *f) { return agread(f, &disc); });
}

// Through the checked reader alone: what the programs do with a graph
// that holds a NUL byte is theirs, the pieces must be cgraph's.
std::string read_by_checked_reader(const std::string &text) {
    ingraphs_seq installed;
    ingraphs_new_reader(&installed, nullptr, read_input);  // installs the checked reader
    cgraph_reset_scanner();
    return graphs_read(text, [](ingraphs_seq *, FILE *f) { return agread(f, nullptr); });
}

std::string long_line(size_t len, const std::string &tail) {
    return "digraph L { a [label=\"" + std::string(len, 'x') + "\"]; " + tail + " }\n";
}

TEST(CheckedReader, HandsTheScannerWhatCgraphsOwnReaderWould) {
    agseterrf(quiet);
    const std::string nul(1, '\0');
    const std::string cases[] = {
        "digraph a { x -> y }\ndigraph b { y -> z }\n",
        "digraph a { x -> y }",  // no final newline
        "digraph a {\r\n x -> y\r\n}\r\n",
        long_line(5000, "b -> c"),                                    // within one scanner buffer
        long_line(9000, "b -> c"),                                    // across two
        long_line(15000, "b -> c; d"),                                // across several
        long_line(9000, "b" + nul + "c -> d") + "digraph M { e }\n",  // NUL past the first piece
        long_line(100, nul + "b") + "digraph M { e }\n",              // NUL in the first piece
        "digraph a { x }\n" + nul + "digraph b { y }\n",              // a line that starts with NUL
        "digraph a { x }" + nul + " digraph b { y }\n",
        "digraph a {\n" + std::string(8191, ' ') + "x -> y\n}\n",  // pieces of awkward lengths
        "digraph a {\n" + std::string(16383, ' ') + nul + "\n}\n",
    };
    for (const std::string &text : cases) {
        std::string ours = read_by_checked_reader(text);
        EXPECT_EQ(ours, read_by_cgraph(text)) << "input of " << text.size() << " bytes";
    }
}

}  // namespace
