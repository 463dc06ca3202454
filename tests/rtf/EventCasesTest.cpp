// The reader's events for small documents, as data: cases/*.txt in the case
// format (CaseFile.h), each example's expected output the events its RTF
// gives (see EventDump.h).
#include "CaseFile.h"
#include "EventDump.h"
#include "RtfRecorder.h"

#include <gtest/gtest.h>

namespace {

using tarnock::test::TCase;

// Each example found under this directory becomes a test of its own, which reads the example's RTF
// into a TEventDump and compares the dump with the expected lines. Errors in a case file travel
// inside the case and fail its test. The CaseFile tests check the parser itself on texts held in
// memory.
const std::filesystem::path kCases = std::filesystem::path(TARNOCK_SOURCE_DIR) / "tests" / "rtf" / "cases";

class EventCase : public ::testing::TestWithParam<TCase> {};

TEST_P(EventCase, GivesTheEvents) {
    const TCase& c = GetParam();
    // Checked first, since a case with a parse error may have no usable RTF or expected output.
    ASSERT_TRUE(c.Error.empty()) << c.Error;
    ASSERT_FALSE(c.HasOptions) << c.Path << ": the reader takes no options";
    tarnock::testing::TEventDump dump;
    tarnock::rtf::Read(c.Rtf, dump);
    // The comparison below still runs after blessing.
    if (dump.Out != c.Expected && tarnock::test::Blessing()) tarnock::test::Bless(c, dump.Out);
    EXPECT_EQ(c.Expected, dump.Out) << c.Path << ": " << c.Why << c.Rtf;
}

// The format itself: what an example holds, and that a file breaking the
// format fails instead of losing examples.
TEST(CaseFile, ReadsHeadedExamples) {
    // The second example covers the edges: a comment without a space after #, an empty expected
    // output, and an options line whose outer blanks are trimmed.
    const auto cases = tarnock::test::ParseCases(
        "# about the file\n\n=== one\n# why\n# and more\n\n{\\rtf1\n a}\n---\nout\n\nput\n\n\n"
        "=== two\n#why\n{\\rtf1}\n---\noptions:  --fragment \n\n",
        "f", "f.txt");
    ASSERT_EQ(2u, cases.size());
    EXPECT_EQ("f_one", cases[0].Name);
    EXPECT_EQ("why\nand more\n", cases[0].Why);
    EXPECT_EQ("{\\rtf1\n a}\n", cases[0].Rtf);
    EXPECT_EQ("out\n\nput\n", cases[0].Expected) << "blank lines inside kept, after it dropped";
    EXPECT_FALSE(cases[0].HasOptions);
    EXPECT_EQ("f_two", cases[1].Name);
    EXPECT_EQ("", cases[1].Expected);
    EXPECT_TRUE(cases[1].HasOptions);
    EXPECT_EQ("--fragment", cases[1].Options);
    for (const auto& c : cases) EXPECT_EQ("", c.Error);
}

TEST(CaseFile, BrokenFilesFailWithTheirLine) {
    const struct {
        const char* Text;
        const char* Error;
    } broken[] = {
        {"", "f.txt:0: no \"=== NAME\" heading"},
        {"text\n=== a\n# w\nx\n---\n", "f.txt:1: text before the first"},
        {"=== a b\n", "f.txt:1: a heading names its example"},
        {"=== a\n# w\n{\\rtf1}\n=== b\n", "f.txt:4: example f_a has no \"---\" line"},
        {"=== a\n{\\rtf1}\n---\n", "f.txt:3: example f_a has no comment"},
        {"=== a\n# w\nx\n---\n=== a\n", "f.txt:5: two examples named a"},
        {"=== a\n# w\nx\n---\noptions:\nmore\n", "f.txt:6: only blank lines may follow"},
    };
    for (const auto& b : broken) {
        const auto cases = tarnock::test::ParseCases(b.Text, "f", "f.txt");
        // Must hold before back() is called: even an empty text has to yield a case that carries
        // the error.
        ASSERT_FALSE(cases.empty()) << b.Text;
        // rfind from position 0 can match just at the start, so this tests for a prefix and leaves
        // the rest of the message free.
        EXPECT_EQ(0u, cases.back().Error.rfind(b.Error, 0)) << b.Text << " gave " << cases.back().Error;
    }
}

// gtest needs unique names here, which the file prefix in Name, as in f_one, helps to give.
INSTANTIATE_TEST_SUITE_P(Rtf, EventCase, ::testing::ValuesIn(tarnock::test::ReadCases(kCases)),
                         [](const auto& Info) { return Info.param.Name; });

}  // namespace
