// One conversion run: header checks, document layout, assembly, progress,
// stopping, timing, ReplaceText and RestoreHyperlinks.
#include "Fixture.h"

#include <vector>

using namespace tarnock;
using namespace tarnock::test;

namespace {
// With this text, \par gives "<BR>" and a line break, and the end of the document adds another,
// hence the "\r\n\r\n" in the results that have nothing after the body.
const std::string kTiny = kHeader + "Hi\\par}";
}

TEST(Run, HeaderMustStartTheText) {
    // The start is matched exactly: a missing version digit, version 2, capital letters and a
    // leading space are each refused, even where a \pard follows.
    for (const char* rtf : {"", "{\\rtf", "{\\rtf2 x", "{\\RTF1\\pard x}", " {\\rtf1\\pard x}", "{\\rtf"}) {
        TProbe t;
        std::string html = "caller's text";
        EXPECT_EQ("Tarnock: RTF header is missing. Conversion aborted.",
                  ErrorOf([&] { t.ConvertRTFString(rtf, html); }))
            << rtf;
        EXPECT_EQ("caller's text", html) << "a failed run leaves the output alone";
        EXPECT_EQ(0, t.ConversionMSec());
        EXPECT_EQ(0.0, t.ConversionTime());
    }
}

TEST(Run, HeaderThatNeverEndsIsAnError) {
    TProbe t;
    std::string html = "untouched";
    // The font table closes properly here, but no word that ends the header follows it, so "Hello"
    // does not open the body.
    EXPECT_EQ("Tarnock: RTF header is not terminated. Conversion aborted.",
              ErrorOf([&] { t.ConvertRTFString("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}} Hello}", html); }));
    EXPECT_EQ("untouched", html);
    // The end of the text finishes the last word, so a header ending in \pard is complete.
    EXPECT_EQ("\r\n", Convert(t, "{\\rtf1\\pard"));
    // trowd ends the header only with the toHTMLTables flag.
    EXPECT_EQ("Tarnock: RTF header is not terminated. Conversion aborted.",
              ErrorOf([&] { Convert(t, "{\\rtf1\\trowd x}"); }));
}

TEST(Run, TextAfterTheHeaderEndingWordIsKept) {
    TProbe t;
    EXPECT_EQ("Hello world<BR>\r\n\r\n", Convert(t, "{\\rtf1\\pard Hello world\\par}"));
    // A word straight after \pard is still read as a word, and the space behind \f0 belongs to it,
    // so the text starts at "H".
    EXPECT_EQ("Hello\r\n", Convert(t, "{\\rtf1\\pard\\f0 Hello"));
}

TEST(Run, LastCharacterAndLastWordAreHandled) {
    TProbe t;
    // Neither text closes its brace. The last character and the last word have no delimiter behind
    // them and must still be written out.
    EXPECT_EQ("abc\r\n", Convert(t, "{\\rtf1\\pard abc"));
    EXPECT_EQ("abc<BR>\r\n\r\n", Convert(t, "{\\rtf1\\pard abc\\par"));
}

TEST(Run, LayoutOfAWrappedDocument) {
    TProbe t;
    t.SetOptions({toWrapHTML, toUseTitle, toUseCSS});
    t.Title = "T";
    t.Headtags().Add("<link rel=\"x\">");
    t.MetaAuthor = "A";
    t.MetaContentType = "C";
    t.MetaDescription = "D";
    t.MetaGenerator = "G";
    t.MetaKeywords = "K";
    EXPECT_EQ(
        "<HTML>\r\n<HEAD>\r\n<style type=\"text/css\">\r\n</style><TITLE>T</TITLE>\r\n<link rel=\"x\">\r\n"
        "<meta name=\"author\" content=\"A\">\r\n<meta http-equiv=\"content-type\" content=\"C\">\r\n"
        "<meta name=\"description\" content=\"D\">\r\n<meta name=\"generator\" content=\"G\">\r\n"
        "<meta name=\"keywords\" content=\"K\">\r\n</HEAD>\r\n<BODY>Hi<BR>\r\n\r\n</BODY>\r\n</HTML>",
        Convert(t, kTiny));
}

TEST(Run, BodyTagTakesItsOptions) {
    // The three layouts differ in their line breaks: without options the tag is bare, one option
    // shares the tag's line, and with two each option ends its own line before the closing
    // bracket.
    const struct {
        std::vector<std::string> Lines;
        const char* Tag;
    } cases[] = {
        {{}, "<BODY>Hi"},
        {{"BGCOLOR=#CCCCCC"}, "<BODY BGCOLOR=#CCCCCC>\r\nHi"},
        {{"A", "B"}, "<BODY A\r\nB\r\n>\r\nHi"},
    };
    for (const auto& c : cases) {
        // A new converter for each case, because BodyOptions().Add would otherwise pile the lines
        // of one case onto the next.
        TProbe t;
        t.SetOptions({toWrapHTML});
        for (const auto& l : c.Lines) t.BodyOptions().Add(l);
        EXPECT_EQ("<HTML>\r\n<HEAD>\r\n</HEAD>\r\n" + std::string(c.Tag) + "<BR>\r\n\r\n</BODY>\r\n</HTML>",
                  Convert(t, kTiny));
    }
}

TEST(Run, TitleIsEscapedAndEncoded) {
    TProbe t;
    t.SetOptions({toWrapHTML, toUseTitle});
    t.Title = "a<b>&c \xE9";
    // The ampersand typed in the title becomes "&amp;", while the one that "&eacute;" brings along
    // is not escaped a second time.
    EXPECT_NE(std::string::npos, Convert(t, kTiny).find("<TITLE>a&lt;b&gt;&amp;c &eacute;</TITLE>"));
}

TEST(Run, WithoutWrapTheDocumentIsBodyClosingTagsAndBreak) {
    TProbe t;
    // The tags close in a fixed order, U, B, I, which is not the reverse of the order in which
    // they were opened.
    EXPECT_EQ("<U><B><I>x</U></B></I>\r\n", Convert(t, kHeader + "\\ul\\b\\i x}"));
    t.SetOptions({toUseCSS});
    EXPECT_EQ("<U><I><span style=\"font-weight:bold\">x</U></I>\r\n", Convert(t, kHeader + "\\ul\\b\\i x}"))
        << "no B or FONT closing under CSS";
    // SetOptions replaces the whole set, so toUseCSS is gone here and bold is a B tag again.
    t.SetOptions({toNoClosingTags});
    EXPECT_EQ("<U><B><I>x\r\n", Convert(t, kHeader + "\\ul\\b\\i x}"));
}

TEST(Run, ClosingTagsInTheirOrder) {
    TProbe t;
    t.SetOptions({toUseColors});
    // One text opens a paragraph, a list, four styles and a colour, so a single result shows the
    // full closing order from U out to UL.
    EXPECT_EQ(
        "\r\n<P ALIGN=CENTER>\r\n\r\n<UL>\r\n<LI><STRIKE><I><B><U><FONT COLOR=\"FF0000\">x"
        "</U></B></FONT></I></STRIKE></P></UL>\r\n",
        Convert(t, kHeader + "\\qc\\pntext\\strike\\i\\b\\ul\\cf1 x}"));
    EXPECT_EQ("</I>x\r\n", Convert(t, kHeader + "\\i0 x}")) << "a counter below zero closes nothing";
}

TEST(Run, DefaultFontWrapperUsesTheAdjustedName) {
    TProbe t;
    t.SetOptions({toUseDefaultFont, toNoClosingTags});
    t.DefaultFontName = "Arial";
    t.DefaultFontSize = 12;
    // The handler changes the name in place, and the wrapper has to pick up the changed name. 12
    // points become SIZE=3, and the wrapper closes its FONT tag in spite of toNoClosingTags.
    t.OnGetFontName = [](std::string& Name) { Name += ",Helvetica"; };
    EXPECT_EQ("<FONT FACE=\"Arial,Helvetica\" SIZE=3>Hi<BR>\r\n</FONT>\r\n", Convert(t, kTiny));
}

TEST(Run, TemplateSurroundsTheWrapperAndKeepsLaterPlaceholders) {
    TProbe t;
    t.SetOptions({toUseTemplate, toUseDefaultFont, toWrapHTML});
    t.DefaultFontName = "F";
    t.DefaultFontSize = 10;
    // With two placeholders the first takes the body and the second stays as text.
    t.Template = "[%HTML%|%HTML%]";
    EXPECT_NE(std::string::npos,
              Convert(t, kTiny).find("<BODY>[<FONT FACE=\"F\" SIZE=2>Hi<BR>\r\n</FONT>|%HTML%]\r\n"));
    // A template without the placeholder has no place for the body, so the font wrapper follows
    // the BODY tag directly, as if there were no template.
    t.Template = "no placeholder";
    EXPECT_NE(std::string::npos, Convert(t, kTiny).find("<BODY><FONT FACE"));
    // A body that itself contains "%HTML%" would put the placeholder back into the text, so
    // ReplaceText refuses it and the caller's string stays as it was.
    t.Template = "[%HTML%]";
    std::string html = "kept";
    EXPECT_EQ("Tarnock: recursive string replace", ErrorOf([&] { t.ConvertRTFString(kHeader + "%HTML%}", html); }));
    EXPECT_EQ("kept", html);
}

TEST(Run, ReplacementStringsApplyToTheBody) {
    TProbe t;
    t.SetOptions({toReplaceStrings, toNoClosingTags});
    // The four lines cover the forms of a pair: "x=" deletes, "=y" has nothing to look for, a line
    // without an equals sign is skipped, and "foo=bar" replaces in either case.
    t.ReplaceStrings().SetText("x=\n=y\nno equals\nfoo=bar");
    EXPECT_EQ("ab bar bar<BR>\r\n\r\n", Convert(t, kHeader + "axXb foo FoO\\par}"));
    // "ab" contains "a", so the pair is refused although the body "Hi" has no "a" to replace.
    t.ReplaceStrings().SetText("a=ab");
    EXPECT_EQ("Tarnock: recursive string replace", ErrorOf([&] { Convert(t, kTiny); }));
    EXPECT_EQ(0, t.ConversionMSec());
}

TEST(ReplaceText, Cases) {
    // An empty search string leaves the text alone, and without All the first match alone changes.
    // In "aXa" the match ignores case and the replacement is longer than what it replaces.
    const struct {
        const char* S;
        const char* Old;
        const char* New;
        bool IgnoreCase, All;
        const char* Result;
    } cases[] = {
        {"Ab ab AB", "ab", "x", true, true, "x x x"},
        {"Ab ab AB", "ab", "x", false, true, "Ab x AB"},
        {"Ab ab AB", "ab", "x", true, false, "x ab AB"},
        {"aaa", "a", "", false, true, ""},
        {"abc", "", "x", true, true, "abc"},
        {"abc", "zz", "y", true, true, "abc"},
        {"%HTML%", "%HTML%", "[body]", false, false, "[body]"},
        {"aXa", "x", "yy", true, true, "ayya"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.Result, ReplaceText(c.S, c.Old, c.New, c.IgnoreCase, c.All)) << c.S << " / " << c.Old;
    // "zzz" does not contain "ab", so the error comes from comparing the two strings with each
    // other and not from a match.
    EXPECT_EQ("Tarnock: recursive string replace", ErrorOf([] { ReplaceText("zzz", "ab", "cab", false, false); }));
}

TEST(RestoreHyperlinks, Cases) {
    // A link is restored when its start, its closing bracket and its end are all found. An opening
    // tag that meets another one first stays escaped, and tags in capitals come back in lower
    // case.
    const struct {
        const char* Line;
        const char* Result;
    } cases[] = {
        {"see &lt;a href=\"u\"&gt;here&lt;/a&gt;.", "see <a href=\"u\">here</a>."},
        {"&lt;img src=\"p.png\"&gt;", "<img src=\"p.png\">"},
        {"1 &gt; 0 &lt;a href=u&gt;x&lt;/a&gt;", "1 &gt; 0 <a href=u>x</a>"},
        {"&lt;a href=u&gt;no end &lt;a href=v&gt;y&lt;/a&gt;", "&lt;a href=u&gt;no end <a href=v>y</a>"},
        {"&lt;a href=u&gt;x&lt;/a&gt; and &lt;a href=v&gt;y&lt;/a&gt;", "<a href=u>x</a> and <a href=v>y</a>"},
        {"&LT;A HREF=u&GT;x&LT;/A&GT;", "<a href=u>x</a>"},
        {"&lt;a href=u&gt;&lt;img src=i&gt;&lt;/a&gt;", "<a href=u><img src=i></a>"},
        {"&lt;img src=i no end", "&lt;img src=i no end"},
        {"plain &amp; text", "plain &amp; text"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.Result, RestoreHyperlinks(c.Line)) << c.Line;
}

TEST(Run, HyperlinksOnlyWithTheOption) {
    TProbe t;
    // The scanner escapes these tags like other text; toHyperlinks is what turns them back
    // afterwards, which is why the two runs differ in this one option.
    const std::string rtf = kHeader + "<a href=\"x.html\">x</a> <img src=\"p.png\">\\par}";
    t.SetOptions({toNoClosingTags});
    EXPECT_EQ("&lt;a href=\"x.html\"&gt;x&lt;/a&gt; &lt;img src=\"p.png\"&gt;<BR>\r\n\r\n", Convert(t, rtf));
    t.SetOptions({toNoClosingTags, toHyperlinks});
    EXPECT_EQ("<a href=\"x.html\">x</a> <img src=\"p.png\"><BR>\r\n\r\n", Convert(t, rtf));
}

TEST(Run, ProgressEveryStepPlusOneCharactersThenHundred) {
    // 100 characters: ProgressStep 10, a report every 11 body characters.
    std::string rtf = "{\\rtf1\\pard ";
    // The opening is 12 characters long, so 87 letters and the closing brace bring the text to
    // 100, with 88 of them behind the header.
    rtf += std::string(100 - rtf.size() - 1, 'x') + "}";
    ASSERT_EQ(100u, rtf.size());
    TProbe t;
    std::vector<int> seen;
    t.OnProgress = [&](TComponent* Sender, int32_t Position, bool&) {
        EXPECT_EQ(&t, Sender);
        seen.push_back(Position);
    };
    Convert(t, rtf);
    // 88 body characters: 8 reports, then the final one.
    EXPECT_EQ((std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 100}), seen);
}

TEST(Run, ProgressStepRoundsHalfToEven) {
    // Lengths 15, 25, 35, 14 give steps 2, 2, 4, 1: count the reports.
    const struct {
        // 25 / 10 is 2.5 and rounds to the even 2. The body of 13 characters then gives 13 / 3 = 4
        // reports; a step of 3 would give 13 / 4 = 3, so the count reveals the rounding.
        size_t Length;
        size_t Step;
    } cases[] = {{15, 2}, {25, 2}, {35, 4}, {14, 1}};
    for (const auto& c : cases) {
        std::string rtf = "{\\rtf1\\pard ";
        rtf += std::string(c.Length - rtf.size(), 'x');
        // The opening "{\rtf1\pard " takes 12 characters, and reports are counted from the body
        // on.
        const size_t body = c.Length - 12;
        TProbe t;
        int reports = 0;
        t.OnProgress = [&](TComponent*, int32_t Position, bool&) {
            // The final 100 comes at the end of a run whatever the step is, so it is left out of
            // the count.
            if (Position != 100) ++reports;
        };
        Convert(t, rtf);
        EXPECT_EQ(int(body / (c.Step + 1)), reports) << c.Length;
    }
}

TEST(Run, StoppingKeepsAWholeDocument) {
    TProbe t;
    t.SetOptions({toWrapHTML});
    std::vector<int> seen;
    t.OnProgress = [&](TComponent*, int32_t Position, bool& Continue) {
        seen.push_back(Position);
        // Clearing Continue in the first report ends the run there; the list of positions then
        // shows that no further report was sent.
        Continue = false;
    };
    const std::string html = Convert(t, kHeader + "\\b " + std::string(500, 'x') + "\\par}");
    EXPECT_EQ(std::vector<int>{10}, seen) << "no 100 after a stop";
    EXPECT_EQ(0u, html.find("<HTML>"));
    // The bold run was still open at the stop, so its closing tag shows that the closing steps run
    // for a partial body too.
    EXPECT_NE(std::string::npos, html.find("</B>\r\n</BODY>\r\n</HTML>"));
    EXPECT_LT(html.find("xxx"), html.size());
    EXPECT_EQ(std::string::npos, html.find(std::string(500, 'x'))) << "the result is partial";
}

TEST(Run, NoProgressCountingWithoutAHandler) {
    TProbe t;
    int reports = 0;
    t.OnProgress = [&](TComponent*, int32_t, bool&) { ++reports; };
    // Assigning nullptr detaches the handler, and the run has to get through with nothing to call.
    t.OnProgress = nullptr;
    Convert(t, kTiny);
    EXPECT_EQ(0, reports);
}

TEST(Run, MessageHookRunsBetweenStepsAndMaySwitchOptions) {
    TProbe t;
    // The hook is a plain function with a pointer argument and cannot capture, so the converter
    // and the call count travel in this struct.
    struct Ctx {
        TProbe* T;
        int Calls;
    } ctx{&t, 0};
    SetProcessMessagesHook(
        [](void* p) {
            auto* c = static_cast<Ctx*>(p);
            // The second call comes after "<b" was written, so the first "<" is escaped and the
            // one in "<c" is not.
            if (++c->Calls == 2) c->T->SetOption(toTextOnly, true);  // applies from the next step
        },
        &ctx);
    // The steps: "a", "<b", "<c", "}" (a markup character starts a step and
    // the plain text after it joins that step).
    const std::string html = Convert(t, "{\\rtf1\\pard a<b<c}");
    // The hook belongs to no converter and would outlive this test, while ctx is a local variable,
    // so it has to be removed before the function returns.
    SetProcessMessagesHook(nullptr, nullptr);
    EXPECT_EQ(4, ctx.Calls);
    EXPECT_EQ("a&lt;b<c\r\n", html);
}

TEST(Run, TimingIsMeasured) {
    TProbe t;
    Convert(t, kHeader + std::string(200000, 'x') + "}");
    // Zero is allowed, because a quick machine may finish within the clock's resolution; only the
    // bounds can be checked.
    EXPECT_GE(t.ConversionMSec(), 0);
    EXPECT_GE(t.ConversionTime(), 0.0);
    EXPECT_LT(t.ConversionTime(), 1.0);
}
