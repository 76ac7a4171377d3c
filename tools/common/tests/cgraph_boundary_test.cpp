// The tree walks give every node and out-edge in the order of cgraph's own
// iterators, and leave the trees as they found them, whatever shape earlier
// lookups, deletions and subgraphs gave the trees.
#include "cgraph_boundary.h"
#include "cgraph_util.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::vector<void *> iterated(Agraph_t *g) {
    std::vector<void *> seen;
    for (Agnode_t *n = agfstnode(g); n; n = agnxtnode(g, n)) {
        seen.push_back(n);
        for (Agedge_t *e = agfstout(g, n); e; e = agnxtout(g, e))
            seen.push_back(e);
    }
    return seen;
}

std::vector<void *> walked(Agraph_t *g) {
    std::vector<void *> seen;
    cgraph_each_node(g, [&](Agnode_t *n) {
        seen.push_back(n);
        cgraph_each_out_edge(n, [&](Agedge_t *e) { seen.push_back(e); });
    });
    return seen;
}

TEST(CgraphBoundary, WalksFollowTheIteratorsOrder) {
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        Agraph_t *g = agopen(mutable_str("g"), round % 2 ? Agdirected : Agundirected, nullptr);
        Agraph_t *sub = agsubg(g, mutable_str("s"), 1);
        const int nodes = 1 + static_cast<int>(rng() % 40);
        std::vector<Agnode_t *> ns;
        for (int i = 0; i < nodes; ++i) {
            std::string name = "n";
            name += std::to_string(rng() % 60);
            ns.push_back(agnode(rng() % 4 ? g : sub, name.data(), 1));
        }
        const int edges = static_cast<int>(rng() % 120);
        for (int i = 0; i < edges; ++i) {  // loops and parallel edges included
            Agnode_t *t = ns[rng() % ns.size()], *h = ns[rng() % ns.size()];
            if (rng() % 5 == 0)
                agedge(sub, agsubnode(sub, t, 1), agsubnode(sub, h, 1), nullptr, 1);
            else
                agedge(g, t, h, nullptr, 1);
        }
        // Lookups and deletions splay the trees into other shapes.
        for (int i = 0; i < 10 && ns.size() > 1; ++i) {
            Agnode_t *n = ns[rng() % ns.size()];
            if (Agedge_t *e = agfstout(g, n); e && rng() % 2) {
                agdeledge(g, e);
            } else if (rng() % 4 == 0) {
                agdelnode(g, n);
                std::erase(ns, n);
            } else {
                agedge(g, n, ns[rng() % ns.size()], nullptr, 0);
            }
        }
        const std::vector<void *> before = iterated(g);
        ASSERT_EQ(walked(g), before) << "round " << round;
        ASSERT_EQ(iterated(g), before) << "round " << round;
        agclose(g);
    }
}

}  // namespace
