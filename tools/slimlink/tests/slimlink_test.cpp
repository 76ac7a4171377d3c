// The edge stack across its block boundaries, and one reduction step.
#include "slimlink.h"

#include "cgraph_util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct chain_graph {
    Agraph_t *g = agopen(mutable_str("G"), Agstrictdirected, nullptr);
    std::vector<Agedge_t *> edges;
    std::vector<node_mark> marks;

    explicit chain_graph(int n) {
        Agnode_t *prev = agnode(g, mutable_str("n0"), 1);
        for (int i = 1; i <= n; ++i) {
            Agnode_t *next = agnode(g, mutable_str(("n" + std::to_string(i)).c_str()), 1);
            edges.push_back(agedge(g, prev, next, nullptr, 1));
            prev = next;
        }
        marks.assign(n + 2, node_mark{0, 0});
    }
    ~chain_graph() { agclose(g); }
};

TEST(EdgeStack, KeepsOrderAcrossBlocksAndReusesThem) {
    constexpr int depth = edge_stack::bottom_size + 5;
    chain_graph c(depth);
    edge_stack st;
    EXPECT_EQ(edge_stack_top(&st), nullptr);
    for (int i = 0; i < depth; ++i) {
        ASSERT_TRUE(edge_stack_push(&st, c.edges[i], c.marks.data(), "t"));
        EXPECT_EQ(edge_stack_top(&st), c.edges[i]);
        EXPECT_EQ(c.marks[AGSEQ(aghead(c.edges[i]))].on_path, 1);
    }
    edge_block *grown = st.first->next;
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(grown->prev, st.first);
    EXPECT_EQ(grown->end - grown->slots, edge_stack::grown_size);

    // Down to the boundary: the top is read from the block below while the
    // upper block is still current.
    for (int i = depth - 1; i >= edge_stack::bottom_size; --i)
        EXPECT_EQ(edge_stack_pop(&st), c.edges[i]);
    EXPECT_EQ(st.current, grown);
    EXPECT_EQ(edge_stack_top(&st), c.edges[edge_stack::bottom_size - 1]);

    // Up again: the same block, no new one.
    ASSERT_TRUE(edge_stack_push(&st, c.edges[0], c.marks.data(), "t"));
    EXPECT_EQ(st.current, grown);
    EXPECT_EQ(edge_stack_pop(&st), c.edges[0]);
    for (int i = edge_stack::bottom_size - 1; i >= 0; --i)
        EXPECT_EQ(edge_stack_pop(&st), c.edges[i]);
    EXPECT_EQ(edge_stack_top(&st), nullptr);
    EXPECT_EQ(st.current, st.first);

    for (int i = 0; i < depth; ++i)
        ASSERT_TRUE(edge_stack_push(&st, c.edges[i], c.marks.data(), "t"));
    EXPECT_EQ(st.first->next, grown);
    EXPECT_EQ(grown->next, nullptr);
}

TEST(Reduce, StartNodeStepDeletesOnlyItsImpliedEdges) {
    Agraph_t *g = agopen(mutable_str("G"), Agdirected, nullptr);
    Agnode_t *u = agnode(g, mutable_str("u"), 1);
    Agnode_t *v = agnode(g, mutable_str("v"), 1);
    Agnode_t *w = agnode(g, mutable_str("w"), 1);
    Agedge_t *uv = agedge(g, u, v, nullptr, 1);
    agedge(g, u, v, nullptr, 1);
    agedge(g, v, w, nullptr, 1);
    agedge(g, u, w, nullptr, 1);
    agedge(g, v, w, nullptr, 1);
    slimlink_run run;
    run.program_name = "t";
    slimlink_graph_state gs;
    ASSERT_TRUE(slimlink_graph_state_init(&gs, g, "t"));
    ASSERT_TRUE(reduce_from_node(&run, g, u, &gs));
    EXPECT_EQ(agfstout(g, u), uv);
    EXPECT_EQ(agnxtout(g, uv), nullptr);
    EXPECT_EQ(agcountuniqedges(g, w, 1, 0), 2);  // v's parallel edges wait for v's own step
    EXPECT_EQ(edge_stack_top(&run.stack), nullptr);
    EXPECT_FALSE(gs.cycle_warned);
    agclose(g);
}

}  // namespace
