// The reduction against a plain restatement of the search from every node
// (recursive, over cgraph's own edge lists) on random graphs: the same
// graph written byte for byte and the same warning.  Acyclic graphs go
// through the bit sets, also in blocks far narrower than the program's;
// graphs with cycles through the search over the snapshot.
#include "slimlink.h"

#include "cgraph_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// The search from every node in cgraph's order, as it was first written.
struct reference_search {
    Agraph_t *g;
    Agnode_t *start = nullptr;
    std::vector<char> on_path, reach;
    std::string warning;

    void visit(Agnode_t *t) {
        on_path[AGSEQ(t)] = 1;
        for (Agedge_t *e = agfstout(g, t); e; e = agnxtout(g, e)) {
            Agnode_t *h = aghead(e);
            if (h == t)
                continue;
            if (on_path[AGSEQ(h)]) {
                if (warning.empty())
                    warning = std::string("warning: ") + agnameof(g) +
                              " has cycle(s), transitive reduction not unique\ncycle involves edge " +
                              agnameof(t) + " -> " + agnameof(h) + "\n";
                continue;
            }
            char through = t == start ? 1 : 2;
            if (reach[AGSEQ(h)] == 0) {
                reach[AGSEQ(h)] = through;
                visit(h);
            } else if (reach[AGSEQ(h)] == 1) {
                reach[AGSEQ(h)] = through;
            }
        }
        on_path[AGSEQ(t)] = 0;
    }

    explicit reference_search(Agraph_t *graph) : g(graph) {
        size_t slots = 1;
        for (Agnode_t *n = agfstnode(g); n; n = agnxtnode(g, n))
            slots = std::max<size_t>(slots, AGSEQ(n) + 1);
        for (Agnode_t *n = agfstnode(g); n; n = agnxtnode(g, n)) {
            on_path.assign(slots, 0);
            reach.assign(slots, 0);
            start = n;
            visit(n);
            Agnode_t *prev = nullptr;
            for (Agedge_t *e = agfstout(g, n), *next; e; e = next) {
                next = agnxtout(g, e);
                Agnode_t *h = aghead(e);
                if (h == prev || reach[AGSEQ(h)] == 2)
                    agdelete(g, e);
                prev = h;
            }
        }
    }
};

std::string written(Agraph_t *g) {
    char *text = nullptr;
    size_t size = 0;
    FILE *f = open_memstream(&text, &size);
    agwrite(g, f);
    std::fclose(f);
    std::string s(text, size);
    std::free(text);
    return s;
}

Agraph_t *read(const std::string &text) { return agmemread(text.c_str()); }

// A random digraph: nodes declared in an order of their own, edges in
// random order with parallel edges, loops and some inside (anonymous)
// subgraphs, some nodes isolated.  acyclic: edges follow a hidden rank.
// path: a chain through all nodes in rank order (closed into a cycle
// unless acyclic), for deep searches.
std::string random_graph(std::mt19937 &rnd, int nodes, double density, bool acyclic, bool path) {
    auto chance = [&rnd](double p) { return std::uniform_real_distribution<>(0, 1)(rnd) < p; };
    std::vector<int> rank(nodes);
    for (int i = 0; i < nodes; ++i)
        rank[i] = i;
    std::shuffle(rank.begin(), rank.end(), rnd);
    std::vector<int> node_at(nodes);
    for (int i = 0; i < nodes; ++i)
        node_at[rank[i]] = i;
    std::vector<std::pair<int, int>> edges;
    if (path)
        for (int r = 1; r < nodes; ++r)
            edges.emplace_back(node_at[r - 1], node_at[r]);
    std::uniform_int_distribution<int> any(0, nodes - 1);
    int count = static_cast<int>(density * nodes);
    for (int k = 0; k < count; ++k) {
        int a = any(rnd), b = any(rnd);
        if (acyclic && rank[a] > rank[b])
            std::swap(a, b);
        if (a == b && !chance(0.2))
            continue;
        edges.emplace_back(a, b);
        if (chance(0.1))
            edges.emplace_back(a, b);
    }
    if (!acyclic && path)
        edges.emplace_back(node_at[nodes - 1], node_at[0]);
    std::shuffle(edges.begin(), edges.end(), rnd);
    std::string text = std::string(chance(0.15) ? "strict " : "") + "digraph G {\n";
    // Nodes along the path are declared in its order, so that the search
    // follows it to its end.
    std::vector<int> declared = node_at;
    if (!path) {
        declared.resize(std::uniform_int_distribution<int>(0, nodes)(rnd));
        std::shuffle(declared.begin(), declared.end(), rnd);
    }
    for (int n : declared)
        ((text += "n") += std::to_string(n)) += ";\n";
    for (size_t k = 0; k < edges.size(); ++k) {
        std::string edge = "n";
        edge += std::to_string(edges[k].first);
        edge += " -> n";
        edge += std::to_string(edges[k].second);
        edge += " [label=";
        edge += std::to_string(k);
        edge += "]";
        text += chance(0.1) ? "subgraph { " + edge + " }\n" : edge + ";\n";
    }
    return text + "}\n";
}

// The reference's output and warning for text.
std::pair<std::string, std::string> expected(const std::string &text) {
    Agraph_t *g = read(text);
    reference_search ref(g);
    std::pair<std::string, std::string> result{written(g), ref.warning};
    agclose(g);
    return result;
}

// slimlink_graph's output and messages for text.
std::pair<std::string, std::string> reduced(slimlink_run *run, const std::string &text) {
    Agraph_t *g = read(text);
    char *out = nullptr;
    size_t size = 0;
    FILE *f = open_memstream(&out, &size);
    testing::internal::CaptureStderr();
    slimlink_graph(run, g, f);
    std::string err = testing::internal::GetCapturedStderr();
    std::fclose(f);
    std::pair<std::string, std::string> result{std::string(out, size), err};
    std::free(out);
    agclose(g);
    return result;
}

// The bit sets in blocks of 64 * words targets, then the deletion.
std::string reduced_in_blocks(const std::string &text, uint32_t words) {
    Agraph_t *g = read(text);
    slimlink_graph_state gs;
    slimlink_graph_state_init(&gs, g);
    EXPECT_TRUE(gs.acyclic);
    mark_implied_edges(&gs, words);
    for (Agnode_t *n = agfstnode(g); n; n = agnxtnode(g, n))
        delete_marked_edges(g, n, gs);
    std::string out = written(g);
    agclose(g);
    return out;
}

TEST(Slimlink, RandomGraphsReduceAsTheSearchFromEveryNode) {
    std::mt19937 rnd(20261209);
    slimlink_run run;  // one run for all: the stack's grown blocks are reused
    int cyclic = 0;
    for (int round = 0; round < 600; ++round) {
        int nodes = std::vector<int>{1, 2, 5, 12, 40, 150}[round % 6];
        double density = std::vector<double>{0.5, 1.5, 4.0}[round / 6 % 3];
        bool acyclic = round % 5 < 3;
        std::string text = random_graph(rnd, nodes, density, acyclic, round % 7 == 0);
        auto [out, warning] = expected(text);
        cyclic += !warning.empty();
        auto [ours, err] = reduced(&run, text);
        ASSERT_EQ(ours, out) << text;
        ASSERT_EQ(err, warning) << text;
        if (acyclic && nodes > 64) {
            ASSERT_EQ(reduced_in_blocks(text, 1 + round % 2), out) << text;
        }
    }
    EXPECT_GT(cyclic, 100);
}

TEST(Slimlink, DeepGraphsCrossBlocksOfTheBitSetsAndOfTheStack) {
    std::mt19937 rnd(7);
    slimlink_run run;
    for (bool acyclic : {true, false}) {
        std::string text = random_graph(rnd, 1100, 1.0, acyclic, true);
        auto [out, warning] = expected(text);
        EXPECT_EQ(warning.empty(), acyclic);
        EXPECT_EQ(reduced(&run, text), std::make_pair(out, warning));
        if (acyclic) {
            EXPECT_EQ(reduced_in_blocks(text, 1), out);
        }
    }
    EXPECT_NE(run.stack.first->next, nullptr);  // the search went deeper than the bottom block
}

TEST(EdgeStack, KeepsOrderAcrossBlocksAndReusesThem) {
    constexpr uint32_t depth = edge_stack::bottom_size + 5;
    edge_stack st;
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_TRUE(edge_stack_empty(&st));
        for (uint32_t i = 0; i < depth; ++i) {
            edge_stack_push(&st, i);
            EXPECT_EQ(edge_stack_top(&st), i);
        }
        edge_block *grown = st.first->next;
        ASSERT_NE(grown, nullptr);
        EXPECT_EQ(grown->next, nullptr);
        for (uint32_t i = depth; i-- > 0;) {
            EXPECT_EQ(edge_stack_top(&st), i);
            EXPECT_EQ(edge_stack_pop(&st), i);
        }
    }
    EXPECT_TRUE(edge_stack_empty(&st));
}

}  // namespace
