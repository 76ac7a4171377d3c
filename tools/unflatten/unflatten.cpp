// unflatten: one pass over each graph's edges counts every node's degree
// (as far as two) and links each leaf (and fan head) to the hub at the other
// end of its edge, then one pass over its nodes in order.  The edges between
// a node of degree two or more and its leaves get staggered "minlen" values
// (1..l); nodes without edges are chained by invisible edges, l to a chain.
// Cost: O(V + E) time per graph; one table entry a node besides the graph.
#include "unflatten.h"

#include "cgraph_boundary.h"
#include "cgraph_util.h"
#include "mapped_array.h"
#include "output.h"
#include "startup.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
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

const program_traits traits = {"unflatten", name_form::as_started, usage_text, false,
                               255,         unknown_option::fatal};

// One more than the largest node sequence number of g.
size_t node_slots(Agraph_t *g) {
    Agnode_t *last = aglstnode(g);
    return (last ? AGSEQ(last) : 0) + 1;
}

// A node's count: in-edges (loops included) in the low bits, out-edges to
// other nodes from out_unit up, each counted only as far as two.
constexpr unsigned char in_mask = 3, out_unit = 4, out_mask = 12;

void count_up(unsigned char &count, unsigned char unit, unsigned char mask) {
    if ((count & mask) != 2 * unit)
        count += unit;
}

// What one node sequence number holds.  Every edge a hub staggers is the
// only in-edge of its head (a leaf or a chain link) or the only edge of its
// tail (a leaf): edge holds that one edge.  Each node is on at most one of
// the hubs' lists, linked through next.  List links are sequence numbers
// plus one, 0 ending the list.
struct node_entry {
    Agnode_t *node;
    Agedge_t *edge;  // the first in-edge, or without one the first out-edge
    uint32_t next;
    uint32_t leaf_tails;  // the leaves with an edge into this node
    uint32_t fan_heads;   // the nodes whose only in-edge comes from this node
    unsigned char count;
};

// The table is kept out of the heap (mapped_array): the order in which the
// later graphs' subgraphs are written depends on what the heap holds.
struct degrees {
    mapped_array<node_entry> table;
    size_t slots;

    explicit degrees(Agraph_t *g, size_t slots) : table(slots), slots(slots) {
        cgraph_each_node(g, [this](Agnode_t *n) {
            node_entry &tail = table[AGSEQ(n)];
            tail.node = n;
            cgraph_each_out_edge(n, [this, n, &tail](Agedge_t *e) {
                Agnode_t *h = aghead(e);
                node_entry &head = table[AGSEQ(h)];
                if ((head.count & in_mask) == 0)
                    head.edge = e;
                count_up(head.count, 1, in_mask);
                if (h != n) {
                    if (tail.count == 0)
                        tail.edge = e;
                    count_up(tail.count, out_unit, out_mask);
                }
            });
        });
    }
    node_entry &at(Agnode_t *n) const { return table[AGSEQ(n)]; }
    static int in(const node_entry &x) { return x.count & in_mask; }
    static int out(const node_entry &x) { return x.count / out_unit; }
    // Loop-free degree as far as two: in-edges plus out-edges to other nodes.
    static int degree(const node_entry &x) { return std::min(in(x) + out(x), 2); }

    // Puts each leaf on the list of the hub (a node of degree two or more)
    // at the other end of its edge, and with adjust_fans each chain link
    // (one in-edge, one out-edge to another node) on its in-edge's tail's.
    // Built from the last node back, every list runs in node order: the
    // order of the hub's in-edges by tail and of its out-edges by head.
    void link_hubs(bool adjust_fans) {
        for (size_t s = slots; s-- > 0;) {
            node_entry &x = table[s];
            const int i = in(x), o = out(x);
            uint32_t node_entry::*list;
            node_entry *hub;
            if (i == 0 && o == 1) {
                hub = &at(aghead(x.edge));
                list = &node_entry::leaf_tails;
            } else if (i == 1 && (o == 0 || (adjust_fans && o == 1))) {
                hub = &at(agtail(x.edge));
                list = &node_entry::fan_heads;
            } else {
                continue;
            }
            if (degree(*hub) < 2)
                continue;
            x.next = (*hub).*list;
            (*hub).*list = static_cast<uint32_t>(s + 1);
        }
    }
};

// The "minlen" text for counter k: 1, 2, ..., stagger_length, 1, ...
void set_staggered(Agedge_t *e, Agsym_t *minlen, int k, int stagger_length) {
    char text[16];
    *std::to_chars(text, text + sizeof text - 1, k % stagger_length + 1).ptr = '\0';
    agxset(e, minlen, text);
}

bool unset(Agedge_t *e, Agsym_t *minlen) { return agxget(e, minlen)[0] == '\0'; }

// Edges from leaves, in the order of the hub's in-edges: only the edges
// given a length advance the counter.  Then edges to leaves (and with
// adjust_fans to chain links), in the order of its out-edges: every such
// edge advances the counter, whether it is given a length or keeps its own.
void stagger(const degrees &deg, const node_entry &hub, Agsym_t *minlen, int stagger_length) {
    int k = 0;
    for (uint32_t t = hub.leaf_tails; t; t = deg.table[t - 1].next) {
        Agedge_t *e = deg.table[t - 1].edge;
        if (unset(e, minlen))
            set_staggered(e, minlen, k++, stagger_length);
    }
    k = 0;
    for (uint32_t h = hub.fan_heads; h; h = deg.table[h - 1].next) {
        Agedge_t *e = deg.table[h - 1].edge;
        if (unset(e, minlen))
            set_staggered(e, minlen, k, stagger_length);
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
    degrees deg(g, node_slots(g));
    if (opts->stagger_length > 0)
        deg.link_hubs(opts->adjust_fans);
    chain_state chain;
    for (size_t s = 0; s < deg.slots; ++s) {
        const node_entry &x = deg.table[s];
        if (!x.node)
            continue;
        int d = degrees::degree(x);
        if (d == 0 && opts->chain_limit > 0)
            chain_step(g, x.node, style, opts->chain_limit, chain);
        else if (d >= 2 && opts->stagger_length > 0)
            stagger(deg, x, minlen, opts->stagger_length);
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
