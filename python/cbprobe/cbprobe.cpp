// _cbprobe: native filter and transform callbacks handed out in capsules that
// own their parameter blocks.  Failures keep the exception that caused them.
#include "cbprobe_core.h"

namespace {

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT, "_cbprobe", nullptr, -1, cbprobe::methods</*drop_error=*/false>,
    nullptr, nullptr, nullptr, nullptr,
};

}  // namespace

PyMODINIT_FUNC PyInit__cbprobe() {
    return create_module(&module_def);
}
