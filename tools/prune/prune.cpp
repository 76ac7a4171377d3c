// prune: deletes the descendants of named nodes.  From each named node a
// depth-first walk (an explicit path on the heap) goes down out-edges and
// deletes every node whose only in-edge led to it, then the edges to nodes
// with another parent.  Cost: O(V + E) time per graph and named node, O(V)
// memory for the path besides the graph.
#include "prune.h"

#include "cgraph_util.h"
#include "dfs_path.h"
#include "output.h"
#include "startup.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

const char usage_text[] =
    "Usage: %s [options] [<files>]\n"
    "\n"
    "Options:\n"
    "  -h :           Print this message\n"
    "  -? :           Print this message\n"
    "  -v :           Verbose\n"
    "  -n<node> :     Name node to prune.\n"
    "  -N<attrspec> : Attribute specification to apply to pruned nodes\n"
    "\n"
    "Both options `-n' and `-N' can be used multiple times on the command line.\n";

const program_traits traits = {"prune",
                               name_form::last_component,
                               usage_text,
                               false,
                               1,
                               unknown_option::fatal_unnamed,
                               "*** Error: Out of memory\n"};

// The per-node record "mk": set while the node is the named node being
// processed or lies on the current descent path.
struct mark_rec {
    Agrec_t header;
    int mark;
};

// aginit moves "mk" to the front of every node's records, and nothing
// bound afterwards displaces it, so the node's data pointer is the record.
int &mark_of(Agnode_t *n) { return reinterpret_cast<mark_rec *>(AGDATA(n))->mark; }

// At most two in-edges of n are looked at: all that matters is whether
// there is more than one.
bool has_second_in_edge(Agraph_t *g, Agnode_t *n) {
    Agedge_t *e = agfstin(g, n);
    return e && agnxtin(g, e);
}

// The step applied to each out-edge e of n.  Returns the head when it is to
// be pruned below (its only in-edge is e, and it is now marked as on the
// descent path); otherwise nullptr, with e deleted unless it is a loop.
Agnode_t *edge_step(Agraph_t *g, Agnode_t *n, Agedge_t *e, int verbose) {
    Agnode_t *h = aghead(e);
    if (h == n)
        return nullptr;
    if (verbose)
        std::fprintf(stderr, "Processing descendant: %s\n", agnameof(h));
    if (mark_of(h) & 1) {
        agdeledge(g, e);
        return nullptr;
    }
    mark_of(h) = 1;
    if (has_second_in_edge(g, h)) {
        mark_of(h) = 0;
        agdeledge(g, e);
        return nullptr;
    }
    return h;
}

void release_options(prune_options *opts) {
    if (opts->nodes) {
        for (size_t i = 0; i < opts->nodes->count; ++i)
            std::free(opts->nodes->items[i]);
        free_generic_list(opts->nodes);
    }
    if (opts->attrs) {
        for (size_t i = 0; i < opts->attrs->count; ++i) {
            auto *attr = static_cast<node_attr *>(opts->attrs->items[i]);
            std::free(attr->name);
            std::free(attr->value);
            std::free(attr);
        }
        free_generic_list(opts->attrs);
    }
}

// Appends a copy of name; false after a message.
bool addnode(generic_list *list, const char *name) {
    char *copy = strdup(name);
    if (!copy) {
        // Reached only in a build with a sanitizer's allocator: otherwise a
        // failed allocation has ended the run already (memory.h).
        std::perror("[addnode()->strdup()]");
        return false;
    }
    if (!add_to_generic_list(list, copy)) {
        std::free(copy);
        return false;
    }
    return true;
}

// Parses name=value (splitting spec in place) and appends it; false after
// a message.
bool addattr(generic_list *list, char *spec) {
    auto *attr = static_cast<node_attr *>(std::malloc(sizeof(node_attr)));
    if (!attr) {
        std::perror("[addattr()->malloc()]");  // sanitizer builds only
        return false;
    }
    char *eq = std::strchr(spec, '=');
    if (!eq) {
        std::fprintf(stderr, "Invalid argument specification: %s\n", spec);
        std::free(attr);
        return false;
    }
    *eq = '\0';
    attr->name = strdup(spec);
    attr->value = attr->name ? strdup(eq + 1) : nullptr;
    if (!attr->value) {
        std::perror("[addattr()->strdup()]");  // sanitizer builds only
        std::free(attr->name);
        std::free(attr);
        return false;
    }
    if (!add_to_generic_list(list, attr)) {
        std::free(attr->name);
        std::free(attr->value);
        std::free(attr);
        return false;
    }
    return true;
}

// Reads the options into opts.  Returns -1 to go on, or the exit status.
// An option without its argument is an unknown one (the option string has
// no leading ':').
int parse_options(int argc, char **argv, prune_options *opts) {
    for (int c; (c = program_option(argc, argv, "hvn:N:")) != -1;) {
        switch (c) {
        case 'h':
            program_usage();
            return 0;
        case 'v':
            opts->verbose = 1;
            break;
        case 'n':
            if (!addnode(opts->nodes, optarg))
                return 1;
            break;
        default:  // 'N'
            if (!addattr(opts->attrs, optarg))
                return 1;
        }
    }
    return -1;
}

}  // namespace

generic_list *new_generic_list() {
    auto *list = static_cast<generic_list *>(std::malloc(sizeof(generic_list)));
    void **items = list ? static_cast<void **>(std::malloc(16 * sizeof(void *))) : nullptr;
    if (!items) {
        std::perror("[new_generic_list()] Error allocating memory:");  // sanitizer builds only
        std::free(list);
        return nullptr;
    }
    *list = {0, 16, items};
    return list;
}

generic_list *add_to_generic_list(generic_list *list, void *item) {
    if (list->count == list->capacity) {
        size_t capacity = list->capacity * 2;
        auto *items = static_cast<void **>(std::realloc(list->items, capacity * sizeof(void *)));
        if (!items) {
            std::perror("[add_to_generic_list()] Error allocating memory:");  // sanitizer builds only
            return nullptr;
        }
        list->items = items;
        list->capacity = capacity;
    }
    list->items[list->count++] = item;
    return list;
}

void free_generic_list(generic_list *list) {
    std::free(list->items);
    std::free(list);
}

void prune_descendants(Agraph_t *g, Agnode_t *n, int verbose) {
    // Each step's next out-edge is fetched before the current edge is acted
    // on, exactly as a recursive walk would hold it.
    dfs_path path;
    dfs_push(&path, g, n);
    while (!dfs_empty(&path)) {
        Agnode_t *t = dfs_top(&path).node;
        Agedge_t *e = dfs_next_edge(&path, g);
        if (!e) {
            // Takes the loops and the in-edge that led here with it.
            agdelnode(g, t);
            dfs_pop(&path);
            continue;
        }
        if (Agnode_t *h = edge_step(g, t, e, verbose))
            dfs_push(&path, g, h);
    }
}

int prune_graph(Agraph_t *g, const prune_options *opts, FILE *out) {
    if (!agisdirected(g)) {
        std::fputs("*** Error: Graph is undirected! Pruning works only with directed graphs!\n", stderr);
        return 1;
    }
    aginit(g, AGNODE, mutable_str("mk"), sizeof(mark_rec), 1);
    for (size_t i = 0; i < opts->nodes->count; ++i) {
        auto *name = static_cast<char *>(opts->nodes->items[i]);
        if (opts->verbose)
            std::fprintf(stderr, "Pruning node %s\n", name);
        Agnode_t *n = agnode(g, name, 0);
        if (!n) {
            std::fprintf(stderr, "*** Warning: No such node: %s -- gracefully skipping this one\n", name);
            continue;
        }
        mark_of(n) = 1;
        for (Agedge_t *e = agfstout(g, n), *next; e; e = next) {
            next = agnxtout(g, e);
            if (Agnode_t *h = edge_step(g, n, e, opts->verbose))
                prune_descendants(g, h, opts->verbose);
        }
        mark_of(n) = 0;
        for (size_t j = 0; j < opts->attrs->count; ++j) {
            auto *attr = static_cast<node_attr *>(opts->attrs->items[j]);
            Agsym_t *sym = agattr(g, AGNODE, attr->name, mutable_str(""));
            if (!sym) {
                std::fprintf(stderr, "Couldn't create attribute: %s\n", attr->name);
                return 1;
            }
            agxset(n, sym, attr->value);
        }
    }
    output_graph(g, out);
    return 0;
}

int prune_main(int argc, char **argv) {
    program_begin(&traits, argc, argv);
    prune_options opts{nullptr, nullptr, 0};
    opts.attrs = new_generic_list();
    opts.nodes = opts.attrs ? new_generic_list() : nullptr;
    int status = opts.nodes ? parse_options(argc, argv, &opts) : 1;
    if (status < 0) {
        ingraphs_seq seq;
        ingraphs_operands(&seq, argc, argv);
        status = 0;
        while (status == 0) {
            Agraph_t *g = ingraphs_next(&seq);
            if (!g)
                break;
            status = prune_graph(g, &opts, stdout);
            agclose(g);
        }
    }
    release_options(&opts);
    return status;
}
