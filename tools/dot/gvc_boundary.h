// The one place where the driver reaches past gvc's documented interface.
// tools/dot/CMakeLists.txt checks at configure time that the gvc being
// built against still has it.
#pragma once

#include <gvc.h>
#include <gvcjob.h>

// The context's first output job (the rest follow through GVJ_t::next, a
// field of the plug-in interface's public job record).  Exported by gvc but
// declared only in its private headers; the driver needs the jobs to open
// the "-o" files through checked streams, to know the output formats
// before the library acts on them, and to count what each one writes.
extern "C" GVJ_t *gvjobs_first(GVC_t *gvc);

// The start of the context's record, which gvc declares only privately:
// its common settings (a public type), then the input files the command
// line named and the graph read last, which the driver needs to give the
// "-O" files gvc's names before gvc opens them.
struct gvc_graph_record {
    GVC_t *gvc;
    gvc_graph_record *next;
    char *input_filename;  // nullptr: the standard input
    int graph_index;       // 0 for the first graph of its input
    Agraph_t *g;
};
struct gvc_context_head {
    GVCOMMON_t common;
    char *config_path;
    boolean config_found;
    char **input_filenames;  // null-terminated; nullptr: the standard input
    gvc_graph_record *graphs;
    gvc_graph_record *current;  // nullptr until a graph is read
};

inline const gvc_context_head &gvc_head(GVC_t *gvc) {
    return *reinterpret_cast<const gvc_context_head *>(gvc);
}
