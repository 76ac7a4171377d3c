#include "passgraph.h"

#include "output.h"

#include <cstdlib>
#include <unistd.h>

namespace {

const char usage_text[] =
    "Usage: passgraph [-p?] <files>\n"
    "  -p - check for valid DOT\n"
    "  -? - print usage\n"
    "If no files are specified, stdin is used\n";

}  // namespace

int passgraph_run(ingraphs_seq *seq, bool check_only, FILE *out) {
    while (Agraph_t *g = ingraphs_next(seq)) {
        if (!check_only) {
            agwrite(g, out);
            output_flush(out);
        }
        agclose(g);
    }
    int status = ingraphs_errors(seq) | agerrors();
    // The system keeps only the low 8 bits: never let a failure read as 0.
    return status > 255 ? 255 : status;
}

int passgraph_main(int argc, char **argv) {
    output_check_stdout("passgraph", 1);
    bool check_only = false;
    opterr = 0;
    int c;
    while ((c = getopt(argc, argv, "p")) != -1) {
        if (c == 'p') {
            check_only = true;
        } else if (optopt == '?') {
            std::fputs(usage_text, stdout);
            std::exit(0);
        } else {
            std::fprintf(stderr, "passgraph: option -%c unrecognized - ignored\n", optopt);
        }
    }
    char **files = optind < argc ? argv + optind : nullptr;
    ingraphs_seq seq;
    if (!ingraphs_new_reader(&seq, files, read_input))
        return 1;
    return passgraph_run(&seq, check_only, stdout);
}
