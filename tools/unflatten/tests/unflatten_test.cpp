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

}  // namespace
