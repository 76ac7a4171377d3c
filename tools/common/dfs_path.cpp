/*
 * A growable heap stack of search steps, each holding a node and its current out-edge, freed by
 * the destructor.
 */
#include "dfs_path.h"

#include "memory.h"

#include <cstdlib>

dfs_path::~dfs_path() { std::free(steps); }

void dfs_push(dfs_path *p, Agraph_t *g, Agnode_t *n) {
    if (p->depth == p->capacity) {
        // Capacity doubles from 1024 (1024, 2048, 4096…), so pushes cost amortized constant time.
        size_t capacity = p->capacity ? 2 * p->capacity : 1024;
        p->steps = static_cast<dfs_step *>(checked_realloc(p->steps, capacity * sizeof(dfs_step)));
        p->capacity = capacity;
    }
    // A new step starts at n's first out-edge.
    p->steps[p->depth++] = {n, agfstout(g, n)};
}
