// slimlink: transitive reduction of each directed graph.  From every node a
// depth-first search over a snapshot of the out-edges (an explicit edge
// stack, so the depth is bounded by memory only) marks the nodes reached by
// a path longer than one edge; the node's out-edges to those nodes, and
// repeated edges to one head, are deleted.  Cost per graph: O(V * (V + E))
// time in the worst case (a DAG's nodes with a single head skip the search),
// O(V + E) memory besides the graph.
#include "slimlink.h"

#include "cgraph_boundary.h"
#include "output.h"
#include "program.h"
#include "startup.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <sys/times.h>
#include <unistd.h>

namespace {

const char usage_text[] =
    "Usage: %s [-v?] <files>\n"
    "  -v - verbose\n"
    "  -? - print usage\n"
    "If no files are specified, stdin is used\n";

const program_traits traits = {"slimlink", name_form::as_started, usage_text, true, 1, unknown_option::ignored};

void say_out_of_memory(const char *program_name) { std::fprintf(stderr, "%s: Out of memory\n", program_name); }

// A node first reached from the start node itself is reached directly;
// from any other node (all have reach set by then), by a longer path.
unsigned char reach_through(const node_mark &tail) { return tail.reach == 0 ? 1 : 2; }

}  // namespace

edge_stack::edge_stack()
    : first(&bottom), current(&bottom), top(bottom_slots),
      bottom{bottom_slots, bottom_slots + bottom_size, nullptr, nullptr} {}

edge_stack::~edge_stack() {
    edge_block *b = bottom.next;
    while (b) {
        edge_block *next = b->next;
        delete[] b->slots;
        delete b;
        b = next;
    }
}

bool edge_stack_push(edge_stack *sp, Agedge_t *e, node_mark *marks, const char *program_name) {
    if (sp->top == sp->current->end) {
        if (!sp->current->next) {
            auto *b = new (std::nothrow) edge_block;
            if (!b) {
                say_out_of_memory(program_name);
                return false;
            }
            b->slots = new (std::nothrow) Agedge_t *[edge_stack::grown_size];
            if (!b->slots) {
                delete b;
                say_out_of_memory(program_name);
                return false;
            }
            b->end = b->slots + edge_stack::grown_size;
            b->prev = sp->current;
            b->next = nullptr;
            sp->current->next = b;
        }
        sp->current = sp->current->next;
        sp->top = sp->current->slots;
    }
    marks[AGSEQ(aghead(e))].on_path = 1;
    *sp->top++ = e;
    return true;
}

Agedge_t *edge_stack_top(const edge_stack *sp) {
    if (sp->top == sp->current->slots)
        return sp->current == sp->first ? nullptr : sp->current->prev->end[-1];
    return sp->top[-1];
}

Agedge_t *edge_stack_pop(edge_stack *sp) {
    if (sp->top == sp->current->slots && sp->current != sp->first) {
        sp->current = sp->current->prev;
        sp->top = sp->current->end;
    }
    return *--sp->top;
}

namespace {

template <class T>
std::unique_ptr<T[]> new_array(size_t n) {
    return std::unique_ptr<T[]>(new (std::nothrow) T[n]);
}

// Whether the graph held in the slot arrays has no cycle, loops aside:
// Kahn's count of in-edges, with queue (node_slots long) as scratch.
bool has_no_cycle(const slimlink_graph_state &gs, uint32_t node_slots, uint32_t *queue) {
    auto in_count = new_array<uint32_t>(node_slots);
    if (!in_count)
        return false;  // the searches then look everywhere, as for a cycle
    std::fill_n(in_count.get(), node_slots, 0);
    const uint32_t *first_out = gs.first_out.get();
    const uint32_t *head_of = gs.head_of.get();
    for (uint32_t t = 0; t < node_slots; ++t)
        for (uint32_t s = first_out[t]; s < first_out[t + 1]; ++s)
            if (head_of[s] != t)
                ++in_count[head_of[s]];
    uint32_t queued = 0;
    for (uint32_t t = 0; t < node_slots; ++t)
        if (in_count[t] == 0)
            queue[queued++] = t;
    for (uint32_t next = 0; next < queued; ++next) {
        uint32_t t = queue[next];
        for (uint32_t s = first_out[t]; s < first_out[t + 1]; ++s)
            if (head_of[s] != t && --in_count[head_of[s]] == 0)
                queue[queued++] = head_of[s];
    }
    return queued == node_slots;
}

// The depth-first search from n: marks every node reached, directly or by
// a longer path, and warns once per graph of a cycle met.  Returns false
// when memory ran out (the message has been written).
bool search_from(slimlink_run *run, Agraph_t *g, Agnode_t *n, slimlink_graph_state *gs) {
    node_mark *marks = gs->marks.get();
    const uint32_t *first_out = gs->first_out.get();
    const uint32_t *head_of = gs->head_of.get();
    // The start node's place on the path: an edge of our own whose only
    // field ever read is its head.
    Agedgepair_t start_edge;
    if (!edge_stack_push(&run->stack, cgraph_detached_edge(&start_edge, n), marks, run->program_name))
        return false;
    gs->touched[gs->touched_count++] = AGSEQ(n);

    // Depth-first walk: slot is the next out-edge to look at of the node t
    // at the end of the path; the path itself is the edge stack.
    uint32_t t = AGSEQ(n);
    uint32_t slot = first_out[t];
    uint32_t end = first_out[t + 1];
    for (;;) {
        for (; slot < end; ++slot) {
            uint32_t h = head_of[slot];
            if (h == t || h == 0)  // a loop, or an edge deleted already
                continue;
            node_mark &hm = marks[h];
            if (hm.on_path) {
                if (!gs->cycle_warned) {
                    Agedge_t *e = gs->edge_of[slot];
                    std::fprintf(stderr, "warning: %s has cycle(s), transitive reduction not unique\n", agnameof(g));
                    std::fprintf(stderr, "cycle involves edge %s -> %s\n", agnameof(agtail(e)), agnameof(aghead(e)));
                    gs->cycle_warned = true;
                }
                continue;
            }
            if (hm.reach == 0) {
                hm.reach = reach_through(marks[t]);
                if (!edge_stack_push(&run->stack, gs->edge_of[slot], marks, run->program_name))
                    return false;
                gs->touched[gs->touched_count++] = h;
                break;
            }
            if (hm.reach == 1)
                hm.reach = reach_through(marks[t]);
        }
        if (slot < end) {  // descend into the head just pushed
            t = head_of[slot];
            slot = first_out[t];
            end = first_out[t + 1];
            continue;
        }
        Agedge_t *done = edge_stack_pop(&run->stack);
        marks[AGSEQ(aghead(done))].on_path = 0;
        Agedge_t *below = edge_stack_top(&run->stack);
        if (!below)
            break;
        t = AGSEQ(aghead(below));
        slot = gs->slot_of[AGSEQ(done)] + 1;
        end = first_out[t + 1];
    }
    return true;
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

bool slimlink_graph_state_init(slimlink_graph_state *gs, Agraph_t *g, const char *program_name) {
    // Sized by the highest sequence numbers rather than the counts, so that
    // a graph whose objects were renumbered by deletions stays in bounds.
    size_t node_slots = static_cast<size_t>(agnnodes(g)) + 1;
    size_t edge_slots = 1;
    size_t edges = 0;
    for (Agnode_t *n = agfstnode(g); n; n = agnxtnode(g, n)) {
        node_slots = std::max(node_slots, static_cast<size_t>(AGSEQ(n)) + 1);
        for (Agedge_t *e = agfstout(g, n); e; e = agnxtout(g, e)) {
            edge_slots = std::max(edge_slots, static_cast<size_t>(AGSEQ(e)) + 1);
            ++edges;
        }
    }
    gs->marks = new_array<node_mark>(node_slots);
    gs->first_out = new_array<uint32_t>(node_slots + 1);
    gs->head_of = new_array<uint32_t>(edges);
    gs->edge_of = new_array<Agedge_t *>(edges);
    gs->slot_of = new_array<uint32_t>(edge_slots);
    gs->touched = new_array<uint32_t>(node_slots);
    if (!gs->marks || !gs->first_out || !gs->head_of || !gs->edge_of || !gs->slot_of || !gs->touched) {
        say_out_of_memory(program_name);
        return false;
    }
    std::fill_n(gs->first_out.get(), node_slots + 1, 0);
    // Counted edge by edge: cgraph's own count (agdegree) can recurse as deep
    // as the node has edges, and a million out-edges overflow the stack.
    for (Agnode_t *n = agfstnode(g); n; n = agnxtnode(g, n))
        for (Agedge_t *e = agfstout(g, n); e; e = agnxtout(g, e))
            ++gs->first_out[AGSEQ(n) + 1];
    for (size_t s = 1; s <= node_slots; ++s)
        gs->first_out[s] += gs->first_out[s - 1];
    for (Agnode_t *n = agfstnode(g); n; n = agnxtnode(g, n)) {
        uint32_t slot = gs->first_out[AGSEQ(n)];
        for (Agedge_t *e = agfstout(g, n); e; e = agnxtout(g, e), ++slot) {
            gs->head_of[slot] = AGSEQ(aghead(e));
            gs->edge_of[slot] = e;
            gs->slot_of[AGSEQ(e)] = slot;
        }
    }
    std::memset(gs->marks.get(), 0, node_slots * sizeof(node_mark));
    gs->touched_count = 0;
    gs->acyclic = has_no_cycle(*gs, static_cast<uint32_t>(node_slots), gs->touched.get());
    gs->cycle_warned = false;
    gs->seconds = 0.0;
    gs->nodes_done = 0;
    return true;
}

bool reduce_from_node(slimlink_run *run, Agraph_t *g, Agnode_t *n, slimlink_graph_state *gs) {
    node_mark *marks = gs->marks.get();
    const uint32_t *first_out = gs->first_out.get();
    uint32_t *head_of = gs->head_of.get();
    // Only what the last search marked needs clearing: clearing the whole
    // table for each start node would cost as much as the node count.
    for (size_t i = 0; i < gs->touched_count; ++i)
        marks[gs->touched[i]] = node_mark{0, 0};
    gs->touched_count = 0;
    tms start{};
    if (run->verbose)
        times(&start);
    if ((!gs->acyclic || !single_head(*gs, AGSEQ(n))) && !search_from(run, g, n, gs))
        return false;

    // Out-edges come ordered by head, so parallel edges are adjacent: all
    // but the first of each run go, and so does every edge whose head is
    // also reached by a longer path.
    uint32_t prev_head = 0;
    for (uint32_t s = first_out[AGSEQ(n)]; s < first_out[AGSEQ(n) + 1]; ++s) {
        uint32_t h = head_of[s];
        if (h == 0)
            continue;
        if (h == prev_head || marks[h].reach == 2) {
            agdelete(g, gs->edge_of[s]);
            head_of[s] = 0;
        }
        prev_head = h;
    }

    if (run->verbose) {
        tms end_time{};
        times(&end_time);
        // Clock ticks counted at a fixed 100 per second.
        gs->seconds += static_cast<double>(end_time.tms_utime + end_time.tms_stime - start.tms_utime -
                                           start.tms_stime) * 0.01;
        if (++gs->nodes_done % 1000 == 0)
            std::fprintf(stderr, "[%d]\n", gs->nodes_done);
    }
    return true;
}

bool slimlink_graph(slimlink_run *run, Agraph_t *g, FILE *out) {
    if (!agisdirected(g))
        return true;
    slimlink_graph_state gs;
    if (!slimlink_graph_state_init(&gs, g, run->program_name))
        return false;
    if (run->verbose)
        std::fprintf(stderr, "Processing graph %s\n", agnameof(g));
    for (Agnode_t *n = agfstnode(g); n; n = agnxtnode(g, n))
        if (!reduce_from_node(run, g, n, &gs))
            return false;
    if (run->verbose)
        std::fprintf(stderr, "Finished graph %s: %.02f secs.\n", agnameof(g), gs.seconds);
    gs = slimlink_graph_state();
    output_graph(g, out);
    return true;
}

// Graphs are reduced and written one at a time, in input order.
int slimlink_main(int argc, char **argv) {
    slimlink_run run;
    program_begin(&traits, argc, argv);
    run.program_name = program_name();
    while (program_option(argc, argv, "v") != -1)
        run.verbose = true;
    ingraphs_seq seq;
    ingraphs_operands(&seq, argc, argv);
    while (Agraph_t *g = ingraphs_next(&seq)) {
        bool done = slimlink_graph(&run, g, stdout);
        agclose(g);
        if (!done)
            return 1;
    }
    return 0;
}
