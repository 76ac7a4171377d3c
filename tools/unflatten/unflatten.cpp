// unflatten: one pass over each graph's nodes in order.  The edges between
// a node of degree two or more and its leaves get staggered "minlen" values
// (1..l); nodes without edges are chained by invisible edges, l to a chain.
// Degrees are counted only as far as two.  Cost: O(V + E) time per graph;
// no memory besides the graph.
#include "unflatten.h"

#include "cgraph_util.h"
#include "output.h"
#include "startup.h"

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

bool is_leaf(Agraph_t *g, Agnode_t *n) { return loopless_degree(g, n, 2) == 1; }

// In-edges of n, as far as limit.
int in_degree(Agraph_t *g, Agnode_t *n, int limit) {
    int d = 0;
    for (Agedge_t *e = agfstin(g, n); e && d < limit; e = agnxtin(g, e))
        ++d;
    return d;
}

// Out-edges of n to other nodes, as far as limit.
int loop_free_out_degree(Agraph_t *g, Agnode_t *n, int limit) {
    int d = 0;
    for (Agedge_t *e = agfstout(g, n); e && d < limit; e = agnxtout(g, e))
        if (aghead(e) != n)
            ++d;
    return d;
}

// The "minlen" text for counter k: 1, 2, ..., stagger_length, 1, ...
void set_staggered(Agedge_t *e, Agsym_t *minlen, int k, int stagger_length) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", k % stagger_length + 1);
    agxset(e, minlen, text);
}

bool unset(Agedge_t *e, Agsym_t *minlen) { return agxget(e, minlen)[0] == '\0'; }

// Edges from leaves: only the edges given a length advance the counter.
void stagger_in_edges(Agraph_t *g, Agnode_t *n, Agsym_t *minlen, const unflatten_options *opts) {
    int k = 0;
    for (Agedge_t *e = agfstin(g, n); e; e = agnxtin(g, e)) {
        if (is_leaf(g, agtail(e)) && unset(e, minlen)) {
            set_staggered(e, minlen, k, opts->stagger_length);
            ++k;
        }
    }
}

// Edges to leaves (and with adjust_fans to chain links): every such edge
// advances the counter, whether it is given a length or keeps its own.
void stagger_out_edges(Agraph_t *g, Agnode_t *n, Agsym_t *minlen, const unflatten_options *opts) {
    int k = 0;
    for (Agedge_t *e = agfstout(g, n); e; e = agnxtout(g, e)) {
        Agnode_t *h = aghead(e);
        if (!is_leaf(g, h) && !(opts->adjust_fans && is_chain_link(g, h)))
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

int loopless_degree(Agraph_t *g, Agnode_t *n, int limit) {
    int d = in_degree(g, n, limit);
    return d + loop_free_out_degree(g, n, limit - d);
}

bool is_chain_link(Agraph_t *g, Agnode_t *n) {
    return in_degree(g, n, 2) == 1 && loop_free_out_degree(g, n, 2) == 1;
}

void unflatten_graph(Agraph_t *g, const unflatten_options *opts) {
    Agsym_t *minlen = agattr(g, AGEDGE, mutable_str("minlen"), mutable_str(""));
    Agsym_t *style = agattr(g, AGEDGE, mutable_str("style"), mutable_str(""));
    chain_state chain;
    for (Agnode_t *n = agfstnode(g); n; n = agnxtnode(g, n)) {
        int d = loopless_degree(g, n, 2);
        if (d == 0 && opts->chain_limit > 0) {
            chain_step(g, n, style, opts->chain_limit, chain);
        } else if (d >= 2 && opts->stagger_length > 0) {
            stagger_in_edges(g, n, minlen, opts);
            stagger_out_edges(g, n, minlen, opts);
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
