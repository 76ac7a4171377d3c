#include "read_errors.h"

#include <cgraph.h>

namespace {

int discard(char *) { return 0; }

}  // namespace

int read_errors_begin() { return agreseterrors(); }

bool read_errors_end(int earlier) {
    bool raised = agerrors() >= AGERR;
    // cgraph keeps the highest level reported and has no call that sets it:
    // an error message that goes nowhere puts it back.
    if (earlier >= AGERR && !raised) {
        agusererrf was = agseterrf(discard);
        agerr(AGERR, "%s", "");
        agseterrf(was);
    }
    return raised;
}
