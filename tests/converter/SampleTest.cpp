// The example document converted with the options the demo ticks by default,
// against a reviewed expected file.
#include "Fixture.h"

using namespace tarnock;
using namespace tarnock::test;

namespace {

// The demo's converter: its stored settings and its default ticks.
void SetUpLikeTheDemo(TTarnock& T) {
    T.BodyOptions().Add("BGCOLOR=#CCCCCC");
    T.DefaultFontName = "Arial,Helvetica";
    T.DefaultFontSize = 10;
    T.MetaContentType = "text/html;CHARSET=iso8859-1";
    EXPECT_TRUE(FileExists(TARNOCK_TEST_DATA "/sample.template.html"));
    T.Template = ReadFile(TARNOCK_TEST_DATA "/sample.template.html");
    T.Title = "Tarnock conversion of sample.rtf";
    for (auto o : {toOptimize, toWrapHTML, toUseColors, toUseDefaultFont, toUseTitle, toProcessFontFace,
                   toProcessFontSize, toMoreCompatible, toHyperlinks, toNoClosingTags, toUseTemplate, toEmbeddedHTML})
        T.SetOption(o, true);
}

}  // namespace

TEST(Sample, ConvertsToTheReviewedDocument) {
    TTarnock t;
    SetUpLikeTheDemo(t);
    TStringList lines;  // the line rule, as when converting the file
    lines.LoadFromFile(TARNOCK_SOURCE_DIR "/examples/sample.rtf");
    std::string html;
    t.ConvertRTFString(lines.Text(), html);
    EXPECT_TRUE(FileExists(TARNOCK_TEST_DATA "/sample.expected.html"));
    const std::string expected = ReadFile(TARNOCK_TEST_DATA "/sample.expected.html");
    if (html != expected) {
        WriteFile(TARNOCK_TEST_DATA "/../../build/sample.actual.html", html);
        FAIL() << "sample.rtf converts differently; the result is in build/sample.actual.html";
    }
}
