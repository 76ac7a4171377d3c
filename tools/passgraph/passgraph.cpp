// passgraph: reads every graph of its inputs and writes it back unchanged,
// or with -p only checks that it parses.  Cost: that of cgraph's reading
// and writing, linear in the size of the text; one graph is held at a time.
#include "passgraph.h"

#include "output.h"
#include "startup.h"

#include <unistd.h>

namespace {

const char usage_text[] =
    "Usage: passgraph [-p?] <files>\n"
    "  -p - check for valid DOT\n"
    "  -? - print usage\n"
    "If no files are specified, stdin is used\n";

const program_traits traits = {"passgraph",
                               name_form::fixed,
                               usage_text,
                               true,
                               1,
                               unknown_option::ignored,
                               "passgraph: Out of memory\n"};

}  // namespace

int passgraph_run(ingraphs_seq *seq, bool check_only, FILE *out) {
    while (Agraph_t *g = ingraphs_next(seq)) {
        if (!check_only)
            output_graph(g, out);
        agclose(g);
    }
    return exit_status(ingraphs_errors(seq) | agerrors());
}

int passgraph_main(int argc, char **argv) {
    program_begin(&traits, argc, argv);
    bool check_only = false;
    while (program_option(argc, argv, "p") != -1)
        check_only = true;
    if (check_only)
        output_standard_output_unused();
    ingraphs_seq seq;
    return passgraph_run(ingraphs_operands(&seq, argc, argv), check_only, stdout);
}
