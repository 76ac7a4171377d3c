// Fast floating-point start-up: flush-to-zero and denormals-are-zero for the
// whole process, switched on before main runs, so that the programs (and the
// layout library working inside dot) never take the slow path on subnormals.
#include <xmmintrin.h>

namespace {

constexpr unsigned mxcsr_ftz = 0x8000;  // flush-to-zero
constexpr unsigned mxcsr_daz = 0x0040;  // denormals-are-zero

__attribute__((constructor)) void fast_fp_startup() { _mm_setcsr(_mm_getcsr() | mxcsr_ftz | mxcsr_daz); }

}  // namespace
