#include "dot.h"

#include "cgraph_util.h"
#include "dot_io.h"
#include "dot_render.h"
#include "ingraphs.h"
#include "output.h"
#include "process_guard.h"
#include "startup.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Exported by gvc without a declaration in its headers.
extern "C" {
extern int GvExitOnUsage;        // non-zero: gvParseArgs ends the process after its usage text
extern int MemTest;              // memory-test iterations asked for on the command line
extern char *CmdName;            // the program name in the usage text
int dotneato_usage(int status);  // the usage text; a non-zero status: on stderr, then that exit
}

GVC_t *gv_context = nullptr;
Agraph_t *volatile current_graph = nullptr;

namespace {

// Only the terminating pair: nothing is built in, every plug-in is found by
// the library's demand loading.
const lt_symlist_t preloaded_plugins[] = {{nullptr, nullptr}};

constexpr int test_nodes = 5;

constexpr size_t layout_stack = size_t{256} << 20;

Agraph_t *read_next_graph(GVC_t *gvc) {
    stack_phase reading("reading");
    return gvNextInputGraph(gvc);
}

}  // namespace

GVC_t *dot_new_context() { return gvContextPlugins(preloaded_plugins, 1); }

Agraph_t *dot_test_graph() {
    Agraph_t *g = agopen(mutable_str("new_graph"), Agdirected, nullptr);
    std::array<Agnode_t *, test_nodes> nodes{};
    for (int i = 0; i < test_nodes; i++) {
        char name[16];
        std::snprintf(name, sizeof name, "%d", i);
        nodes[i] = agnode(g, name, 1);
        agbindrec(nodes[i], mutable_str("Agnodeinfo_t"), sizeof(Agnodeinfo_t), 1);
    }
    for (int i = 0; i < test_nodes; i++) {
        for (int j = i + 1; j < test_nodes; j++) {
            Agedge_t *e = agedge(g, nodes[i], nodes[j], nullptr, 1);
            agbindrec(e, mutable_str("Agedgeinfo_t"), sizeof(Agedgeinfo_t), 1);
        }
    }
    Agraph_t *cluster = agsubg(g, mutable_str("cluster1"), 1);
    agsubnode(cluster, nodes[0], 1);
    return g;
}

void dot_memory_test(GVC_t *gvc) {
    for (;;) {
        int tested = MemTest;
        // A 32-bit counter that wraps: a negative start runs until interrupted.
        MemTest = static_cast<int>(static_cast<unsigned>(tested) - 1u);
        if (tested == 0)
            break;
        // The test graph is never handed to the interrupt handler: nobody
        // asked for it to be drawn, and drawing a graph whose layout has
        // only begun, or is being freed, crashes the library.
        Agraph_t *g = dot_test_graph();
        gvLayoutJobs(gvc, g);
        gvFreeLayout(gvc, g);
        agclose(g);
    }
}

int dot_process_graph(GVC_t *gvc, Agraph_t *g) {
    {
        stack_phase laying_out("laying out");
        gvLayoutJobs(gvc, g);
    }
    stack_phase writing("writing");
    int unproduced = dot_render_jobs(gvc, g);
    // Each drawing reaches the standard output as it is finished.
    std::fflush(stdout);
    return std::max(agreseterrors(), unproduced > 0 ? 1 : 0);
}

int dot_input_loop(GVC_t *gvc) {
    Agraph_t *previous = nullptr;
    int worst = 0;
    for (;;) {
        dot_read_begin();
        Agraph_t *g = read_next_graph(gvc);
        bool failed = dot_read_end(g != nullptr);
        if (!g)
            break;
        // cgraph may report a read as failed and still hand back the part
        // it had built: that is no drawing of the input.
        if (failed) {
            agclose(g);
            continue;
        }
        current_graph = g;
        if (previous) {
            gvFreeLayout(gvc, previous);
            agclose(previous);
        }
        worst = std::max(worst, dot_process_graph(gvc, g));
        previous = g;
    }
    current_graph = nullptr;
    return worst;
}

int dot_exit_status(int worst_graph_errors, int context_status) {
    return exit_status(std::max(worst_graph_errors, context_status));
}

void on_interrupt(int signum) {
    // A second interrupt ends the process at once, should the library not
    // come back from the work below.
    std::signal(SIGINT, SIG_DFL);
    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, SIGINT);
    sigprocmask(SIG_UNBLOCK, &mask, nullptr);
    if (Agraph_t *g = current_graph) {
        dot_open_outputs(gv_context);
        gvRenderJobs(gv_context, g);
        dot_flush_outputs(gv_context);
    }
    gvFreeContext(gv_context);
    // What was drawn stays, but a script must not take it for a finished run.
    std::exit(128 + signum);
}

int dot_main(int argc, char **argv) {
    // The usage text is gvc's, which names the program after argv[0]'s last
    // part, as dot's own messages do.
    static const program_traits traits = {"dot", name_form::last_component, nullptr, false,
                                          1,     unknown_option::fatal};
    // The layout library recurses along paths of the graph, some 50 bytes
    // of stack per node: room for long ones, taken only as it is used.
    process_guard_grow_stack(layout_stack);
    program_begin(&traits, argc, argv);
    dot_io_begin(argc, argv);
    gv_context = dot_new_context();
    // As the sole argument, --help is gvc's own -? and --version our line.
    sole_option sole = program_sole_option(argc, argv);
    if (sole == sole_option::version) {
        program_print_version("dot", (std::string("gvc ") + gvcVersion(gv_context)).c_str());
        return 0;
    }
    char help_option[] = "-?";
    if (sole == sole_option::help)
        argv[1] = help_option;
    GvExitOnUsage = 1;
    // gvc names the program in its usage text only once it has taken in the
    // options, after the values of -m and -L: a bad one would show "(null)".
    CmdName = const_cast<char *>(program_name());
    // gvc takes a lone "-" for an option whose letter is the string's end,
    // and puts that letter, a NUL byte, into its message: such an argument
    // is reported here as gvc reports any other unknown option.
    if (std::any_of(argv + 1, argv + argc, [](const char *arg) { return std::strcmp(arg, "-") == 0; })) {
        agerr(AGERR, "%s: option - unrecognized\n\n", program_name());
        dotneato_usage(1);
    }
    gvParseArgs(gv_context, argc, argv);
    dot_refuse_inputs_as_outputs(gv_context);
    if (!dot_displays_available(gv_context)) {
        gvFreeContext(gv_context);
        return 1;
    }
    std::signal(SIGUSR1, gvToggle);
    std::signal(SIGINT, on_interrupt);

    int worst = 0;
    if (MemTest != 0) {
        dot_memory_test(gv_context);
    } else if (Agraph_t *plugins = gvPluginsGraph(gv_context)) {
        current_graph = plugins;
        worst = dot_process_graph(gv_context, plugins);
        current_graph = nullptr;
    } else {
        worst = dot_input_loop(gv_context);
    }
    // The handler would release the context a second time: from here on an
    // interrupt simply ends the process.
    std::signal(SIGINT, SIG_DFL);
    bool output_failed = output_failed_files() > 0;
    // Inputs that opened but could not be read are one more indication.
    worst = std::max(worst, read_failures());
    // gvc's result adds cgraph's error level to its own count, which counts
    // the inputs that could not be opened; the level is one of the worst
    // indications instead, so that the status does not depend on where
    // those inputs stand.
    worst = std::max(worst, agreseterrors());
    int status = dot_exit_status(worst, gvFreeContext(gv_context));
    return output_failed ? std::max(status, 1) : status;
}
