// The plain-text converter's cases (cases/*.txt, format in CaseFile.h): each
// example's RTF converted under its options line must give the expected
// text, or "error: MESSAGE" for a document the converter refuses. The options
// line holds the tool's text flags, read by the tool's own parser. The sink
// form must give the same bytes, valid UTF-8 within the output's bound.
#include "CaseFile.h"
#include "Output.h"
#include "Text.h"
#include "TextOptions.h"
#include "ToolIO.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace tarnock;
using tarnock::test::TCase;

const std::filesystem::path kCases = std::filesystem::path(TARNOCK_SOURCE_DIR) / "tests" / "text" / "cases";

std::vector<std::string> Words(const std::string& Line) {
    std::istringstream in(Line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

class TextCase : public ::testing::TestWithParam<TCase> {};

TEST_P(TextCase, GivesTheText) {
    const TCase& c = GetParam();
    ASSERT_TRUE(c.Error.empty()) << c.Error;
    SCOPED_TRACE(c.Path + ": " + c.Why);
    text::TOptions options;
    try {
        options = cli::ParseTextFlags(Words(c.Options));
    } catch (const cli::UsageError& e) {
        FAIL() << "options line: " << e.Message;
    }

    std::string got;
    try {
        got = text::Convert(c.Rtf, options);
    } catch (const text::Error& e) {
        got = std::string("error: ") + e.what() + "\n";
    }
    if (got != c.Expected && test::Blessing()) test::Bless(c, got);
    ASSERT_EQ(c.Expected, got);
    if (got.rfind("error: ", 0) == 0) return;

    std::string chunks;
    text::Convert(c.Rtf, options, [&](std::string_view Chunk) { chunks.append(Chunk); });
    EXPECT_EQ(got, chunks) << "the sink form";
    EXPECT_TRUE(html5::IsValidUtf8(got));
    EXPECT_LE(got.size(), c.Rtf.size() * text::kOutputFactor + text::kOutputSlack);
}

INSTANTIATE_TEST_SUITE_P(Text, TextCase, ::testing::ValuesIn(test::ReadCases(kCases)),
                         [](const auto& Info) { return Info.param.Name; });

}  // namespace
