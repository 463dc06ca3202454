// Documents written to hurt: font names, hex escapes and typed tags that try
// to add markup, and the quote that must not end a document. Each row is its
// own ctest entry; the ordinary forms these rows lean against are tested with
// their rules elsewhere.
#include "Fixture.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>

using namespace tarnock;
using namespace tarnock::test;
namespace fs = std::filesystem;

namespace {

// Fonts 1 and 2 are the names of the markup attacks; font 3 carries the
// characters that end a CSS declaration or rule, as hex escapes (a ";"
// would end the name itself).
const std::string kHostileHeader =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}{\\f1 \"><script>alert(2)</script>;}"
    "{\\f2 x\" onmouseover=\"alert(1)\" y;}{\\f3 a\\'7bb\\'7dc\\'5cd&e;}{\\f4'Quoted;}}"
    "{\\colortbl ;\\red255\\green0\\blue0;}\\pard ";

constexpr TTarnockOptions kFaces{toProcessFontFace};
constexpr TTarnockOptions kCSSFaces{toUseCSS, toProcessFontFace};

// The body HTML of a fragment after kHostileHeader, without closing tags and
// the final line break.
std::string HostileBody(const std::string& Fragment, TTarnockOptions Options) {
    TTarnock t;
    t.SetOptions(Options + toNoClosingTags);
    std::string html;
    t.ConvertRTFString(kHostileHeader + Fragment + "}", html);
    if (html.size() >= 2) html.resize(html.size() - 2);
    return html;
}

// One row: a fragment written after kHostileHeader, the options, the body.
struct THostileCase {
    const char* Name;
    const char* Fragment;
    TTarnockOptions Options;
    const char* Body;
};

const THostileCase kCases[] = {
    // Font names end neither their attribute nor their element.
    {"FontNameWithScriptInFace", "\\f1 a", kFaces, "<FONT FACE=\"&quot;&gt;&lt;script&gt;alert(2)&lt;/script&gt;\">a"},
    {"FontNameWithEventAttributeInFace", "\\f2 a", kFaces,
     "<FONT FACE=\"x&quot; onmouseover=&quot;alert(1)&quot; y\">a"},
    {"FontNameWithScriptInCSS", "\\f1 a", kCSSFaces,
     "<span style=\"font-family:&quot;&gt;&lt;script&gt;alert(2)&lt;/script&gt;; \">a"},
    {"FontNameWithEventAttributeInCSS", "\\f2 a", kCSSFaces,
     "<span style=\"font-family:x&quot; onmouseover=&quot;alert(1)&quot; y; \">a"},
    {"FontNameLeavesOutWhatEndsACSSRule", "\\f3 a", kCSSFaces, "<span style=\"font-family:abcd&amp;e; \">a"},
    {"FontNameKeepsBracesInFace", "\\f3 a", kFaces, "<FONT FACE=\"a{b}c\\d&amp;e\">a"},
    {"RealFontNameAsItIs", "\\f0 a", kFaces, "<FONT FACE=\"Times New Roman\">a"},

    // Hex escapes of & < > are escaped as typed ones are, under every option set.
    {"HexEscapedScriptWithoutOptions",
     "\\'3cscript\\'3ealert(1)\\'3c/script\\'3e",
     {},
     "&lt;script&gt;alert(1)&lt;/script&gt;"},
    {"HexEscapedAmpersand", "a\\'26b", {}, "a&amp;b"},
    {"HexEscapedLikeTyped", "\\'3cb\\'3e <b>", {toHyperlinks, toUseCSS}, "&lt;b&gt; &lt;b&gt;"},
    {"HexEscapedRawInTextOnly", "\\'3cb\\'3e\\'26 <b>&", {toTextOnly}, "<b>& <b>&"},
    {"HexEscapedRawBetweenMarkers", "x<html>\\'3cb\\'3ey\\'26</html>z\\'3c", {toEmbeddedHTML}, "x<b>y&z&lt;"},
    {"HexEscapedAnchorRestoredAsTyped", "\\'3ca href=\"u\"\\'3ex\\'3c/a\\'3e", {toHyperlinks}, "<a href=\"u\">x</a>"},

    // Typed tags come back only when safe.
    {"TypedScriptLinkStaysText",
     "<a href=\"javascript:alert(1)\">x</a>",
     {toHyperlinks},
     "&lt;a href=\"javascript:alert(1)\"&gt;x&lt;/a&gt;"},
    {"TypedEventAttributeStaysText",
     "<a href=\"x\" onclick=\"alert(1)\">x</a>",
     {toHyperlinks},
     "&lt;a href=\"x\" onclick=\"alert(1)\"&gt;x&lt;/a&gt;"},
    {"TypedImageWithErrorHandlerStaysText",
     "<img src=x onerror=alert(1)>",
     {toHyperlinks},
     "&lt;img src=x onerror=alert(1)&gt;"},
    {"TypedSafeLinkAndImage",
     "<a href=\"https://e.org/\" target=\"_blank\">e</a> <img src=\"p.png\" alt=\"P\">",
     {toHyperlinks},
     "<a href=\"https://e.org/\" target=\"_blank\">e</a> <img src=\"p.png\" alt=\"P\">"},
    {"TypedTagWithFormattingInsideStaysText",
     "<a href=\"x\\b y\">x</a>",
     {toHyperlinks},
     "&lt;a href=\"x<B>y\"&gt;x&lt;/a&gt;"},

    // A quote starts a hex escape only right after a backslash.
    {"ApostropheAfterUnicodeWord", "it\\u8217's", {}, "it's"},
    {"QuoteAfterWordIsTextAfterItsHTML", "\\b'x\\b0", {}, "<B>'x</B>"},
    {"QuoteAfterWordInFontName", "\\f4 a", kFaces, "<FONT FACE=\"'Quoted\">a"},
    {"QuoteAfterEscapedBackslashIsText", "\\\\'41", {}, "\\'41"},
    {"QuoteRightAfterBackslashIsAnEscape", "\\'41", {}, "A"},
};

// Names the case in test listings.
void PrintTo(const THostileCase& Case, std::ostream* Out) { *Out << Case.Name; }

class Hostile : public ::testing::TestWithParam<THostileCase> {};

TEST_P(Hostile, Document) {
    const THostileCase& c = GetParam();
    EXPECT_EQ(c.Body, HostileBody(c.Fragment, c.Options));
}

INSTANTIATE_TEST_SUITE_P(Cases, Hostile, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<THostileCase>& Info) {
                             return std::string(Info.param.Name);
                         });

// ---- Typed tags, line by line -----------------------------------------------

struct TLineCase {
    const char* Line;
    bool Restored;  // false: the line stays exactly as it is
};

void PrintTo(const TLineCase& Case, std::ostream* Out) { *Out << ::testing::PrintToString(Case.Line); }

class TypedTags : public ::testing::TestWithParam<TLineCase> {};

TEST_P(TypedTags, RestoredOnlyWhenSafe) {
    const std::string line = GetParam().Line;
    const std::string result = RestoreHyperlinks(line);
    if (!GetParam().Restored) {
        EXPECT_EQ(line, result);
        return;
    }
    // A restored tag is the line with its markers turned back, and nothing else.
    std::string expected = ReplaceText(line, "&lt;a href=", "<a href=", true, false);
    expected = ReplaceText(expected, "&lt;img src=", "<img src=", true, false);
    expected = ReplaceText(expected, "&lt;/a&gt;", "</a>", true, false);
    expected = ReplaceText(expected, "&gt;", ">", true, true);
    EXPECT_EQ(expected, result);
}

const TLineCase kLines[] = {
    // Every scheme the rule allows, relative targets, every allowed attribute.
    {"&lt;a href=\"http://e.org/\"&gt;x&lt;/a&gt;", true},
    {"&lt;a href=\"HTTPS://e.org/\"&gt;x&lt;/a&gt;", true},
    {"&lt;a href=mailto:a@e.org&gt;x&lt;/a&gt;", true},
    {"&lt;a href='ftp://e.org/f'&gt;x&lt;/a&gt;", true},
    {"&lt;a href=\"page.html#top\"&gt;x&lt;/a&gt;", true},
    {"&lt;a href=\"/a/b:c\"&gt;x&lt;/a&gt;", true},
    {"&lt;a href=\"?q=1&amp;r=javascript:2\"&gt;x&lt;/a&gt;", true},
    // A typed entity stays text ("&amp;#106;" is read as "&#106;", not as
    // "j"), so this target has no scheme.
    {"&lt;a href=\"&amp;#106;avascript:alert(1)\"&gt;x&lt;/a&gt;", true},
    {"&lt;a href=\"u\" name=\"n\" target=\"_blank\" title='T &amp; \"t\"'&gt;x&lt;/a&gt;", true},
    {"&lt;A HREF=u NAME=n&gt;x&lt;/A&gt;", true},
    {"&lt;img src=\"p.png\" alt=\"A\" width=\"10\" height=20 border=0 title='t'&gt;", true},
    {"&lt;img src=\"p.png\" /&gt;", true},
    {"&lt;img src=\"p.png\"/&gt;", true},
    // Schemes the rule refuses, however written.
    {"&lt;a href=\"javascript:alert(1)\"&gt;x&lt;/a&gt;", false},
    {"&lt;a href=JavaScript:alert(1)&gt;x&lt;/a&gt;", false},
    {"&lt;a href=\" javascript:alert(1)\"&gt;x&lt;/a&gt;", false},
    {"&lt;a href=\"java\tscript:alert(1)\"&gt;x&lt;/a&gt;", false},
    {"&lt;a href=\"vbscript:x\"&gt;x&lt;/a&gt;", false},
    {"&lt;img src=\"data:image/svg+xml,x\"&gt;", false},
    // Attributes the rule refuses, and values that could reach out.
    {"&lt;a href=\"x\" onclick=\"alert(1)\"&gt;x&lt;/a&gt;", false},
    {"&lt;a href=\"x\" OnMouseOver=alert(1)&gt;x&lt;/a&gt;", false},
    {"&lt;a href=\"x\" style=\"color:red\"&gt;x&lt;/a&gt;", false},
    {"&lt;a href=\"x\" alt=\"y\"&gt;x&lt;/a&gt;", false},
    {"&lt;a href=\"x\" download&gt;x&lt;/a&gt;", false},
    {"&lt;a href=\"x\"onclick=\"y\"&gt;x&lt;/a&gt;", false},
    {"&lt;a href=x\"onclick=\"y&gt;x&lt;/a&gt;", false},
    {"&lt;a href= title=x&gt;x&lt;/a&gt;", false},
    {"&lt;a href=\"x&gt;x&lt;/a&gt;", false},
    {"&lt;a href=\"x<B>\"&gt;x&lt;/a&gt;", false},
    {"&lt;img src=x onerror=alert(1)&gt;", false},
    {"&lt;img src=x href=y&gt;", false},
    {"&lt;img src=x target=y&gt;", false},
};

INSTANTIATE_TEST_SUITE_P(Lines, TypedTags, ::testing::ValuesIn(kLines),
                         [](const ::testing::TestParamInfo<TLineCase>& Info) {
                             return (Info.param.Restored ? "Restored" : "Refused") + std::to_string(Info.index);
                         });

// A face name is written at every use of its font: it keeps 255 bytes.
TEST(HostileFonts, LongNameKeepsItsFirst255Bytes) {
    for (const size_t length : {254, 255, 256, 60'000}) {
        const std::string name(length, 'N');
        TTarnock t;
        t.SetOptions({toProcessFontFace, toNoClosingTags});
        std::string html;
        t.ConvertRTFString("{\\rtf1{\\fonttbl{\\f0 " + name + ";}{\\f1 B;}}{\\colortbl ;}\\pard\\f0 x\\f1 y}", html);
        EXPECT_EQ("<FONT FACE=\"" + name.substr(0, 255) + "\">x<FONT FACE=\"B\">y\r\n", html) << length;
    }
}

// ---- Errors that stay -------------------------------------------------------

TEST(HostileErrors, BrokenEscapeRightAfterBackslashStillFails) {
    TTarnock t;
    std::string html = "untouched";
    EXPECT_EQ("'$zz' is not a valid integer value",
              ErrorOf([&] { t.ConvertRTFString(kHostileHeader + "it\\u8217's \\'zz}", html); }));
    EXPECT_EQ("untouched", html);
}

// Every document pandoc writes with a curly apostrophe has "\u8217'".
TEST(HostileErrors, PandocDocumentConverts) {
    const fs::path file = fs::path(TARNOCK_CORPUS_DIR) / "pandoc_writer.rtf";
    if (!fs::exists(file)) GTEST_SKIP() << "no RTF corpus at " << TARNOCK_CORPUS_DIR;
    std::ifstream in(file, std::ios::binary);
    const std::string rtf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_NE(std::string::npos, rtf.find("\\u8217'"));
    TTarnock t;
    t.SetOptions({toWrapHTML, toHyperlinks});
    std::string html;
    EXPECT_EQ("(no error)", ErrorOf([&] { t.ConvertRTFString(LineRuleText(rtf), html); }));
    EXPECT_EQ(std::string::npos, html.find("8217")) << "the Unicode word is a control word, not text";
}

}  // namespace
