// Drawing one graph for every output job, and the check that each job's
// renderer produced something for it.
#pragma once

#include <gvc.h>

// Renders g for every job of the context and ends the jobs' output, as
// gvRenderJobs and gvFinalize do, through the driver's checked files.  Some
// renderers produce nothing for a graph and say nothing (an icon wider than
// 256 pixels, an image format the library was built without): each such job
// is reported, "NAME: the FORMAT renderer produced no output for graph G",
// and a file it left empty is removed.  Returns the number of such jobs.
// Jobs that draw on a display, and image maps (empty for a graph without
// links), are not checked.
int dot_render_jobs(GVC_t *gvc, Agraph_t *g);
