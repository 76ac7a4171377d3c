// unflatten's per-graph function called directly, graph after graph, as a
// fuzzer would: nothing carries over from one graph to the next.
#include "unflatten.h"

#include <gtest/gtest.h>

namespace {

TEST(UnflattenGraph, OpenChainEndsWithItsGraph) {
    unflatten_options opts{0, 5, 0};
    Agraph_t *a = agmemread("digraph a { x; y }");
    Agraph_t *b = agmemread("digraph b { p; q; r }");
    ASSERT_TRUE(a && b);
    unflatten_graph(a, &opts);
    agclose(a);
    unflatten_graph(b, &opts);
    EXPECT_EQ(agnedges(b), 2);
    for (Agnode_t *n = agfstnode(b); n; n = agnxtnode(b, n))
        for (Agedge_t *e = agfstout(b, n); e; e = agnxtout(b, e))
            EXPECT_EQ(agroot(aghead(e)), b);
    agclose(b);
}

TEST(UnflattenGraph, DegreesAreCountedOnlyAsFarAsAsked) {
    Agraph_t *g = agmemread("digraph { a -> a; a -> b; a -> b; c -> a; d }");
    ASSERT_TRUE(g);
    auto node = [g](const char *name) { return agnode(g, const_cast<char *>(name), 0); };
    EXPECT_EQ(loopless_degree(g, node("a"), 2), 2);
    EXPECT_EQ(loopless_degree(g, node("a"), 10), 4);
    EXPECT_EQ(loopless_degree(g, node("d"), 2), 0);
    EXPECT_FALSE(is_chain_link(g, node("b")));
    agclose(g);
    g = agmemread("digraph { a -> b -> c; d -> d -> e }");
    EXPECT_TRUE(is_chain_link(g, agnode(g, const_cast<char *>("b"), 0)));
    // A loop is an in-edge like any other.
    EXPECT_TRUE(is_chain_link(g, agnode(g, const_cast<char *>("d"), 0)));
    EXPECT_FALSE(is_chain_link(g, agnode(g, const_cast<char *>("e"), 0)));
    agclose(g);
}

}  // namespace
