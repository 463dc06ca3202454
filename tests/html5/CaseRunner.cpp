// The HTML5 converter's cases (cases/*.txt, format in CaseFile.h): each
// example's RTF converted under its options line must give the expected page,
// or "error: MESSAGE" for a document the converter refuses. The options line
// holds the tool's page flags, read by the tool's own parser; "--title=TEXT"
// takes the rest of the line. Every form of Convert must give the same bytes,
// valid UTF-8 with every element closed.
#include "CaseFile.h"
#include "Html5.h"
#include "Html5Check.h"
#include "Html5Options.h"
#include "Output.h"
#include "ToolIO.h"

#include <gtest/gtest.h>

namespace {

using namespace tarnock;
using tarnock::test::TCase;

const std::filesystem::path kCases = std::filesystem::path(TARNOCK_SOURCE_DIR) / "tests" / "html5" / "cases";

// The options line as the words of a command line.
std::vector<std::string> Words(const std::string& Line) {
    constexpr std::string_view kTitle = "--title=";
    std::vector<std::string> words;
    size_t at = 0;
    while ((at = Line.find_first_not_of(' ', at)) != std::string::npos) {
        if (Line.compare(at, kTitle.size(), kTitle) == 0) {
            words.push_back(Line.substr(at));
            break;
        }
        const size_t end = std::min(Line.find(' ', at), Line.size());
        words.push_back(Line.substr(at, end - at));
        at = end;
    }
    return words;
}

class Html5Case : public ::testing::TestWithParam<TCase> {};

TEST_P(Html5Case, GivesThePage) {
    const TCase& c = GetParam();
    ASSERT_TRUE(c.Error.empty()) << c.Error;
    SCOPED_TRACE(c.Path + ": " + c.Why);
    html5::TOptions options;
    try {
        options = cli::ParsePageFlags(Words(c.Options));
    } catch (const cli::UsageError& e) {
        FAIL() << "options line: " << e.Message;
    }

    std::string got;
    try {
        got = html5::Convert(c.Rtf, options);
    } catch (const html5::Error& e) {
        got = std::string("error: ") + e.what() + "\n";
    }
    if (got != c.Expected && test::Blessing()) test::Bless(c, got);
    ASSERT_EQ(c.Expected, got);
    if (got.rfind("error: ", 0) == 0) return;

    std::string chunks;
    html5::Convert(c.Rtf, options, [&](std::string_view Chunk) { chunks.append(Chunk); });
    EXPECT_EQ(got, chunks) << "the sink form";
    std::string body;
    const std::string head =
        html5::ConvertBodyFirst(c.Rtf, options, [&](std::string_view Chunk) { body.append(Chunk); });
    EXPECT_EQ(got, head + body) << "the body-first form";
    EXPECT_TRUE(html5::IsValidUtf8(got));
    EXPECT_EQ("", test::UnclosedElements(got));
}

INSTANTIATE_TEST_SUITE_P(Html5, Html5Case, ::testing::ValuesIn(test::ReadCases(kCases)),
                         [](const auto& Info) { return Info.param.Name; });

}  // namespace
