// dot: the layout-and-render driver.  gvc owns the command line, the inputs,
// the layout engines and the output formats; the driver adds signal
// handling, a memory self-test and the exit status.
#pragma once

#include <gvc.h>

#include <cstdio>

// Process-wide because the interrupt handler reads them.  dot_main sets
// gv_context; every mode leaves current_graph null when it ends, so a
// caller that drives these functions itself only has to set gv_context.
extern GVC_t *gv_context;
extern Agraph_t *volatile current_graph;

// A context with no built-in plug-ins: every layout engine and renderer is
// loaded on demand from the library's installed plug-ins.
GVC_t *dot_new_context();

// The memory-test graph: directed "new_graph", nodes "0".."4" and the ten
// edges i->j (i < j), each carrying the layout library's record, and a
// subgraph "cluster1" holding node "0".  The caller closes it.
Agraph_t *dot_test_graph();

// Runs the memory test, counting MemTest down in place: an iteration for
// each non-zero value tested, so N iterations for N > 0 (MemTest then
// holds -1) and, for a negative N, until the process is interrupted.
void dot_memory_test(GVC_t *gvc);

// Lays out, renders and finalises one graph as the context's arguments say;
// returns the graph library's error indication for it (which is cleared).
int dot_process_graph(GVC_t *gvc, Agraph_t *g);

// Every input graph of the context in turn; each is released only once
// the next has been read, the last one not at all.  Returns the worst
// error indication.
int dot_input_loop(GVC_t *gvc);

// The exit status: the larger of the two indications, kept non-zero when
// it does not fit in an exit status.
int dot_exit_status(int worst_graph_errors, int context_status);

// SIGINT: renders current_graph if there is one, releases the context and
// ends the process with 128 + signum (130), never a success.
void on_interrupt(int signum);

// The whole program, as main calls it.
int dot_main(int argc, char **argv);
