// prune over the fuzzer's bytes: every graph pruned from nodes it names
// (its first and last node, and one it lacks), with and without node
// attributes set on them (-n, -N, -v).  A node pruned from stays.
#include "fuzz_support.h"
#include "prune.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct option_set {
    bool first;     // prune from the first node
    bool last;      // prune from the last node
    bool missing;   // and from a node the graph lacks
    bool attrs;     // set attributes on the nodes pruned from
    int verbose;
};

constexpr option_set option_sets[] = {
    {true, false, false, false, 0},
    {false, true, true, true, 0},
    {true, true, false, true, 1},
};

// The option lists of one run, pointing into strings held here.
struct run_options {
    std::vector<std::string> names;
    std::vector<node_attr> attrs{{const_cast<char *>("color"), const_cast<char *>("red")},
                                 {const_cast<char *>("label"), const_cast<char *>("")}};
    prune_options opts{new_generic_list(), new_generic_list(), 0};

    run_options(Agraph_t *g, const option_set &set) {
        opts.verbose = set.verbose;
        if (set.first)
            names.emplace_back(agnameof(agfstnode(g)));
        if (set.last)
            names.emplace_back(agnameof(aglstnode(g)));
        if (set.missing)
            names.emplace_back("no such node");
        for (std::string &name : names)
            add_to_generic_list(opts.nodes, name.data());
        if (set.attrs)
            for (node_attr &attr : attrs)
                add_to_generic_list(opts.attrs, &attr);
    }
    ~run_options() {
        free_generic_list(opts.nodes);
        free_generic_list(opts.attrs);
    }
    run_options(const run_options &) = delete;
    run_options &operator=(const run_options &) = delete;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::setup();
    for (const option_set &set : option_sets) {
        fuzz::each_graph(data, size, [&set](Agraph_t *g) {
            if (!agfstnode(g))
                return true;
            run_options run(g, set);
            if (prune_graph(g, &run.opts, fuzz::sink()) != 0)
                return false;
            if (run.names.size() == 1 && !agnode(g, run.names[0].data(), 0))
                std::abort();
            return true;
        });
    }
    return 0;
}
