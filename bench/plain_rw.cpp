// The yardstick for passgraph: cgraph's own reader and writer in a plain
// loop, with none of the programs' checks.  usage: plain_rw [FILE...]
#include <cgraph.h>

#include <cstdio>

namespace {

void copy_graphs(FILE *in) {
    while (Agraph_t *g = agread(in, nullptr)) {
        agwrite(g, stdout);
        agclose(g);
    }
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2)
        copy_graphs(stdin);
    for (int i = 1; i < argc; ++i) {
        FILE *in = std::fopen(argv[i], "r");
        if (!in) {
            std::perror(argv[i]);
            return 1;
        }
        copy_graphs(in);
        std::fclose(in);
    }
    return 0;
}
