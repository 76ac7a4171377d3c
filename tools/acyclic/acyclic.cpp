#include "acyclic.h"

#include "cgraph_util.h"
#include "ingraphs.h"
#include "output.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

const char *program_name = "acyclic";

// The graph stays reachable until the process ends: it is never closed.
Agraph_t *the_graph = nullptr;

[[noreturn]] void show_usage(int status) {
    std::fprintf(stderr,
                 "Usage: %s [-nv?] [-o outfile] <file>\n"
                 "  -o <file> - put output in <file>\n"
                 "  -n        - do not output graph\n"
                 "  -v        - verbose\n"
                 "  -?        - print usage\n",
                 program_name);
    std::exit(status);
}

[[noreturn]] void open_failed(const char *name, const char *mode) {
    std::fprintf(stderr, "%s: could not open file %s for %s\n", program_name, name,
                 mode[0] == 'r' ? "reading" : "writing");
    std::exit(-1);
}

acyclic_info *info(Agnode_t *n) { return reinterpret_cast<acyclic_info *>(AGDATA(n)); }

// Room for one more frame on the path.
bool path_reserve(acyclic_state *st, size_t depth) {
    if (depth < st->path_capacity)
        return true;
    size_t capacity = st->path_capacity ? 2 * st->path_capacity : 1024;
    void *grown = std::realloc(st->path, capacity * sizeof(acyclic_frame));
    if (!grown)
        return false;
    st->path = static_cast<acyclic_frame *>(grown);
    st->path_capacity = capacity;
    return true;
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

acyclic_state::~acyclic_state() { std::free(path); }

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
    size_t depth = 0;
    if (!path_reserve(st, depth))
        return -1;
    info(n)->seen = info(n)->active = 1;
    st->path[depth++] = {n, agfstout(g, n)};
    while (depth > 0) {
        acyclic_frame &top = st->path[depth - 1];
        Agedge_t *e = top.next;
        if (!e) {
            info(top.node)->active = 0;
            --depth;
            continue;
        }
        top.next = agnxtout(g, e);
        Agnode_t *h = aghead(e);
        if (h == top.node)
            continue;
        if (info(h)->active) {
            replace_back_edge(st, g, e);
            result = 1;
        } else if (!info(h)->seen) {
            if (!path_reserve(st, depth))
                return -1;
            info(h)->seen = info(h)->active = 1;
            st->path[depth++] = {h, agfstout(g, h)};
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
    for (Agnode_t *n = agfstnode(g); n; n = agnxtnode(g, n)) {
        if (info(n)->seen)
            continue;
        int r = cycle_search(st, g, n, 0);
        if (r < 0)
            return -1;
        result |= r;
    }
    return result;
}

int acyclic_main(int argc, char **argv) {
    if (argc > 0 && argv[0])
        program_name = argv[0];
    output_check_stdout(program_name, 255);
    bool verbose = false;
    bool write_output = true;
    FILE *out = nullptr;
    const char *out_name = nullptr;
    opterr = 0;
    int c;
    while ((c = getopt(argc, argv, ":vno:")) != -1) {
        switch (c) {
        case 'v':
            verbose = true;
            break;
        case 'n':
            write_output = false;
            break;
        case 'o':
            // The file is created now, before the input is even opened.
            if (out)
                std::fclose(out);
            out = std::fopen(optarg, "w");
            if (!out)
                open_failed(optarg, "w");
            out_name = optarg;
            break;
        case ':':
            std::fprintf(stderr, "%s: missing argument for option -%c\n", program_name, optopt);
            show_usage(-1);
        default:
            if (optopt == '?')
                show_usage(0);
            std::fprintf(stderr, "%s: option -%c unrecognized\n", program_name, optopt);
            show_usage(-1);
        }
    }

    FILE *in = stdin;
    const char *in_name = "<stdin>";
    if (optind < argc) {
        in_name = argv[optind];
        in = std::fopen(in_name, "r");
        if (!in)
            open_failed(in_name, "r");
    }
    if (!out)
        out = stdout;

    the_graph = read_named_input(in, in_name);
    if (!the_graph)
        return 255;
    Agraph_t *g = the_graph;
    if (!agisdirected(g)) {
        if (verbose)
            std::fprintf(stderr, "Graph \"%s\" is undirected\n", agnameof(g));
        return 255;
    }
    acyclic_state st;
    int result = acyclic_graph(&st, g);
    if (result < 0) {
        std::fprintf(stderr, "%s: Out of memory\n", program_name);
        return 255;
    }
    if (write_output) {
        agwrite(g, out);
        output_flush(out);
    }
    if (verbose) {
        if (result)
            std::fprintf(stderr, "Graph \"%s\" has cycles; %d reversed edges\n", agnameof(g), st.reversed_count);
        else
            std::fprintf(stderr, "Graph \"%s\" is acyclic\n", agnameof(g));
    }
    if (out_name && !output_close(out, out_name))
        return 255;
    return result;
}
