// The Tcl/Tk functions the photo commands call.  The module links neither
// Tcl nor Tk: the loader fills these slots at import from whatever Tcl/Tk
// the process already has, and they are only read afterwards.
#pragma once

#include "module_init.h"
#include <tcl.h>
#include <tk.h>

#define PHOTOBRIDGE_EXPORT __attribute__((visibility("default")))

namespace photobridge {

using create_command_fn = Tcl_Command (*)(Tcl_Interp *, const char *, Tcl_CmdProc *, ClientData,
                                          Tcl_CmdDeleteProc *);
using append_result_fn = void (*)(Tcl_Interp *, ...);
using photo_get_image_fn = int (*)(Tk_PhotoHandle, Tk_PhotoImageBlock *);
using find_photo_fn = Tk_PhotoHandle (*)(Tcl_Interp *, const char *);
// Tk 8.5 and later: the interpreter comes first and a result code is returned.
using put_block_85_fn = int (*)(Tcl_Interp *, Tk_PhotoHandle, Tk_PhotoImageBlock *, int, int, int,
                                int, int);
// Tk 8.4: no interpreter, no result.
using put_block_84_fn = void (*)(Tk_PhotoHandle, Tk_PhotoImageBlock *, int, int, int, int, int);
using set_size_84_fn = void (*)(Tk_PhotoHandle, int, int);

extern create_command_fn tcl_create_command;
extern append_result_fn tcl_append_result;
extern photo_get_image_fn tk_photo_get_image;
extern find_photo_fn tk_find_photo;
extern put_block_85_fn tk_photo_put_block;
extern put_block_84_fn tk_photo_put_block_84;
extern set_size_84_fn tk_photo_set_size_84;
// 1 when the Tk found has the 8.4 interface (no Tk_PhotoPutBlock_Panic), else 0.
extern int32_t tk_84_interface;

}  // namespace photobridge

extern "C" {
PHOTOBRIDGE_EXPORT int load_tkinter_funcs(void);
PHOTOBRIDGE_EXPORT int _func_loader(void *lib);
PHOTOBRIDGE_EXPORT void *_dfunc(void *lib_handle, const char *func_name);
PHOTOBRIDGE_EXPORT char *fname2char(PyObject *fname);
}
