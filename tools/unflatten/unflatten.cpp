// unflatten: one pass over each graph's edges counts every node's degree
// (as far as two), then one pass over its nodes in order.  The edges between
// a node of degree two or more and its leaves get staggered "minlen" values
// (1..l); nodes without edges are chained by invisible edges, l to a chain.
// Cost: O(V + E) time per graph; one byte a node besides the graph.
#include "unflatten.h"

#include "cgraph_util.h"
#include "mapped_array.h"
#include "output.h"
#include "startup.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace {

const char usage_text[] =
    "Usage: %s [-f?] [-l l] [-c l] [-o outfile] <files>\n"
    "  -o <file> - put output in <file>\n"
    "  -f        - adjust immediate fanout chains\n"
    "  -l <len>  - stagger length of leaf edges between [1,l]\n"
    "  -c <len>  - put disconnected nodes in chains of length l\n"
    "  -?        - print usage\n";

const program_traits traits = {"unflatten", name_form::as_started, usage_text, false, 255, unknown_option::fatal};

// One more than the largest node sequence number of g.
size_t node_slots(Agraph_t *g) {
    Agnode_t *last = aglstnode(g);
    return (last ? AGSEQ(last) : 0) + 1;
}

// A node's entry: in-edges (loops included) in the low bits, out-edges to
// other nodes from out_unit up, each counted only as far as two.
constexpr unsigned char in_mask = 3, out_unit = 4, out_mask = 12;

void count_up(unsigned char &entry, unsigned char unit, unsigned char mask) {
    if ((entry & mask) != 2 * unit)
        entry += unit;
}

// The table is kept out of the heap (mapped_array): the order in which the
// later graphs' subgraphs are written depends on what the heap holds.
struct degrees {
    mapped_array<unsigned char> table;

    explicit degrees(Agraph_t *g) : table(node_slots(g)) {
        for (Agnode_t *n = agfstnode(g); n; n = agnxtnode(g, n))
            for (Agedge_t *e = agfstout(g, n); e; e = agnxtout(g, e)) {
                Agnode_t *h = aghead(e);
                count_up(table[AGSEQ(h)], 1, in_mask);
                if (h != n)
                    count_up(table[AGSEQ(n)], out_unit, out_mask);
            }
    }
    int in(Agnode_t *n) const { return table[AGSEQ(n)] & in_mask; }
    int out(Agnode_t *n) const { return table[AGSEQ(n)] / out_unit; }
    // Loop-free degree as far as two: in-edges plus out-edges to other nodes.
    int degree(Agnode_t *n) const { return std::min(in(n) + out(n), 2); }
    bool is_leaf(Agnode_t *n) const { return degree(n) == 1; }
    // One in-edge and one out-edge to another node.
    bool is_chain_link(Agnode_t *n) const { return in(n) == 1 && out(n) == 1; }
};

// The "minlen" text for counter k: 1, 2, ..., stagger_length, 1, ...
void set_staggered(Agedge_t *e, Agsym_t *minlen, int k, int stagger_length) {
    char text[16];
    *std::to_chars(text, text + sizeof text - 1, k % stagger_length + 1).ptr = '\0';
    agxset(e, minlen, text);
}

bool unset(Agedge_t *e, Agsym_t *minlen) { return agxget(e, minlen)[0] == '\0'; }

// Edges from leaves: only the edges given a length advance the counter.
void stagger_in_edges(Agraph_t *g, Agnode_t *n, const degrees &deg, Agsym_t *minlen,
                      const unflatten_options *opts) {
    int k = 0;
    for (Agedge_t *e = agfstin(g, n); e; e = agnxtin(g, e)) {
        if (deg.is_leaf(agtail(e)) && unset(e, minlen)) {
            set_staggered(e, minlen, k, opts->stagger_length);
            ++k;
        }
    }
}

// Edges to leaves (and with adjust_fans to chain links): every such edge
// advances the counter, whether it is given a length or keeps its own.
void stagger_out_edges(Agraph_t *g, Agnode_t *n, const degrees &deg, Agsym_t *minlen,
                       const unflatten_options *opts) {
    int k = 0;
    for (Agedge_t *e = agfstout(g, n); e; e = agnxtout(g, e)) {
        Agnode_t *h = aghead(e);
        if (!deg.is_leaf(h) && !(opts->adjust_fans && deg.is_chain_link(h)))
            continue;
        if (unset(e, minlen))
            set_staggered(e, minlen, k, opts->stagger_length);
        ++k;
    }
}

// Chains of edge-less nodes, built in node order within one graph.
struct chain_state {
    Agnode_t *chain_tail = nullptr;
    int chain_size = 0;
};

void chain_step(Agraph_t *g, Agnode_t *n, Agsym_t *style, int chain_limit, chain_state &chain) {
    if (!chain.chain_tail) {
        chain.chain_tail = n;
        return;
    }
    Agedge_t *e = agedge(g, chain.chain_tail, n, mutable_str(""), 1);
    agxset(e, style, mutable_str("invis"));
    if (++chain.chain_size >= chain_limit)
        chain = {};
    else
        chain.chain_tail = n;
}

// strtol in base 10.  A number too large for an int means "as many as
// possible" rather than whatever its low bits happen to be.
int length_value(const char *text) {
    long v = std::strtol(text, nullptr, 10);
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

}  // namespace

void unflatten_graph(Agraph_t *g, const unflatten_options *opts) {
    Agsym_t *minlen = agattr(g, AGEDGE, mutable_str("minlen"), mutable_str(""));
    Agsym_t *style = agattr(g, AGEDGE, mutable_str("style"), mutable_str(""));
    // The chains' edges join only edge-less nodes at or before the current
    // one, so the degrees counted beforehand hold for every node looked at.
    degrees deg(g);
    chain_state chain;
    for (Agnode_t *n = agfstnode(g); n; n = agnxtnode(g, n)) {
        int d = deg.degree(n);
        if (d == 0 && opts->chain_limit > 0) {
            chain_step(g, n, style, opts->chain_limit, chain);
        } else if (d >= 2 && opts->stagger_length > 0) {
            stagger_in_edges(g, n, deg, minlen, opts);
            stagger_out_edges(g, n, deg, minlen, opts);
        }
    }
}

void unflatten_write(Agraph_t *g, const unflatten_options *opts, FILE *out) {
    unflatten_graph(g, opts);
    output_graph(g, out);
}

int unflatten_main(int argc, char **argv) {
    program_begin(&traits, argc, argv);
    FILE *out = stdout;
    unflatten_options opts{0, 0, 0};
    const char options[] = ":fl:c:o:";
    program_note_inputs(argc, argv, options, input_operands::all);
    for (int c; (c = program_option(argc, argv, options)) != -1;) {
        switch (c) {
        case 'f':
            opts.adjust_fans = 1;
            break;
        case 'l':
            if (int v = length_value(optarg); v > 0)
                opts.stagger_length = v;
            break;
        case 'c':
            if (int v = length_value(optarg); v > 0)
                opts.chain_limit = v;
            break;
        default:  // 'o'
            out = program_output_file(optarg, out);
        }
    }
    if (opts.adjust_fans && opts.stagger_length <= 0)
        program_warn("Warning: -f requires -l flag");

    // Declared before any graph is read, the two attributes get their slot
    // in each edge's record as the edge is made, rather than by growing
    // every record afterwards; unflatten_graph's declaration then only
    // resets the defaults.
    agattr(nullptr, AGEDGE, mutable_str("minlen"), mutable_str(""));
    agattr(nullptr, AGEDGE, mutable_str("style"), mutable_str(""));

    ingraphs_seq seq;
    ingraphs_operands(&seq, argc, argv);
    while (Agraph_t *g = ingraphs_next(&seq)) {
        unflatten_write(g, &opts, out);
        agclose(g);
    }
    return output_close(out) ? 0 : traits.failure_status;
}
