#include "output.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

TEST(OutputCheck, LostStandardOutputFailsTheRun) {
    EXPECT_EXIT(
        {
            if (!std::freopen("/dev/full", "w", stdout))
                std::_Exit(42);
            output_check_stdout("prog", 7);
            std::fputs("digraph {}\n", stdout);
            output_flush(stdout);
            std::exit(0);
        },
        testing::ExitedWithCode(7), "^prog: error writing standard output: No space left on device\n$");
}

TEST(OutputCheck, WrittenStandardOutputKeepsTheStatus) {
    EXPECT_EXIT(
        {
            if (!std::freopen("/dev/null", "w", stdout))
                std::_Exit(42);
            output_check_stdout("prog", 7);
            std::fputs("digraph {}\n", stdout);
            std::exit(3);
        },
        testing::ExitedWithCode(3), "^$");
}

TEST(OutputCheck, ClosingAFullFileReportsIt) {
    FILE *f = std::fopen("/dev/full", "w");
    ASSERT_NE(f, nullptr);
    testing::internal::CaptureStderr();  // flushes every stream: before the write
    std::fputs("x", f);
    EXPECT_FALSE(output_close(f, "out.gv"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              ": error writing out.gv: No space left on device\n");
}

}  // namespace
