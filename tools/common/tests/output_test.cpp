/*
 * Checks the programs' output and allocation policies through their exit status and stderr.
 * program_begin makes a failed write to the standard output end the run with the traits' failure
 * status, 7, while a run whose output was written keeps its own status. output_close reports a
 * failed write to a named file. memory_policy_install makes any failing allocation entry point end
 * the run with "Out of memory". Each run that must end the process does so in a child of
 * EXPECT_EXIT.
 */
#include "memory.h"
#include "output.h"
#include "startup.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

namespace {

// Its 7 is the status every failing run below is expected to exit with.
const program_traits prog = {"prog", name_form::fixed, "", false, 7, unknown_option::ignored};
char arg0[] = "prog";
char *argv[] = {arg0, nullptr};

// The run's standard output goes to path, through the checked stream.
void begin_writing_to(const char *path) {
    // Exit code 42 matches no expectation, so a failed redirection shows up as a failed test.
    int fd = open(path, O_WRONLY);
    if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0)
        std::_Exit(42);
    // The run begins only after the redirection, so its check watches the redirected descriptor.
    program_begin(&prog, 1, argv);
}

TEST(OutputCheck, LostStandardOutputFailsTheRun) {
    EXPECT_EXIT(
        {
            begin_writing_to("/dev/full");
            std::fputs("digraph {}\n", stdout);
            std::fflush(stdout);
            std::exit(0);
        },
        testing::ExitedWithCode(7), "^prog: error writing standard output: No space left on device\n$");
}

TEST(OutputCheck, WrittenStandardOutputKeepsTheStatus) {
    EXPECT_EXIT(
        {
            begin_writing_to("/dev/null");
            std::fputs("digraph {}\n", stdout);
            std::exit(3);
        },
        testing::ExitedWithCode(3), "^$");
}

TEST(OutputCheck, ClosingAFullFileReportsIt) {
    program_identify(&prog, 1, argv);
    FILE *f = output_open("/dev/full");
    ASSERT_NE(f, nullptr);
    testing::internal::CaptureStderr();  // flushes every stream: before the write
    std::fputs("x", f);
    // The byte still sits in the stream's buffer, so the failure shows only when the stream is
    // closed.
    EXPECT_FALSE(output_close(f));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "prog: error writing /dev/full: No space left on device\n");
}

#if !defined(__SANITIZE_ADDRESS__)
// Without a sanitizer the C library's entry points themselves are checked;
// a size that overflows on the way must fail as well.
TEST(AllocationPolicy, EveryEntryPointEndsTheRunInTheProgramsWords) {
    // volatile keeps the compiler from folding or dropping the requests.
    static volatile size_t huge = SIZE_MAX;
    // calloc's count times size, SIZE_MAX/2 * 4, overflows. The aligned_alloc size is rounded down
    // to a multiple of the 64-byte alignment, as aligned_alloc requires.
    void *(*const requests[])() = {
        [] { return std::malloc(huge); },
        [] { return std::calloc(huge / 2, 4); },
        [] { return std::realloc(nullptr, huge); },
        [] { return aligned_alloc(64, huge & ~size_t{63}); },
        [] { return valloc(huge); },
        [] { return pvalloc(huge); },
        [] {
            void *p = nullptr;
            return posix_memalign(&p, 64, huge) == 0 ? p : nullptr;
        },
    };
    // Each request runs in its own child; printing its result keeps the call from being removed.
    for (auto request : requests)
        EXPECT_EXIT(
            {
                program_identify(&prog, 1, argv);
                memory_policy_install();
                std::printf("%p", request());
                std::_Exit(0);
            },
            testing::ExitedWithCode(7), "^prog: Out of memory\n$");
}
#endif

}  // namespace
