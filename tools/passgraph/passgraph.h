// passgraph: reads graphs and writes them back, or only checks that they parse.
#pragma once

#include "ingraphs.h"

#include <cstdio>

// Reads every graph the sequencer hands out; unless check_only, writes each
// to out.  Returns the exit status: failed inputs OR-ed with cgraph's error
// indication, kept non-zero when it does not fit in an exit status.
int passgraph_run(ingraphs_seq *seq, bool check_only, FILE *out);

// The whole program, as main calls it.
int passgraph_main(int argc, char **argv);
