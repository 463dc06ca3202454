// The Markdown converter's cases (cases/*.txt, format in CaseFile.h): each
// example's RTF converted under its options line (--no-images,
// --keep-hidden) must give the expected Markdown, or "error: MESSAGE" for a
// document the converter refuses. Every example's Markdown is also rendered
// as GitHub renders it (cmark-gfm, raw HTML kept): the HTML must be safe and
// every element closed, and the Markdown must read the same once cmark-gfm
// has written it again (nothing in it depends on how it was spelt).
#include "CaseFile.h"
#include "GfmRender.h"
#include "Html5Check.h"
#include "Markdown.h"
#include "MarkupSafety.h"
#include "Output.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace tarnock;
using tarnock::test::TCase;

const std::filesystem::path kCases = std::filesystem::path(TARNOCK_SOURCE_DIR) / "tests" / "markdown" / "cases";

markdown::TOptions OptionsOf(const std::string& Line) {
    markdown::TOptions options;
    std::istringstream words(Line);
    for (std::string word; words >> word;) {
        if (word == "--no-images")
            options.Images = false;
        else if (word == "--keep-hidden")
            options.KeepHidden = true;
        else
            ADD_FAILURE() << "options line: unknown flag " << word;
    }
    return options;
}

class MarkdownCase : public ::testing::TestWithParam<TCase> {};

TEST_P(MarkdownCase, GivesTheMarkdown) {
    const TCase& c = GetParam();
    ASSERT_TRUE(c.Error.empty()) << c.Error;
    SCOPED_TRACE(c.Path + ": " + c.Why);
    const markdown::TOptions options = OptionsOf(c.Options);
    std::string got;
    try {
        got = markdown::Convert(c.Rtf, options);
    } catch (const markdown::Error& e) {
        got = std::string("error: ") + e.what() + "\n";
    }
    if (got != c.Expected && test::Blessing()) test::Bless(c, got);
    ASSERT_EQ(c.Expected, got);
    if (got.rfind("error: ", 0) == 0) return;

    std::string chunks;
    markdown::Convert(c.Rtf, options, [&](std::string_view Chunk) { chunks.append(Chunk); });
    EXPECT_EQ(got, chunks) << "the sink form";
    EXPECT_TRUE(html5::IsValidUtf8(got));
    for (const bool footnotes : {false, true}) {
        SCOPED_TRACE(footnotes ? "rendered with footnotes" : "rendered without footnotes");
        const std::string html = test::RenderGfm(got, footnotes);
        EXPECT_EQ("", test::UnsafeMarkup(html)) << html;
        EXPECT_EQ("", test::UnclosedElements(html)) << html;
        EXPECT_EQ(test::WithoutWriterArtifacts(html), test::RenderedAgain(got, footnotes)) << "written again";
    }
}

INSTANTIATE_TEST_SUITE_P(Markdown, MarkdownCase, ::testing::ValuesIn(test::ReadCases(kCases)),
                         [](const auto& Info) { return Info.param.Name; });

}  // namespace
