// _cbprobe_legacy: the same callbacks and capsules as _cbprobe, made with the
// older convention that drops the pending exception when the capsule cannot
// be made, so that such a failure surfaces as the interpreter's SystemError.
#include "cbprobe_core.h"

namespace {

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT, "_cbprobe_legacy", nullptr, -1, cbprobe::methods</*drop_error=*/true>,
    nullptr, nullptr, nullptr, nullptr,
};

}  // namespace

PyMODINIT_FUNC PyInit__cbprobe_legacy() {
    return create_module(&module_def);
}
