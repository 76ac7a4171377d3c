#include "slimlink.h"

#include "output.h"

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

void out_of_memory(const char *program_name) { std::fprintf(stderr, "%s: Out of memory\n", program_name); }

node_mark &mark_of(slimlink_graph_state *gs, Agnode_t *n) { return gs->marks[AGSEQ(n)]; }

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
                out_of_memory(program_name);
                return false;
            }
            b->slots = new (std::nothrow) Agedge_t *[edge_stack::grown_size];
            if (!b->slots) {
                delete b;
                out_of_memory(program_name);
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

bool reduce_from_node(slimlink_run *run, Agraph_t *g, Agnode_t *n, slimlink_graph_state *gs) {
    std::memset(gs->marks, 0, gs->mark_count * sizeof(node_mark));
    tms start{};
    if (run->verbose)
        times(&start);

    // The start node's place on the path: an edge of our own whose only
    // field ever read is its head.
    Agedgepair_t start_edge{};
    start_edge.out.base.tag.objtype = AGOUTEDGE;
    start_edge.out.node = n;
    start_edge.in.base.tag.objtype = AGINEDGE;
    if (!edge_stack_push(&run->stack, &start_edge.out, gs->marks, run->program_name))
        return false;

    // Depth-first walk: e is the next out-edge to look at of the node t at
    // the end of the path; the path itself is the edge stack.
    Agnode_t *t = n;
    Agedge_t *e = agfstout(g, t);
    for (;;) {
        for (; e; e = agnxtout(g, e)) {
            Agnode_t *h = aghead(e);
            if (h == t)
                continue;
            node_mark &hm = mark_of(gs, h);
            if (hm.on_path) {
                if (!gs->cycle_warned) {
                    std::fprintf(stderr, "warning: %s has cycle(s), transitive reduction not unique\n", agnameof(g));
                    std::fprintf(stderr, "cycle involves edge %s -> %s\n", agnameof(t), agnameof(h));
                    gs->cycle_warned = true;
                }
                continue;
            }
            if (hm.reach == 0) {
                hm.reach = reach_through(mark_of(gs, t));
                if (!edge_stack_push(&run->stack, e, gs->marks, run->program_name))
                    return false;
                break;
            }
            if (hm.reach == 1)
                hm.reach = reach_through(mark_of(gs, t));
        }
        if (e) {  // descend into the head just pushed
            t = aghead(e);
            e = agfstout(g, t);
            continue;
        }
        Agedge_t *done = edge_stack_pop(&run->stack);
        mark_of(gs, aghead(done)).on_path = 0;
        Agedge_t *below = edge_stack_top(&run->stack);
        if (!below)
            break;
        t = aghead(below);
        e = agnxtout(g, done);
    }

    // Out-edges come ordered by head, so parallel edges are adjacent: all
    // but the first of each run go, and so does every edge whose head is
    // also reached by a longer path.
    Agnode_t *prev_head = nullptr;
    for (Agedge_t *f = agfstout(g, n), *next; f; f = next) {
        next = agnxtout(g, f);
        Agnode_t *h = aghead(f);
        if (h == prev_head || mark_of(gs, h).reach == 2)
            agdelete(g, f);
        prev_head = h;
    }

    if (run->verbose) {
        tms end{};
        times(&end);
        // Clock ticks counted at a fixed 100 per second.
        gs->seconds += static_cast<double>(end.tms_utime + end.tms_stime - start.tms_utime - start.tms_stime) * 0.01;
        if (++gs->nodes_done % 1000 == 0)
            std::fprintf(stderr, "[%d]\n", gs->nodes_done);
    }
    return true;
}

bool slimlink_graph(slimlink_run *run, Agraph_t *g, FILE *out) {
    if (!agisdirected(g))
        return true;
    // Sized by the highest sequence number rather than the node count, so
    // that a graph whose nodes were renumbered by deletions stays in bounds.
    size_t count = static_cast<size_t>(agnnodes(g)) + 1;
    for (Agnode_t *n = agfstnode(g); n; n = agnxtnode(g, n))
        count = std::max(count, static_cast<size_t>(AGSEQ(n)) + 1);
    std::unique_ptr<node_mark[]> marks(new (std::nothrow) node_mark[count]);
    if (!marks) {
        out_of_memory(run->program_name);
        return false;
    }
    if (run->verbose)
        std::fprintf(stderr, "Processing graph %s\n", agnameof(g));
    slimlink_graph_state gs{marks.get(), count, false, 0.0, 0};
    for (Agnode_t *n = agfstnode(g); n; n = agnxtnode(g, n))
        if (!reduce_from_node(run, g, n, &gs))
            return false;
    if (run->verbose)
        std::fprintf(stderr, "Finished graph %s: %.02f secs.\n", agnameof(g), gs.seconds);
    marks.reset();
    agwrite(g, out);
    output_flush(out);
    return true;
}

int slimlink_main(int argc, char **argv) {
    slimlink_run run;
    run.program_name = argc > 0 && argv[0] ? argv[0] : "slimlink";
    output_check_stdout(run.program_name, 1);
    opterr = 0;
    int c;
    while ((c = getopt(argc, argv, "v")) != -1) {
        if (c == 'v') {
            run.verbose = true;
        } else if (optopt == '?') {
            std::printf(usage_text, run.program_name);
            std::exit(0);
        } else {
            std::fprintf(stderr, "%s: option -%c unrecognized - ignored\n", run.program_name, optopt);
        }
    }
    char **files = optind < argc ? argv + optind : nullptr;
    ingraphs_seq seq;
    if (!ingraphs_new_reader(&seq, files, read_input))
        return 1;
    while (Agraph_t *g = ingraphs_next(&seq)) {
        bool done = slimlink_graph(&run, g, stdout);
        agclose(g);
        if (!done)
            return 1;
    }
    return 0;
}
