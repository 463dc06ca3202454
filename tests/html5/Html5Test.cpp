// The HTML5 converter's API: what is an error, the page around the content,
// the sink's chunks, progress and stopping, and a table of hostile documents
// with what must and must not come out.
#include "Html5.h"
#include "Html5Check.h"
#include "Output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tarnock::html5;

namespace {

bool Contains(const std::string& S, const std::string& Part) { return S.find(Part) != std::string::npos; }

TEST(Html5Api, TextThatIsNotRtfIsAnError) {
    for (const char* text : {"", "hello", "<html>", "{\\RTF1 x}", "{ \\rtf1 x}", "rtf1 {\\rtf1 x}", "{}"}) {
        try {
            Convert(text);
            ADD_FAILURE() << "no error for " << text;
        } catch (const Error& e) {
            EXPECT_STREQ("not an RTF document: the text does not start with {\\rtf", e.what());
        }
    }
    EXPECT_NO_THROW(Convert("\xEF\xBB\xBF \r\n{\\rtf1 x}"));  // a byte order mark and blank lines before it
    // A fragment without the header, as pandoc writes them: its groups are read as a body.
    EXPECT_NE(std::string::npos, Convert("{\\pard One\\par}\n{\\pard Two\\par}").find("<p>One</p>\n<p>Two</p>"));
}

TEST(Html5Api, PageAndFragment) {
    const std::string rtf = "{\\rtf1\\ansi{\\info{\\title Doc <1>}}\\deflang1033 Hello\\par}";
    const std::string page = Convert(rtf);
    EXPECT_EQ(0u, page.find("<!DOCTYPE html>\n<html"));
    EXPECT_TRUE(Contains(page, "<meta charset=\"utf-8\">"));
    EXPECT_TRUE(Contains(page, "</body>\n</html>\n"));
    TOptions titled;
    titled.Title = "Mine & yours";
    EXPECT_TRUE(Contains(Convert(rtf, titled), "<title>Mine &amp; yours</title>"));
    TOptions fragment;
    fragment.Fragment = true;
    const std::string part = Convert(rtf, fragment);
    EXPECT_FALSE(Contains(part, "<html"));
    EXPECT_FALSE(Contains(part, "<body"));
    EXPECT_TRUE(Contains(part, "Hello"));
}

// The page in one piece, once the sink form has given the same bytes in
// more than one chunk.
std::string WholeAndChunked(const std::string& Rtf, const TOptions& Options) {
    const std::string whole = Convert(Rtf, Options);
    std::string chunked;
    int chunks = 0;
    Convert(Rtf, Options, [&](std::string_view Chunk) {
        chunked.append(Chunk);
        ++chunks;
    });
    EXPECT_EQ(whole, chunked);
    EXPECT_GT(chunks, 1);
    return whole;
}

// A document long enough for several chunks, in every style mode: the sink
// gets the same bytes as the string, in chunks, and the page is well formed.
TEST(Html5Api, SinkChunksMakeTheSamePage) {
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}{\\colortbl;\\red200\\green0\\blue0;}";
    for (int i = 0; i < 4000; ++i)
        rtf += "\\pard\\f" + std::to_string(i % 2) + "\\fs" + std::to_string(20 + i % 7 * 2) + " Line " +
               std::to_string(i) + " {\\b bold \\cf1 red} & <text>\\par\n";
    rtf += "}";
    for (TStyles styles : {TStyles::Classes, TStyles::Inline, TStyles::None}) {
        TOptions o;
        o.Styles = styles;
        const std::string whole = WholeAndChunked(rtf, o);
        EXPECT_EQ("", tarnock::test::UnclosedElements(whole));
    }
}

// The body-first form reads once and puts the head last: the head in front
// of the chunks is the page of the other forms, in every mode, and the body
// streams in several chunks (the head never among them).
TEST(Html5Api, BodyFirstMakesTheSamePageHeadLast) {
    std::string rtf =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}{\\colortbl;\\red200\\green0\\blue0;}"
        "{\\info{\\title A <title>}}";
    for (int i = 0; i < 4000; ++i)
        rtf += "\\pard\\f" + std::to_string(i % 2) + "\\fs" + std::to_string(20 + i % 7 * 2) + " Line " +
               std::to_string(i) + " {\\b bold \\cf1 red} & <text>\\par\n";
    rtf += "\\pard\\f1\\fs48\\cf1 A style first used at the end\\par}";
    for (TStyles styles : {TStyles::Classes, TStyles::Inline, TStyles::None}) {
        for (bool fragment : {false, true}) {
            TOptions o;
            o.Styles = styles;
            o.Fragment = fragment;
            const std::string whole = Convert(rtf, o);
            std::string body;
            int chunks = 0;
            const std::string head = ConvertBodyFirst(rtf, o, [&](std::string_view Chunk) {
                body.append(Chunk);
                ++chunks;
            });
            EXPECT_EQ(whole, head + body);
            EXPECT_GT(chunks, 1);
            EXPECT_FALSE(Contains(body, "<style") || Contains(body, "<title"));
            EXPECT_EQ(!fragment, Contains(head, "<body"));
            EXPECT_FALSE(Contains(body, "<body"));
        }
    }
    TOptions o;
    o.Progress = [](int Percent) { return Percent < 30; };
    EXPECT_THROW(ConvertBodyFirst(rtf, o, [](std::string_view) {}), Error);
    EXPECT_THROW(ConvertBodyFirst("not rtf", {}, [](std::string_view) {}), Error);
}

// The reader hands over each distinct format from a table that it empties
// once it holds 4096: the formats after that come at the addresses of the
// first ones. A run whose format differs from the one at its address before
// only in its size, or only in its font, gets its own elements.
TEST(Html5Api, FormatsAtReusedAddressesGetTheirOwnElements) {
    // 4096 formats that differ in their language only (which no element
    // shows), but the fourth, in another size: the writer sees two looks.
    auto format = [](int I) {
        return (I == 3 ? "\\f0\\fs30\\lang" : "\\f0\\fs20\\lang") + std::to_string(1000 + I) + " ";
    };
    std::string rtf = "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Georgia;}}";
    for (int i = 0; i < 4096; ++i) rtf += "{" + format(i) + "x}\\par\n";
    // The second and the third again, then a new one, which fills the table.
    rtf += "{" + format(1) + "a}{" + format(2) + "b}{" + format(4096) + "c}\\par\n";
    // At the first three places now: a format as before; the second's in
    // the fourth's size; the third's in the other font.
    rtf += "{" + format(0) + "d}{\\f0\\fs30 e}{\\f1" + format(2).substr(3) + "f}\\par}";
    TOptions o;
    o.Styles = TStyles::Inline;
    const std::string page = Convert(rtf, o);
    EXPECT_TRUE(Contains(page, "<p>d<span style=\"font-size:15pt\">e</span>"));
    EXPECT_TRUE(Contains(page, "<span style=\"font-family:&quot;Georgia&quot;\">f</span>"));
}

// A table of thousands of rows streams: its grid is decided from its first
// rows and the rest is laid out on it, so chunks go out before the table
// ends, and the cells of every row still get their spans, merges down the
// rows too. Tables nested as
// deep as the reader goes, opened and closed again and again by a few bytes,
// keep the page within a bound of the input's size.
TEST(Html5Api, LongAndDeepTablesStayBounded) {
    std::string rtf = "{\\rtf1\\ansi ";
    constexpr int kRows = 6000;
    for (int i = 0; i < kRows; ++i)
        rtf += i % 3 ? "\\trowd\\cellx2000\\cellx4000\\clvmrg\\cellx6004\\pard\\intbl a\\cell b\\cell\\cell\\row\n"
                     : "\\trowd\\cellx4005\\clvmgf\\cellx6000\\pard\\intbl wide\\cell tall\\cell\\row\n";
    rtf += "}";
    for (TStyles styles : {TStyles::Classes, TStyles::Inline, TStyles::None}) {
        TOptions o;
        o.Styles = styles;
        const std::string whole = WholeAndChunked(rtf, o);
        size_t wide = 0;
        for (size_t at = whole.find("<td colspan=\"2\""); at != std::string::npos;
             at = whole.find("<td colspan=\"2\"", at + 1))
            ++wide;
        EXPECT_EQ(size_t(kRows / 3), wide);
        size_t tall = 0;  // merges down three rows, whichever window they fall in
        for (size_t at = whole.find(" rowspan=\"3\">"); at != std::string::npos;
             at = whole.find(" rowspan=\"3\">", at + 1))
            ++tall;
        EXPECT_EQ(size_t(kRows / 3), tall);
        EXPECT_EQ("", tarnock::test::UnclosedElements(whole));
    }

    std::string deep = "{\\rtf1\\ansi ";
    for (int i = 0; i < 3000; ++i) deep += "\\intbl\\itap64 x\\par\\itap1 y\\par";
    deep += "\\cell\\row}";
    for (TStyles styles : {TStyles::Classes, TStyles::None}) {
        TOptions o;
        o.Styles = styles;
        const std::string html = Convert(deep, o);
        EXPECT_LE(html.size(), 16 * deep.size() + (1u << 20));
        EXPECT_EQ("", tarnock::test::UnclosedElements(html));
        size_t xs = 0;
        for (size_t at = html.find("x</"); at != std::string::npos; at = html.find("x</", at + 1)) ++xs;
        EXPECT_EQ(3000u, xs);  // every paragraph's text is kept, nested or flattened
    }
}

TEST(Html5Api, ProgressRisesAndCanStop) {
    std::string rtf = "{\\rtf1\\ansi ";
    for (int i = 0; i < 1000; ++i) rtf += "Some text in a paragraph.\\par\n";
    rtf += "}";
    std::vector<int> seen;
    TOptions o;
    o.Progress = [&](int Percent) {
        seen.push_back(Percent);
        return true;
    };
    Convert(rtf, o);
    ASSERT_FALSE(seen.empty());
    // Reported as the text is read, not only at the end.
    EXPECT_GT(seen.size(), 20u);
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_LT(seen[i - 1], seen[i]);
    EXPECT_LE(seen.back(), 100);
    o.Progress = [](int Percent) { return Percent < 30; };
    EXPECT_THROW(Convert(rtf, o), Error);
    EXPECT_THROW(Convert(rtf, o, [](std::string_view) {}), Error);
}

// Hostile documents: what must not come out, and what must.
struct Hostile {
    const char* Name;
    std::string Rtf;
    std::vector<std::string> MustNot;
    std::vector<std::string> Must;
};

std::string Doc(const std::string& Body) { return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}" + Body + "}"; }
std::string Link(const std::string& Target, const std::string& Text = "click") {
    return "{\\field{\\*\\fldinst HYPERLINK \"" + Target + "\"}{\\fldrslt " + Text + "}}";
}

std::vector<Hostile> HostileDocuments() {
    std::vector<Hostile> h = {
        {"script scheme", Doc(Link("javascript:alert(1)") + "\\par"), {"<a ", "javascript"}, {"click"}},
        {"scheme in capitals", Doc(Link("JaVaScRiPt:alert(1)") + "\\par"), {"<a "}, {"click"}},
        {"scheme behind a tab", Doc(Link("java\\tab script:alert(1)") + "\\par"), {"<a "}, {"click"}},
        {"scheme behind spaces", Doc(Link("   javascript:alert(1)") + "\\par"), {"<a "}, {"click"}},
        {"scheme behind a reference", Doc(Link("javascript&#58;alert(1)") + "\\par"), {"<a "}, {"click"}},
        {"scheme behind percent", Doc(Link("javascript%3aalert(1)") + "\\par"), {"<a "}, {"click"}},
        {"vbscript", Doc(Link("vbscript:msgbox") + "\\par"), {"<a "}, {"click"}},
        {"data link", Doc(Link("data:text/html,<script>alert(1)</script>") + "\\par"), {"<a ", "<script"}, {"click"}},
        {"file link", Doc(Link("file:///etc/passwd") + "\\par"), {"<a "}, {"click"}},
        {"quotes in a link",
         Doc(Link("http://x.example/\\\\\" onclick=\\\\\"alert(1)") + "\\par"),
         {"\" onclick", "onclick=\""},
         {"click"}},
        {"markup in a link", Doc(Link("http://x.example/\\'3e<script>") + "\\par"), {"<script"}, {"click"}},
        {"bookmark name",
         Doc("{\\*\\bkmkstart a\"><script>alert(1)</script>}Here{\\*\\bkmkend x}\\par"),
         {"<script", "\"><script"},
         {"Here"}},
        {"font name",
         "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 x\"><script>alert(1)</script>;}{\\f2 y\\}body\\{color:red;}}"
         "Start {\\f1 a}{\\f2 b}\\par}",
         {"<script", "\"><script", "}body{"},
         {"Start"}},
        {"style name",
         "{\\rtf1\\ansi{\\stylesheet{\\s1 x\" onmouseover=\"alert(1)<script>;}}\\pard\\s1 Text\\par}",
         {"<script", "onmouseover"},
         {"Text"}},
        {"title",
         "{\\rtf1\\ansi{\\info{\\title </title><script>alert(1)</script>}}Text\\par}",
         {"<script"},
         {"&lt;/title&gt;&lt;script&gt;"}},
        {"typed markup",
         Doc("<script>alert(1)</script> \\'3cb\\'3e & \\u60?img\\par"),
         {"<script", "<b>", "<img"},
         {"&lt;script&gt;", "&amp;"}},
        {"png that is not one",
         Doc("{\\pict\\pngblip\\picw10\\pich10 3c7363726970743e616c6572742831293c2f7363726970743e}\\par"),
         {"<img", "data:"},
         {"<!-- picture left out: PNG"}},
        {"jpeg that is png",
         Doc("{\\pict\\jpegblip\\picw10\\pich10 89504e470d0a1a0a0000}\\par"),
         {"<img"},
         {"<!-- picture left out: JPEG"}},
        {"invalid utf-16", Doc("a\\u-10179?b\\u-9216?c\\u56320?d\\par"), {"\xED"}, {"a"}},
        {"code-page bytes", "{\\rtf1\\ansi\\ansicpg932 \\'82\\'a0\\'ff\\'fe\\'81\\par}", {}, {}},
    };
    return h;
}

TEST(Html5Api, HostileDocuments) {
    for (const Hostile& h : HostileDocuments()) {
        for (TStyles styles : {TStyles::Classes, TStyles::Inline}) {
            TOptions o;
            o.Styles = styles;
            const std::string html = Convert(h.Rtf, o);
            for (const auto& bad : h.MustNot)
                EXPECT_FALSE(Contains(html, bad)) << h.Name << ": " << bad << "\n" << html;
            for (const auto& good : h.Must) EXPECT_TRUE(Contains(html, good)) << h.Name << ": " << good << "\n" << html;
            EXPECT_TRUE(IsValidUtf8(html)) << h.Name;
            EXPECT_EQ("", tarnock::test::UnclosedElements(html)) << h.Name;
        }
    }
}

}  // namespace
