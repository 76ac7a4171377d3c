// slimlink: transitive reduction of each directed graph.  The out-edges are
// first copied into flat arrays in cgraph's order, and one pass of Kahn's
// count of in-edges tells whether the graph has a cycle (loops aside).
//
// Without a cycle the reduction is unique: an edge u -> c goes when c
// descends from another child of u.  With the nodes numbered in a
// topological order, the targets are taken in blocks of B numbers (B a
// multiple of 64, at most 4096).  For one block the nodes are visited from
// the last down to the first, and a node's descendants in the block are the
// union of its children's and the children themselves, as a bit set of B
// bits; an edge into the block whose target is in the union of the
// children's sets is marked, and the marked edges are deleted node by node.
// A set that holds the whole block is only flagged, so nodes well below a
// block, which mostly reach all of it, cost a flag per child.  Cost: at most
// about V * E / 64 word operations over all blocks, plus O(V + E) per
// block, no recursion.  Memory besides the graph: the bit sets, V * B / 8
// bytes with B chosen to keep them within 32 MiB (but 64 bits a node at
// least, so 8 bytes a node beyond 4 million nodes), and 18 bytes a node and
// 24 an edge for the arrays.
//
// With a cycle the result depends on the order of the search, which stays
// as it has always been: from every node in cgraph's order, a depth-first
// search over the arrays (an explicit stack of edge slots, so the depth is
// bounded by memory only) marks the nodes reached by a path longer than one
// edge, and the node's out-edges to those nodes, and repeated edges to one
// head, are deleted (once the cycle warning is written, a node with a single
// head needs no search).  Cost: O(V * (V + E)) time in the worst case, the
// same memory as above without the bit sets.
#include "slimlink.h"

#include "cgraph_boundary.h"
#include "mapped_array.h"
#include "output.h"
#include "program.h"
#include "startup.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace {

const char usage_text[] =
    "Usage: %s [-v?] <files>\n"
    "  -v - verbose\n"
    "  -? - print usage\n"
    "If no files are specified, stdin is used\n";

const program_traits traits = {"slimlink", name_form::as_started,  usage_text, true,
                               1,          unknown_option::ignored};

// The bit sets stay within this many bytes (while a node still gets one
// 64-bit word) ...
constexpr size_t bit_set_budget = size_t{32} << 20;
// ... in blocks of at most this many words: wider ones save little of the
// per-block pass and outgrow the caches sooner.
constexpr uint32_t max_block_words = 64;

// In target_of, besides implied_edge: a loop that stays.  Neither it nor
// implied_edge minus one is ever a topological number below a block's end,
// so one unsigned comparison skips both.
constexpr uint32_t kept_loop = UINT32_MAX;

// Kahn's count of in-edges, loops aside, with the queue in order: true when
// every node was taken, i.e. when there is no cycle.
bool topological_order(const slimlink_graph_state &gs, uint32_t *in_count, uint32_t *order) {
    const uint32_t n = gs.node_slots;
    const uint32_t *first_out = gs.first_out.get();
    const uint32_t *head_of = gs.head_of.get();
    std::fill_n(in_count, n, 0);
    for (uint32_t t = 0; t < n; ++t)
        for (uint32_t s = first_out[t]; s < first_out[t + 1]; ++s)
            if (head_of[s] != t)
                ++in_count[head_of[s]];
    uint32_t queued = 0;
    for (uint32_t t = 0; t < n; ++t)
        if (in_count[t] == 0)
            order[queued++] = t;
    for (uint32_t next = 0; next < queued; ++next) {
        uint32_t t = order[next];
        for (uint32_t s = first_out[t]; s < first_out[t + 1]; ++s)
            if (head_of[s] != t && --in_count[head_of[s]] == 0)
                order[queued++] = head_of[s];
    }
    return queued == n;
}

// target_of for mark_implied_edges, with number (node_slots long) as
// scratch: heads become topological numbers plus one; all but the first of
// parallel edges are marked at once, and the first loop is kept out of the
// sets.
void number_targets(slimlink_graph_state *gs, uint32_t *number) {
    const uint32_t n = gs->node_slots;
    for (uint32_t i = 0; i < n; ++i)
        number[gs->nodes[i]] = i;
    for (uint32_t t = 0; t < n; ++t) {
        uint32_t prev = 0;  // no node has sequence number 0
        for (uint32_t s = gs->first_out[t]; s < gs->first_out[t + 1]; ++s) {
            uint32_t h = gs->head_of[s];
            gs->target_of[s] = h == prev ? implied_edge : h == t ? kept_loop : number[h] + 1;
            prev = h;
        }
    }
}

}  // namespace

edge_stack::edge_stack()
    : first(&bottom), current(&bottom),
      top(bottom_slots), bottom{bottom_slots, bottom_slots + bottom_size, nullptr, nullptr} {}

edge_stack::~edge_stack() {
    edge_block *b = bottom.next;
    while (b) {
        edge_block *next = b->next;
        delete[] b->slots;
        delete b;
        b = next;
    }
}

void edge_stack_grow(edge_stack *sp) {
    auto *b = new edge_block;
    b->slots = new uint32_t[edge_stack::grown_size];
    b->end = b->slots + edge_stack::grown_size;
    b->prev = sp->current;
    b->next = nullptr;
    sp->current->next = b;
}

void slimlink_graph_state_init(slimlink_graph_state *gs, Agraph_t *g) {
    // Sized by the highest sequence numbers rather than the counts, so that
    // a graph whose objects were renumbered by deletions stays in bounds.
    // Nodes come in order of sequence number.
    Agnode_t *last = aglstnode(g);
    size_t node_slots = std::max<size_t>(agnnodes(g), last ? AGSEQ(last) : 0) + 1;
    gs->node_slots = static_cast<uint32_t>(node_slots);
    gs->marks = std::make_unique_for_overwrite<node_mark[]>(node_slots);
    gs->first_out = std::make_unique_for_overwrite<uint32_t[]>(node_slots + 1);
    std::fill_n(gs->first_out.get(), node_slots + 1, 0);
    // Counted edge by edge: cgraph's own count (agdegree) can recurse as deep
    // as the node has edges, and a million out-edges overflow the stack.
    size_t edge_slots = 1;
    size_t edges = 0;
    cgraph_each_node(g, [&](Agnode_t *n) {
        cgraph_each_out_edge(n, [&](Agedge_t *e) {
            edge_slots = std::max(edge_slots, static_cast<size_t>(AGSEQ(e)) + 1);
            ++edges;
            ++gs->first_out[AGSEQ(n) + 1];
        });
    });
    gs->head_of = std::make_unique_for_overwrite<uint32_t[]>(edges);
    gs->edge_of = std::make_unique_for_overwrite<Agedge_t *[]>(edges);
    gs->target_of = std::make_unique_for_overwrite<uint32_t[]>(edge_slots);
    gs->nodes = std::make_unique_for_overwrite<uint32_t[]>(node_slots);
    for (size_t s = 1; s <= node_slots; ++s)
        gs->first_out[s] += gs->first_out[s - 1];
    cgraph_each_node(g, [&](Agnode_t *n) {
        uint32_t slot = gs->first_out[AGSEQ(n)];
        cgraph_each_out_edge(n, [&](Agedge_t *e) {
            gs->head_of[slot] = AGSEQ(aghead(e));
            gs->edge_of[slot++] = e;
        });
    });
    std::memset(gs->marks.get(), 0, node_slots * sizeof(node_mark));
    gs->touched_count = 0;
    {
        auto scratch = std::make_unique_for_overwrite<uint32_t[]>(node_slots);
        gs->acyclic = topological_order(*gs, scratch.get(), gs->nodes.get());
        if (gs->acyclic)
            number_targets(gs, scratch.get());
    }
    gs->cycle_warned = false;
}

uint32_t block_words(uint32_t node_slots) {
    size_t words = bit_set_budget / sizeof(uint64_t) / std::max<size_t>(node_slots, 1);
    return static_cast<uint32_t>(std::clamp<size_t>(words, 1, max_block_words));
}

// The arrays in slimlink_graph_state are the ones this program has always
// taken from the heap, in the same order and sizes; what the bit sets need
// besides stays out of it (mapped_array), so that the order of the later
// graphs' subgraphs is as it always was.
void mark_implied_edges(slimlink_graph_state *gs, uint32_t words) {
    const uint32_t nodes = gs->node_slots;
    uint32_t *target = gs->target_of.get();
    // The children of each node by topological number, ascending, each as
    // (number << 32 | slot), so that a block's pass reads them in order and
    // stops at the first beyond the block.
    mapped_array<uint32_t> kid_first(size_t{nodes} + 1);
    mapped_array<uint64_t> kids(gs->first_out[nodes]);
    {
        uint32_t *first = kid_first.get();
        uint64_t *k = kids.get();
        for (uint32_t u = 0; u < nodes; ++u) {
            first[u] = static_cast<uint32_t>(k - kids.get());
            const uint32_t t = gs->nodes[u];
            for (uint32_t s = gs->first_out[t]; s < gs->first_out[t + 1]; ++s)
                if (target[s] - 1 < nodes)  // not marked, not a loop
                    *k++ = uint64_t{target[s] - 1} << 32 | s;
            std::sort(kids.get() + first[u], k);
        }
        first[nodes] = static_cast<uint32_t>(k - kids.get());
    }

    const uint32_t block = 64 * words;
    mapped_array<uint64_t> sets(size_t{nodes} * words);
    // By topological number, the state of the node's set in the current
    // block: empty, partial, or full (every node of the block).  Only a
    // partial set is written and read; nodes well below a block mostly
    // reach all of it, and their children's sets then need no reading.
    enum : unsigned char { empty_set, partial_set, full_set };
    node_mark *state = gs->marks.get();
    for (uint32_t lo = 0; lo < nodes; lo += block) {
        const uint32_t hi = std::min(nodes, lo + block);
        const uint32_t full_words = (hi - lo) / 64;
        const uint64_t last_mask = (hi - lo) % 64 ? (uint64_t{1} << (hi - lo) % 64) - 1 : 0;
        auto is_full = [&](const uint64_t *set) {
            for (uint32_t w = 0; w < full_words; ++w)
                if (~set[w])
                    return false;
            return !last_mask || set[full_words] == last_mask;
        };
        // Descendants have higher numbers: nodes from hi on reach nothing in
        // the block, and only the nodes below hi are visited.
        for (uint32_t u = hi; u-- > 0;) {
            const uint64_t *k = kids.get() + kid_first.get()[u];
            const uint64_t *end = kids.get() + kid_first.get()[u + 1];
            uint64_t *set = sets.get() + size_t{u} * words;
            unsigned char own = empty_set;
            const uint64_t *in_block = end;  // the first child in the block
            for (; k < end; ++k) {
                const uint32_t c = static_cast<uint32_t>(*k >> 32);
                if (c >= hi)
                    break;
                if (c >= lo && in_block == end)
                    in_block = k;
                if (own == full_set || state[c].reach == empty_set)
                    continue;
                if (state[c].reach == full_set) {
                    own = full_set;
                    continue;
                }
                const uint64_t *from = sets.get() + size_t{c} * words;
                if (own == partial_set) {
                    for (uint32_t w = 0; w < words; ++w)
                        set[w] |= from[w];
                } else {
                    std::copy_n(from, words, set);
                    own = partial_set;
                }
            }
            if (own == partial_set && is_full(set))
                own = full_set;
            if (in_block != end) {
                if (own == empty_set)
                    std::fill_n(set, words, 0);
                // Children are distinct (parallel edges are marked), so a
                // child in the union of the children's sets is one of its
                // siblings' descendants: the edge is implied.
                for (const uint64_t *b = in_block; b < k; ++b) {
                    const uint32_t c = static_cast<uint32_t>(*b >> 32) - lo;
                    if (own == full_set) {
                        target[static_cast<uint32_t>(*b)] = implied_edge;
                        continue;
                    }
                    uint64_t bit = uint64_t{1} << (c % 64);
                    uint64_t &word = set[c / 64];
                    if (word & bit)
                        target[static_cast<uint32_t>(*b)] = implied_edge;
                    word |= bit;
                }
                if (own != full_set)
                    own = is_full(set) ? full_set : partial_set;
            }
            state[u].reach = own;
        }
    }
}

void delete_marked_edges(Agraph_t *g, Agnode_t *n, const slimlink_graph_state &gs) {
    for (uint32_t s = gs.first_out[AGSEQ(n)]; s < gs.first_out[AGSEQ(n) + 1]; ++s)
        if (gs.target_of[s] == implied_edge)
            agdelete(g, gs.edge_of[s]);
}

namespace {

// The depth-first search from n: marks every node reached, directly or by
// a longer path, and warns once per graph of a cycle met.
void search_from(edge_stack *stack, Agraph_t *g, uint32_t n, slimlink_graph_state *gs) {
    node_mark *marks = gs->marks.get();
    const uint32_t *first_out = gs->first_out.get();
    const uint32_t *head_of = gs->head_of.get();
    uint32_t *touched = gs->nodes.get();
    marks[n].on_path = 1;
    touched[gs->touched_count++] = n;

    // Depth-first walk: slot is the next out-edge to look at of the node t
    // at the end of the path; the stack holds the slots of the path's edges.
    // A node first reached from n itself is reached directly, from any other
    // node by a longer path (n itself is on the path all along).
    uint32_t t = n;
    uint32_t slot = first_out[t];
    uint32_t end = first_out[t + 1];
    for (;;) {
        const unsigned char through = t == n ? reached_directly : reached_longer;
        for (; slot < end; ++slot) {
            uint32_t h = head_of[slot];
            if (h == t || h == 0)  // a loop, or an edge deleted already
                continue;
            node_mark &hm = marks[h];
            if (hm.on_path) [[unlikely]] {
                if (!gs->cycle_warned) {
                    Agedge_t *e = gs->edge_of[slot];
                    std::fprintf(stderr, "warning: %s has cycle(s), transitive reduction not unique\n",
                                 agnameof(g));
                    std::fprintf(stderr, "cycle involves edge %s -> %s\n", agnameof(agtail(e)),
                                 agnameof(aghead(e)));
                    gs->cycle_warned = true;
                }
                continue;
            }
            if (hm.reach == 0) {
                hm.reach = through;
                hm.on_path = 1;
                edge_stack_push(stack, slot);
                touched[gs->touched_count++] = h;
                break;
            }
            hm.reach |= through;
        }
        if (slot < end) {  // descend into the head just pushed
            t = head_of[slot];
            slot = first_out[t];
            end = first_out[t + 1];
            continue;
        }
        marks[t].on_path = 0;
        if (edge_stack_empty(stack))
            break;
        uint32_t done = edge_stack_pop(stack);
        t = edge_stack_empty(stack) ? n : head_of[edge_stack_top(stack)];
        slot = done + 1;
        end = first_out[t + 1];
    }
}

// Whether the out-edges of node t, loops and deleted edges aside, all go
// to one head (or there are none).
bool single_head(const slimlink_graph_state &gs, uint32_t t) {
    uint32_t head = 0;
    for (uint32_t s = gs.first_out[t]; s < gs.first_out[t + 1]; ++s) {
        uint32_t h = gs.head_of[s];
        if (h == t || h == 0)
            continue;
        if (head && h != head)
            return false;
        head = h;
    }
    return true;
}

}  // namespace

void reduce_from_node(slimlink_run *run, Agraph_t *g, Agnode_t *n, slimlink_graph_state *gs) {
    node_mark *marks = gs->marks.get();
    // Only what the last search marked needs clearing: clearing the whole
    // table for each start node would cost as much as the node count.
    for (size_t i = 0; i < gs->touched_count; ++i)
        marks[gs->nodes[i]] = node_mark{0, 0};
    gs->touched_count = 0;
    // From a node whose out-edges all go to one head the search reaches
    // that head first and directly, and any other path to it runs through
    // itself: it can delete nothing but parallel edges.  Once the cycle
    // warning is written, it has nothing else to tell either.
    if (!gs->cycle_warned || !single_head(*gs, AGSEQ(n)))
        search_from(&run->stack, g, AGSEQ(n), gs);

    // All but the first of each run of parallel edges go, and so does every
    // edge whose head is also reached by a longer path.
    uint32_t *head_of = gs->head_of.get();
    uint32_t prev_head = 0;
    for (uint32_t s = gs->first_out[AGSEQ(n)]; s < gs->first_out[AGSEQ(n) + 1]; ++s) {
        uint32_t h = head_of[s];
        if (h == prev_head || marks[h].reach == reached_longer) {
            agdelete(g, gs->edge_of[s]);
            head_of[s] = 0;
        }
        prev_head = h;
    }
}

void slimlink_graph(slimlink_run *run, Agraph_t *g, FILE *out) {
    if (!agisdirected(g))
        return;
    std::clock_t start = std::clock();
    slimlink_graph_state gs;
    slimlink_graph_state_init(&gs, g);
    if (run->verbose)
        std::fprintf(stderr, "Processing graph %s\n", agnameof(g));
    if (gs.acyclic)
        mark_implied_edges(&gs, block_words(gs.node_slots));
    // Edges go node by node in cgraph's order, as the search from every
    // node deletes them.
    int nodes_done = 0;
    for (Agnode_t *n = agfstnode(g); n; n = agnxtnode(g, n)) {
        if (gs.acyclic)
            delete_marked_edges(g, n, gs);
        else
            reduce_from_node(run, g, n, &gs);
        if (run->verbose && ++nodes_done % 1000 == 0)
            std::fprintf(stderr, "[%d]\n", nodes_done);
    }
    if (run->verbose)
        std::fprintf(stderr, "Finished graph %s: %.02f secs.\n", agnameof(g),
                     static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC);
    gs = slimlink_graph_state();
    output_graph(g, out);
}

// Graphs are reduced and written one at a time, in input order.
int slimlink_main(int argc, char **argv) {
    slimlink_run run;
    program_begin(&traits, argc, argv);
    while (program_option(argc, argv, "v") != -1)
        run.verbose = true;
    ingraphs_seq seq;
    ingraphs_operands(&seq, argc, argv);
    while (Agraph_t *g = ingraphs_next(&seq)) {
        slimlink_graph(&run, g, stdout);
        agclose(g);
    }
    return 0;
}
