#include "cgraph_boundary.h"

// Not declared in cgraph's headers: the generated scanner's own teardown.
extern "C" int aaglex_destroy(void);

void cgraph_reset_scanner() { aaglex_destroy(); }

void cgraph_set_reader(int (*afread)(void *, char *, int)) { AgIoDisc.afread = afread; }

void cgraph_set_writer(int (*putstr)(void *, const char *), int (*flush)(void *),
                       int (**putstr_was)(void *, const char *), int (**flush_was)(void *)) {
    *putstr_was = AgIoDisc.putstr;
    *flush_was = AgIoDisc.flush;
    AgIoDisc.putstr = putstr;
    AgIoDisc.flush = flush;
}

void cgraph_set_allocator(void *(*alloc)(void *, size_t), void *(*resize)(void *, void *, size_t, size_t)) {
    AgMemDisc.alloc = alloc;
    AgMemDisc.resize = resize;
}

Agedge_t *cgraph_detached_edge(Agedgepair_t *storage, Agnode_t *head) {
    *storage = Agedgepair_t{};
    storage->out.base.tag.objtype = AGOUTEDGE;
    storage->out.node = head;
    storage->in.base.tag.objtype = AGINEDGE;
    return &storage->out;
}
