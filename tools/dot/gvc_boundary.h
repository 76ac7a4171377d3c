// The one place where the driver reaches past gvc's documented interface.
// tools/dot/CMakeLists.txt checks at configure time that the gvc being
// built against still has it.
#pragma once

#include <gvc.h>
#include <gvcjob.h>

// The context's first output job (the rest follow through GVJ_t::next, a
// field of the plug-in interface's public job record).  Exported by gvc but
// declared only in its private headers; the driver needs the jobs to open
// the "-o" files through checked streams and to know the output formats
// before the library acts on them.
extern "C" GVJ_t *gvjobs_first(GVC_t *gvc);
