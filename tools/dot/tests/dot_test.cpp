// The driver's own functions, called directly.
#include "dot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Counter shared with the driver's memory test: it is set before each dot_memory_test call, and
// the call must leave it at -1.
extern "C" int MemTest;

namespace {

TEST(DotTestGraph, HasTheFiveNodesTenEdgesRecordsAndCluster) {
    Agraph_t *g = dot_test_graph();
    EXPECT_STREQ(agnameof(g), "new_graph");
    EXPECT_TRUE(agisdirected(g));
    EXPECT_FALSE(agisstrict(g));
    std::vector<std::string> names, edges;
    for (Agnode_t *n = agfstnode(g); n; n = agnxtnode(g, n)) {
        names.push_back(agnameof(n));
        Agrec_t *rec = aggetrec(n, const_cast<char *>("Agnodeinfo_t"), 0);
        ASSERT_NE(rec, nullptr);
        EXPECT_EQ(AGDATA(n), rec);  // bound with move-to-front
        for (Agedge_t *e = agfstout(g, n); e; e = agnxtout(g, e)) {
            edges.push_back(std::string(agnameof(agtail(e))) + agnameof(aghead(e)));
            EXPECT_NE(aggetrec(e, const_cast<char *>("Agedgeinfo_t"), 0), nullptr);
        }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"0", "1", "2", "3", "4"}));
    // Each node's out-edges in order, named tail then head, give every pair i < j of the five
    // nodes once: 10 edges, "01" to "34".
    EXPECT_EQ(edges, (std::vector<std::string>{"01", "02", "03", "04", "12", "13", "14", "23", "24", "34"}));
    // Both record sizes are fixed here, so any change to either record's layout fails this test.
    EXPECT_EQ(sizeof(Agnodeinfo_t), 456u);
    EXPECT_EQ(sizeof(Agedgeinfo_t), 240u);
    // With create flag 0, agsubg only looks the cluster up, so null means the cluster is absent.
    Agraph_t *cluster = agsubg(g, const_cast<char *>("cluster1"), 0);
    ASSERT_NE(cluster, nullptr);
    EXPECT_EQ(agnnodes(cluster), 1);
    EXPECT_STREQ(agnameof(agfstnode(cluster)), "0");
    agclose(g);
}

TEST(DotMemoryTest, CountsDownAndLeavesNoClosedGraphBehind) {
    GVC_t *gvc = dot_new_context();
    MemTest = 3;
    dot_memory_test(gvc);
    EXPECT_EQ(MemTest, -1);
    // An interrupt from here on must find no graph to render.
    EXPECT_EQ(current_graph, nullptr);
    // Starting from 0, the count still ends at -1.
    MemTest = 0;
    dot_memory_test(gvc);
    EXPECT_EQ(MemTest, -1);
    MemTest = 0;
    EXPECT_EQ(gvFreeContext(gvc), 0);
}

}  // namespace
