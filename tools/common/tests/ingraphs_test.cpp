/*
 * Tests the input sequencer from ingraphs.h. Each test writes its inputs into a temporary
 * directory of its own and builds a NULL-terminated operand list. It then creates a sequencer
 * whose default stream is an in-memory stream and whose close goes through counting_close, and
 * pulls every graph out with drain. The checks compare the graph names in order, the captured
 * stderr, ingraphs_errors and the number of closes, and some read the sequencer's stream and pos
 * fields.
 */
#include "ingraphs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// SetUp resets both. Every sequencer made here closes through counting_close, so a test can check
// how many inputs were closed and which stream was closed last.
int closes = 0;
void *closed_last = nullptr;
int counting_close(void *fp) {
    ++closes;
    closed_last = fp;
    return std::fclose(static_cast<FILE *>(fp));
}

class Sequencer : public testing::Test {
protected:
    fs::path dir;
    std::vector<std::string> names;
    std::vector<char *> argv;
    std::string stdin_text;
    FILE *fake_stdin = nullptr;

    void SetUp() override {
        // The process id and the test's name keep runs and tests from sharing files; TearDown
        // removes the whole directory.
        dir = fs::temp_directory_path() / ("ingraphs_test." + std::to_string(::getpid()) + "." +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        closes = 0;
        closed_last = nullptr;
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string file(const std::string &name, const std::string &text) {
        // The temporary ofstream is flushed and closed at the end of this statement, so the file
        // is complete before any sequencer opens it.
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    }

    // Builds the NULL-terminated operand list the way main hands it over.
    char **list(std::vector<std::string> operands) {
        // names owns the strings and argv points into them, so each call replaces and invalidates
        // the list returned before.
        names = std::move(operands);
        argv.clear();
        for (auto &n : names)
            argv.push_back(n.data());
        argv.push_back(nullptr);
        return argv.data();
    }

    ingraphs_seq *make(ingraphs_seq *sp, char **files, const std::string &standard_input = "") {
        // A lone space holds no graph, so an empty default input still yields nothing, and the
        // buffer given to fmemopen is never zero-length.
        stdin_text = standard_input.empty() ? " " : standard_input;
        // fmemopen reads straight from stdin_text's buffer, so that member must outlive the
        // stream.
        fake_stdin = fmemopen(stdin_text.data(), stdin_text.size(), "r");
        ingdisc d = {open_input, read_input, counting_close, fake_stdin};
        return ingraphs_new(sp, files, &d);
    }

    // Every graph the sequencer hands out, by name.
    static std::vector<std::string> drain(ingraphs_seq *sp) {
        std::vector<std::string> got;
        // Each graph's name is copied before the graph is closed.
        while (Agraph_t *g = ingraphs_next(sp)) {
            got.emplace_back(agnameof(g));
            agclose(g);
        }
        return got;
    }
};

using Names = std::vector<std::string>;

TEST_F(Sequencer, FilesInOrderWithSeveralGraphsEach) {
    auto a = file("a.gv", "digraph a1 { x -> y }\ndigraph a2 { }\ngraph a3 { p -- q }\n");
    auto b = file("b.gv", "digraph b1 { }\n");
    ingraphs_seq seq;
    // On success ingraphs_new returns the sequencer it was given.
    ASSERT_EQ(make(&seq, list({a, b})), &seq);
    CaptureStderr();
    EXPECT_EQ(drain(&seq), (Names{"a1", "a2", "a3", "b1"}));
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(ingraphs_errors(&seq), 0);
    EXPECT_EQ(closes, 2);
    // Once the last file is done, the sequencer holds no open stream.
    EXPECT_EQ(seq.stream, nullptr);
}

TEST_F(Sequencer, MissingFileBetweenTwoGoodOnes) {
    auto a = file("a.gv", "digraph a { }");
    auto c = file("c.gv", "digraph c { }");
    auto missing = (dir / "nope.gv").string();
    ingraphs_seq seq;
    make(&seq, list({a, missing, c}));
    CaptureStderr();
    // The missing file is reported only when the sequencer moves past a, not while a is read.
    Agraph_t *first = ingraphs_next(&seq);  // a, read before the failure is seen
    ASSERT_NE(first, nullptr);
    agclose(first);
    EXPECT_EQ(GetCapturedStderr(), "");
    CaptureStderr();
    EXPECT_EQ(drain(&seq), (Names{"c"}));
    EXPECT_EQ(GetCapturedStderr(), "Can't open " + missing + "\n");
    EXPECT_EQ(ingraphs_errors(&seq), 1);
}

TEST_F(Sequencer, OnlyMissingFiles) {
    auto m1 = (dir / "m1").string(), m2 = (dir / "m2").string(), m3 = (dir / "m3").string();
    ingraphs_seq seq;
    make(&seq, list({m1, m2, m3}));
    CaptureStderr();
    EXPECT_EQ(ingraphs_next(&seq), nullptr);
    EXPECT_EQ(GetCapturedStderr(), "Can't open " + m1 + "\nCan't open " + m2 + "\nCan't open " + m3 + "\n");
    EXPECT_EQ(ingraphs_errors(&seq), 3);
    // For three operands the test expects pos to have reached 4.
    EXPECT_EQ(seq.pos, 4);
}

TEST_F(Sequencer, EmptyFilesYieldNothingAndSayNothing) {
    auto e1 = file("e1.gv", "");
    auto e2 = file("e2.gv", "  \n\n");
    auto g = file("g.gv", "digraph g { }");
    ingraphs_seq seq;
    make(&seq, list({e1, e2, g}));
    CaptureStderr();
    EXPECT_EQ(drain(&seq), (Names{"g"}));
    EXPECT_EQ(GetCapturedStderr(), "");
    // Empty files are opened and closed like any other, all three counted.
    EXPECT_EQ(closes, 3);
    EXPECT_EQ(ingraphs_errors(&seq), 0);
}

TEST_F(Sequencer, NoOperandsReadsDefaultStreamOnceWithoutClosingIt) {
    ingraphs_seq seq;
    make(&seq, nullptr, "digraph s1 { }\ndigraph s2 { }\n");
    EXPECT_EQ(drain(&seq), (Names{"s1", "s2"}));
    // With no operands the default stream is never closed, so the test closes it itself.
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(seq.pos, 2);
    std::fclose(fake_stdin);
}

TEST_F(Sequencer, ParseErrorsNameTheInputAndEndThatFile) {
    auto bad = file("bad.gv", "digraph ok { }\n\ndigraph { a -> }\ndigraph never { }\n");
    auto next = file("next.gv", "digraph next { }");
    ingraphs_seq seq;
    make(&seq, list({bad, next}));
    CaptureStderr();
    EXPECT_EQ(drain(&seq), (Names{"ok", "next"}));
    std::string err = GetCapturedStderr();
    EXPECT_NE(err.find(bad + ": syntax error in line 3"), std::string::npos) << err;
    EXPECT_NE(agerrors(), 0);
    // cgraph's error level is process-wide; it is cleared so later tests start at zero.
    agreseterrors();
}

TEST_F(Sequencer, CommentOrStringLeftOpenAtTheEndOfAnInputEndsThere) {
    // The next input must be read from its start, with its own line numbers.
    auto comment = file("comment.gv", "digraph a { }\n/* never closed\n");
    auto next = file("next.gv", "digraph b { }\n/* c */ digraph c { }\ndigraph {\n -> }\n");
    // Reading stops at the NUL, inside a quoted string.
    auto quote = file("quote.gv", std::string("digraph q { }\n\"open\0rest\n", 25));
    ingraphs_seq seq;
    make(&seq, list({comment, next, quote, next, comment, "-"}), "digraph d { }\n");
    CaptureStderr();
    EXPECT_EQ(drain(&seq), (Names{"a", "b", "c", "q", "b", "c", "a", "d"}));
    std::string err = GetCapturedStderr();
    EXPECT_NE(err.find(next + ": syntax error in line 4"), std::string::npos) << err;
    agreseterrors();
}

TEST_F(Sequencer, StdinIsNamedInMessages) {
    ingraphs_seq seq;
    make(&seq, nullptr, "digraph {\n x -> \n");
    CaptureStderr();
    EXPECT_EQ(drain(&seq), Names{});
    std::string err = GetCapturedStderr();
    EXPECT_NE(err.find("<stdin>: syntax error in line"), std::string::npos) << err;
    agreseterrors();
    std::fclose(fake_stdin);
}

TEST_F(Sequencer, DashEntriesUseTheDefaultStreamAndCloseIt) {
    auto a = file("a.gv", "digraph a { }");
    // Each turn makes a new default stream, which the sequencer closes after reading it.
    for (const char *dash : {"-", "-x"}) {
        ingraphs_seq seq;
        make(&seq, list({a, dash}), "digraph fromstdin { }");
        EXPECT_EQ(drain(&seq), (Names{"a", "fromstdin"})) << dash;
        EXPECT_EQ(closed_last, fake_stdin) << dash;
        closes = 0;
    }
}

TEST_F(Sequencer, SecondDashAfterStdinClosedIsEmpty) {
    // The first sequencer closes its default stream; a later "-" must not
    // touch the closed stream.  One test owns this, as the state is per process.
    auto b = file("b.gv", "digraph b { }");
    ingraphs_seq seq;
    // The second "-" yields no graph and prints nothing.
    make(&seq, list({"-", "-", b}), "digraph once { }");
    CaptureStderr();
    EXPECT_EQ(drain(&seq), (Names{"once", "b"}));
    EXPECT_EQ(GetCapturedStderr(), "");
}

TEST_F(Sequencer, UnreadableInputIsReportedAndCounted) {
    // A directory opens for reading, but reading it fails with EISDIR.
    fs::create_directories(dir / "adir");
    auto d = (dir / "adir").string();
    auto g = file("g.gv", "digraph g { }");
    ingraphs_seq seq;
    make(&seq, list({d, g}));
    // Only the errors added after creation are compared, so the failed read must count exactly
    // one.
    int before = ingraphs_errors(&seq);
    CaptureStderr();
    EXPECT_EQ(drain(&seq), (Names{"g"}));
    EXPECT_EQ(GetCapturedStderr(), "Can't read " + d + ": Is a directory\n");
    EXPECT_EQ(ingraphs_errors(&seq), before + 1);
}

TEST_F(Sequencer, DisciplineWithUnsetMemberIsRefused) {
    ingraphs_seq seq;
    // The read member is null here; below, the default stream is.
    ingdisc d = {open_input, nullptr, close_input, stdin};
    CaptureStderr();
    EXPECT_EQ(ingraphs_new(&seq, nullptr, &d), nullptr);
    EXPECT_EQ(GetCapturedStderr(), "ingraphs: NULL field in ingdisc argument\n");
    d = {open_input, read_input, close_input, nullptr};
    CaptureStderr();
    EXPECT_EQ(ingraphs_new(&seq, nullptr, &d), nullptr);
    EXPECT_EQ(GetCapturedStderr(), "ingraphs: NULL field in ingdisc argument\n");
}

}  // namespace
