// prune's per-graph functions called directly, as a fuzzer would.
#include "prune.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

TEST(PruneGraph, DeepChainInMemoryAndAGraphAfterIt) {
    generic_list *nodes = new_generic_list();
    generic_list *attrs = new_generic_list();
    ASSERT_TRUE(nodes && attrs);
    char root[] = "root";
    // The list does not own its items: free_generic_list releases only the slots, so a stack array
    // can be stored in it.
    ASSERT_TRUE(add_to_generic_list(nodes, root));
    prune_options opts{nodes, attrs, 0};

    std::string text = "digraph { root -> c0;";
    // Builds a chain of 300000 edges below root, which pruning has to walk on its heap path rather
    // than by recursion.
    for (int i = 0; i < 300000; ++i)
        text += " c" + std::to_string(i) + " -> c" + std::to_string(i + 1) + ";";
    text += " }";
    FILE *out = std::tmpfile();
    ASSERT_TRUE(out);
    for (const char *src : {text.c_str(), "digraph { root -> a; b -> a; }"}) {
        Agraph_t *g = agmemread(src);
        ASSERT_TRUE(g);
        EXPECT_EQ(prune_graph(g, &opts, out), 0);
        // The chain leaves only root; in the second graph a keeps b's in-edge, so only root -> a
        // goes and 3 nodes stay.
        EXPECT_EQ(agnnodes(g), src == text.c_str() ? 1 : 3);
        agclose(g);
    }
    Agraph_t *u = agmemread("graph { a -- b }");
    EXPECT_EQ(prune_graph(u, &opts, out), 1);
    agclose(u);
    std::fclose(out);
    free_generic_list(nodes);
    free_generic_list(attrs);
}

}  // namespace
