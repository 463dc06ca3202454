// Body control words: each rule family, the guards that differ between like
// words, lists, CSS spans, the token events and text-only output.
#include "Fixture.h"

#include <vector>

using namespace tarnock;
using namespace tarnock::test;

namespace {

// One option at a time keeps the output down to what the word under test writes. The rich edit
// list needs this one, because its \f2 selects Symbol and so ends the list-number text.
constexpr TTarnockOptions kFaces{toProcessFontFace};
// Colour words write on each use, even when the colour stays the same: after \cf1, both \cf0 and
// the out-of-range \cf9 write 000000.
constexpr TTarnockOptions kColors{toUseColors};
// Sizes are compared after mapping: \fs24 and \fs25 both map to 3, so the second writes nothing,
// while \fs21 maps to 2 and writes a new tag.
constexpr TTarnockOptions kSizes{toProcessFontSize};

// clang-format off
const TBodyCase kCases[] = {
    {"bold acts only on a change", "\\b a\\b b\\b0 c\\b0 d", {}, "<B>ab</B>cd"},
    {"italic acts every time", "\\i a\\i b\\i0 c", {}, "<I>a<I>b</I>c"},
    {"underline acts only on a change", "\\ulnone a\\ul b\\ul c\\ulnone d\\ul0 e", {}, "a<U>bc</U>de"},
    {"strike acts every time", "\\strike a\\strike0 b\\strike0 c", {}, "<STRIKE>a</STRIKE>b</STRIKE>c"},
    {"nosupersub closes sub first, then sup", "\\sub\\super a\\nosupersub b\\nosupersub c\\nosupersub d", {},
     "<sub><sup>a</sub>b</sup>cd"},
    {"par writes a line break", "a\\par b", {}, "a<BR>\r\nb"},
    {"par writes a paragraph with UsePar", "a\\par b", {toUsePar}, "a<P>\r\nb"},
    {"aligned paragraphs close at pard", "\\qc a\\par\\pard\\qr b\\pard c", {},
     "\r\n<P ALIGN=CENTER>\r\na<BR>\r\n</P>\r\n<P ALIGN=RIGHT>\r\nb</P>c"},
    {"bulleted list in the rich edit form",
     "{\\pntext\\f2\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf2\\pnindent0{\\pntxtb\\'B7}}\\fi-720\\li720 one\\par"
     "{\\pntext\\f2\\'B7\\tab}two\\par\\pard after",
     kFaces, "\r\n<UL>\r\n<LI>\tone</LI>\r\n<LI>\ttwo</LI>\r\n</UL>\r\n\r\nafter"},
    {"pard closes the list before the paragraph", "\\qc\\pnlvlblt x\\pard y", {},
     "\r\n<P ALIGN=CENTER>\r\n\r\n<UL>\r\nx</UL>\r\n\r\n</P>y"},
    {"middle dot outside a list is an entity", "\\'b7", {}, "&middot;"},
    {"page", "a\\page b", {}, "a<HR>\r\nb"},
    {"plain closes in its order", "\\b\\i\\ul\\strike\\cf1 x\\plain y", kColors,
     "<B><I><U><STRIKE><FONT COLOR=\"FF0000\">x</STRIKE></U></I></B></FONT>y"},
    {"plain returns to the starting size", "\\fs32 a\\plain b", kSizes, "<FONT SIZE=5>a<FONT SIZE=2>b"},
    {"same mapped size writes nothing", "\\fs24 a\\fs25 b\\fs21 c", kSizes, "<FONT SIZE=3>ab<FONT SIZE=2>c"},
    {"size words need their option", "\\fs48 a", {}, "a"},
    {"unreadable size gives 10 points", "\\fs48 a\\fs99999999999 b", kSizes, "<FONT SIZE=6>a<FONT SIZE=2>b"},
    {"font faces, out of range gives font 0", "\\f1 a\\f9 b", kFaces,
     "<FONT FACE=\"Courier New\">a<FONT FACE=\"Arial\">b"},
    {"font words need their option", "\\f1 a", {}, "a"},
    {"colours, cf0 and out of range write colour 0", "\\cf1 a\\cf0 b\\cf9 c", kColors,
     "<FONT COLOR=\"FF0000\">a<FONT COLOR=\"000000\">b<FONT COLOR=\"000000\">c"},
    {"colour words need their option", "\\cf1 a", {}, "a"},
    {"tab is a TAB character by default", "a\\tab b", {}, "a\tb"},
    {"quotes are plain characters", "\\lquote a\\rquote  \\ldblquote b\\rdblquote", {}, "'a' \"b\""},
    {"tokens are case-sensitive", "\\Par\\B\\FS24 x", kSizes, "x"},
    {"unknown words write nothing", "\\lang1033\\kerning1\\sa200 x", {}, "x"},
    {"CSS: a row of formatting words gives one span", "\\f0\\fs24\\cf1\\b Hi\\b0 j",
     {toUseCSS, toProcessFontFace, toProcessFontSize, toUseColors},
     "<span style=\"font-family:Arial; font-size:12pt; color:#FF0000; font-weight:bold\">Hi</span>"
     "<span style=\"font-family:Arial; font-size:12pt; color:#FF0000; font-weight:normal\">j"},
    {"CSS: a span before bold ends with its separator", "\\fs24 x", {toUseCSS, toProcessFontSize},
     "<span style=\"font-size:12pt; \">x"},
    {"CSS: b then b0 at once still gives a new span", "\\b\\b0 x\\b\\b0 y", {toUseCSS},
     "<span style=\"font-weight:normal\">x</span><span style=\"font-weight:normal\">y"},
    {"CSS: par writes the pending span after the break", "a\\b\\par x", {toUseCSS},
     "a<BR>\r\n<span style=\"font-weight:bold\">x"},
    {"CSS: no span inside a list item end", "\\pntext\\b\\par x", {toUseCSS},
     "\r\n<UL>\r\n<LI></LI>\r\n<span style=\"font-weight:bold\">x"},
    {"CSS: a courier space waits for the span", "\\f1\\b  x", {toUseCSS, toProcessFontFace},
     "&nbsp;<span style=\"font-family:Courier New; font-weight:bold\">x"},
    {"CSS: plain keeps colour and family", "\\cf1 a\\plain b", {toUseCSS, toUseColors},
     "<span style=\"color:#FF0000; \">ab"},
    {"text only: no tags, breaks, bullets and characters kept",
     "\\b a\\par\\tab b{\\pntext c}\\rquote\\'e9\\~d", {toTextOnly}, "a\r\n b* c'\xE9" "d "},
};
// clang-format on

}  // namespace

class ControlWordCase : public ::testing::TestWithParam<TBodyCase> {};

// Body switches closing tags off and cuts the last line break, so a row may end with an open tag
// or span and must not list the final "\r\n".
TEST_P(ControlWordCase, WritesTheBody) {
    const TBodyCase& c = GetParam();
    EXPECT_EQ(c.Body, Body(c.Fragment, c.Options));
}

// BodyCaseName turns spaces and punctuation into '_', and gtest refuses duplicate names, so two
// rows may not differ in punctuation alone.
INSTANTIATE_TEST_SUITE_P(ControlWords, ControlWordCase, ::testing::ValuesIn(kCases), BodyCaseName);

// The tags still open at the end of the body are closed there, after the
// final text: what the guards of the formatting words let open shows in the
// closing tags.
TEST(ControlWords, ClosingTagsFollowTheGuards) {
    // The end of the document closes as many tags as opens exceed closes. "\i\i\i0" leaves 2 - 1 =
    // 1, so one </I> follows the x; "\i0\i" leaves -1 + 1 = 0, so none does.
    const struct {
        const char* Fragment;
        const char* Document;
    } cases[] = {
        // bold and underline act only on a change: nothing left open
        {"\\b\\b\\b0\\ul\\ul0\\ulnone\\b0 x", "<B></B><U></U>x\r\n"},
        // italic acts every time: two opened, one closed, one left open
        {"\\i\\i\\i0 x", "<I><I></I>x</I>\r\n"},
        {"\\i\\i x", "<I><I>x</I></I>\r\n"},
        // a close below zero leaves nothing to close at the end
        {"\\i0\\i0 x", "</I></I>x\r\n"},
        {"\\i0\\i x", "</I><I>x\r\n"},
    };
    for (const auto& c : cases) {
        TTarnock t;
        // Convert is called directly because Body would set toNoClosingTags and hide the very tags
        // these rows are about.
        EXPECT_EQ(c.Document, Convert(t, kHeader + c.Fragment + "}")) << c.Fragment;
    }
}

TEST(ControlWords, PntextOpensAListOnce) {
    TProbe t;
    t.SetOptions({toProcessFontFace});
    EXPECT_EQ("\r\n<UL>\r\n<LI>", Body(t, "\\pntext"));
    // List state can be read after the conversion because the end of the document does not clear
    // it.
    EXPECT_TRUE(t.InList);
    EXPECT_TRUE(t.InListText);
    // Font 2 of kHeader is Symbol, and toProcessFontFace has to be on for the font word to be
    // acted on.
    Body(t, "\\pntext\\f2");
    EXPECT_FALSE(t.InListText) << "the Symbol font ends the list-number text";
    // One list open, closed once at the end; a second pntext adds an item to it.
    t.SetOptions({});
    // Clearing the options also removes the toNoClosingTags that Body left set on this converter;
    // without that the final </UL> would be missing. The first item is closed by \par, the last
    // one only by the end of the list.
    EXPECT_EQ("\r\n<UL>\r\n<LI>a</LI>\r\n<LI>b</UL>\r\n", Convert(t, kHeader + "\\pntext a\\par\\pntext b}"));
}

TEST(ControlWords, FontRuleTracksMonospaceAndCollectsWithoutColourTable) {
    TProbe t;
    t.SetOptions({toProcessFontFace});
    Body(t, "\\f1");
    EXPECT_TRUE(t.Monospace);
    // Both fonts are used in one conversion, so it is the change to Arial that clears Monospace
    // and not the start of a new document.
    Body(t, "\\f1\\f0");
    EXPECT_FALSE(t.Monospace);
    // Without a colour table the header never stopped collecting names, so a
    // font word only records its number.
    EXPECT_EQ("a\r\n", Convert(t, "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Courier;}}\\pard\\f1 a}"));
    // The output above has no FONT tag although toProcessFontFace is on; the font number is the
    // only trace the word leaves.
    EXPECT_EQ(1, t.FontInfo->FontIndex);
}

TEST(ControlWords, NegativeFontNumberInTheBodyUsesTheFallbackName) {
    // The digit after the f makes this a font word, and 0xffffffff read as a 32-bit integer is -1.
    // A number too high, such as \f9, gives font 0 instead, so the two ends of the range differ.
    EXPECT_EQ("<FONT FACE=\"Arial,Helvetica\">x", Body("\\f0xffffffff x", {toProcessFontFace}));
}

TEST(ControlWords, TabWidthWritesSpaces) {
    TProbe t;
    t.TabWidth = 3;
    EXPECT_EQ("a&nbsp;&nbsp;&nbsp;b", Body(t, "a\\tab b"));
    // A negative width writes nothing at all, while 0, the starting value, writes a real TAB
    // character.
    t.TabWidth = -1;
    EXPECT_EQ("ab", Body(t, "a\\tab b"));
}

TEST(ControlWords, CssDeclarationsChangeOnlyOnADifference) {
    TProbe t;
    t.SetOptions({toUseCSS, toProcessFontSize});
    std::vector<bool> changed;
    // The handler samples StyleChanged after each body word; header words do not reach it, so
    // three words give three entries.
    t.OnAfterProcessToken = [&](TComponent*, const std::string&, std::string&) { changed.push_back(t.StyleChanged); };
    Body(t, "\\fs24\\fs24 x\\fs24 y");
    // The first \fs24 sets the declaration. The second changes nothing, but the flag is still up
    // because no text has written the span yet. The x writes it and lowers the flag, so the third
    // \fs24 leaves it false.
    EXPECT_EQ((std::vector<bool>{true, true, false}), changed);
    // The stored declaration carries its own separator, and 24 half-points become 12pt.
    EXPECT_EQ("font-size:12pt; ", t.CSSFontSize);
    EXPECT_TRUE(t.SpanOpen);
}

TEST(ControlWords, TokenEvents) {
    TProbe t;
    std::vector<std::string> before;
    t.OnBeforeProcessToken = [&](TComponent* Sender, const std::string& Token, std::string& HTML, bool& Handled) {
        EXPECT_EQ(&t, Sender);
        EXPECT_FALSE(Handled);
        before.push_back(Token);
        HTML = "x";
        // Only par is claimed as handled; for the other words the "x" is merely the text their
        // rule starts from.
        Handled = Token == "par";
    };
    // Body has already cut the document's last break, so the "\r\n" seen here belongs to par,
    // which keeps its line break even when the handler takes the word.
    EXPECT_EQ("x\r\n", Body(t, "\\par"));
    EXPECT_EQ("<B>", Body(t, "\\b")) << "a rule that sets replaces the handler's text";
    EXPECT_EQ("x", Body(t, "\\lang1033")) << "a word no rule takes keeps it";
    // The first 8 characters are the "\r\n<UL>\r\n" that pnlvlblt writes over its own "x"; what
    // follows is pard's "x" with the list end appended.
    EXPECT_EQ("x</UL>\r\n\r\n", Body(t, "\\pnlvlblt\\pard").substr(8)) << "an appending rule keeps it";
    // The list spans four conversions, and the \pard that ends kHeader is not in it: the event
    // fires for body words only.
    EXPECT_EQ((std::vector<std::string>{"par", "b", "lang1033", "pnlvlblt", "pard"}), before);

    t.OnAfterProcessToken = [](TComponent*, const std::string& Token, std::string& HTML) {
        if (Token == "b") HTML += "!";
    };
    // This handler does nothing for par; its mere presence adds the second break. The before
    // handler is still set and supplies the "x".
    EXPECT_EQ("x\r\n\r\n", Body(t, "\\par")) << "par gains a second break with an after handler";
    // The order is before handler, rule, after handler: "x" is replaced by <B>, and then "!" is
    // added.
    EXPECT_EQ("<B>!", Body(t, "\\b"));
}

TEST(ControlWords, PntextCallsItselfWithBothEvents) {
    TProbe t;
    std::vector<std::string> seen;
    t.OnBeforeProcessToken = [&](TComponent*, const std::string& Token, std::string&, bool&) { seen.push_back(Token); };
    Body(t, "\\pntext");
    // The nested call goes through the same events after the outer one, so a host that counts
    // words sees two for a single \pntext.
    EXPECT_EQ((std::vector<std::string>{"pntext", "pnlvlblt"}), seen);
}
