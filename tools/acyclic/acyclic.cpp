// acyclic: makes a directed graph acyclic.  A depth-first search from every
// node not yet reached (over an explicit path on the heap) meets each back
// edge once and replaces it by the reversed edge, or drops it where that
// edge exists already.  Cost: O(V + E) time and O(V) memory besides the
// graph; one graph, from one input, is read.
#include "acyclic.h"

#include "cgraph_util.h"
#include "ingraphs.h"
#include "output.h"
#include "startup.h"

#include <cstdio>
#include <unistd.h>

namespace {

const char usage_text[] =
    "Usage: %s [-nv?] [-o outfile] <file>\n"
    "  -o <file> - put output in <file>\n"
    "  -n        - do not output graph\n"
    "  -v        - verbose\n"
    "  -?        - print usage\n";

const program_traits traits = {"acyclic", name_form::as_started, usage_text, false,
                               255,       unknown_option::fatal};

// The graph stays reachable until the process ends: it is never closed.
Agraph_t *the_graph = nullptr;

acyclic_info *info(Agnode_t *n) { return reinterpret_cast<acyclic_info *>(AGDATA(n)); }

// Marks n as entered and puts it on the path.
void enter(acyclic_state *st, Agraph_t *g, Agnode_t *n) {
    info(n)->seen = info(n)->active = 1;
    dfs_push(&st->path, g, n);
}

// The back edge e has been met: the reverse edge takes its place unless an
// edge that stands for it is there already.
void replace_back_edge(acyclic_state *st, Agraph_t *g, Agedge_t *e) {
    Agnode_t *h = aghead(e);
    Agnode_t *t = agtail(e);
    if (agisstrict(g)) {
        if (!agedge(g, h, t, nullptr, 0))
            make_reverse_copy(st, g, e);
    } else {
        char *key = agnameof(e);
        if (!key || !agedge(g, h, t, key, 0))
            make_reverse_copy(st, g, e);
    }
    agdelete(g, e);
}

}  // namespace

void make_reverse_copy(acyclic_state *st, Agraph_t *g, Agedge_t *e) {
    Agedge_t *f = agedge(g, aghead(e), agtail(e), agnameof(e), 1);
    if (!f)
        return;
    agcopyattr(e, f);
    ++st->reversed_count;
    // The ports change ends.  Where only one of the two attributes is
    // declared, the other end's port is the empty default: f must not keep
    // the head port it copied from e at what is now its tail's end.
    Agsym_t *tailport = agattr(g, AGEDGE, mutable_str("tailport"), nullptr);
    Agsym_t *headport = agattr(g, AGEDGE, mutable_str("headport"), nullptr);
    if (!tailport && !headport)
        return;
    char *at_tail = tailport ? agxget(e, tailport) : mutable_str("");
    char *at_head = headport ? agxget(e, headport) : mutable_str("");
    agsafeset(f, mutable_str("headport"), at_tail, mutable_str(""));
    agsafeset(f, mutable_str("tailport"), at_head, mutable_str(""));
}

int cycle_search(acyclic_state *st, Agraph_t *g, Agnode_t *n, int result) {
    // Visiting order as in the plain recursive search: a node's out-edges in
    // cgraph's order, each one's successor taken before the edge is handled
    // (handling may delete it, or descend and create edges elsewhere).
    dfs_path *path = &st->path;
    enter(st, g, n);
    while (!dfs_empty(path)) {
        Agnode_t *t = dfs_top(path).node;
        Agedge_t *e = dfs_next_edge(path, g);
        if (!e) {
            info(t)->active = 0;
            dfs_pop(path);
            continue;
        }
        Agnode_t *h = aghead(e);
        if (h == t)
            continue;
        if (info(h)->active) {
            replace_back_edge(st, g, e);
            result = 1;
        } else if (!info(h)->seen) {
            enter(st, g, h);
        }
    }
    return result;
}

int acyclic_graph(acyclic_state *st, Agraph_t *g) {
    aginit(g, AGNODE, mutable_str("info"), sizeof(acyclic_info), 1);
    // aginit keeps records that are there already: start from scratch.
    for (Agnode_t *n = agfstnode(g); n; n = agnxtnode(g, n))
        info(n)->seen = info(n)->active = 0;
    int result = 0;
    for (Agnode_t *n = agfstnode(g); n; n = agnxtnode(g, n))
        if (!info(n)->seen)
            result |= cycle_search(st, g, n, 0);
    return result;
}

// One graph, from the file operand or the standard input; the status tells
// whether it had cycles.
int acyclic_main(int argc, char **argv) {
    program_begin(&traits, argc, argv);
    FILE *out = stdout;
    bool verbose = false;
    bool write_output = true;
    const char options[] = ":vno:";
    program_note_inputs(argc, argv, options, input_operands::first_only);
    for (int c; (c = program_option(argc, argv, options)) != -1;) {
        if (c == 'v')
            verbose = true;
        else if (c == 'n')
            write_output = false;
        else  // 'o': the file is created now, before the input is even opened
            out = program_output_file(optarg, out);
    }

    if (!write_output)
        output_standard_output_unused();
    FILE *in = stdin;
    const char *in_name = "<stdin>";
    if (optind < argc) {
        in_name = argv[optind];
        in = std::fopen(in_name, "r");
        if (!in)
            program_open_failed(in_name, false);
    }

    the_graph = read_named_input(in, in_name);
    if (!the_graph)
        return traits.failure_status;
    Agraph_t *g = the_graph;
    if (!agisdirected(g)) {
        if (verbose)
            std::fprintf(stderr, "Graph \"%s\" is undirected\n", agnameof(g));
        return traits.failure_status;
    }
    acyclic_state st;
    int result = acyclic_graph(&st, g);
    if (write_output)
        output_graph(g, out);
    if (verbose) {
        if (result)
            std::fprintf(stderr, "Graph \"%s\" has cycles; %d reversed edges\n", agnameof(g),
                         st.reversed_count);
        else
            std::fprintf(stderr, "Graph \"%s\" is acyclic\n", agnameof(g));
    }
    if (!output_close(out))
        return traits.failure_status;
    return result;
}
