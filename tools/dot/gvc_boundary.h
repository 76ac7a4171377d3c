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
