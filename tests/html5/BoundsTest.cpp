// What a hostile document can make the HTML5 converter write: the output's
// bound (Html5.h) for documents built to blow it up, in every option set;
// link targets and ids that do not grow with the input; what hidden text
// hides; and the prefix that keeps several documents on one page apart.
#include "Html5.h"
#include "Writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace tarnock::html5;

namespace {

constexpr size_t kTarget = 200 * 1024;  // bytes of each hostile document

std::string Grow(const std::string& Head, const std::function<std::string(int)>& Piece) {
    std::string rtf = "{\\rtf1\\ansi" + Head;
    for (int i = 0; rtf.size() < kTarget; ++i) rtf += Piece(i);
    return rtf + "}";
}

std::string FontTable(int Fonts, size_t NameLength) {
    std::string t = "{\\fonttbl";
    for (int i = 0; i < Fonts; ++i)
        t += "{\\f" + std::to_string(i) + " " + std::string(NameLength, char('a' + i % 26)) + std::to_string(i) + ";}";
    t += "}{\\colortbl;";
    for (int i = 0; i < 200; ++i) t += "\\red" + std::to_string(i) + "\\green" + std::to_string(255 - i) + "\\blue7;";
    return t + "}";
}

std::string Link(const std::string& Target) {
    return "{\\field{\\*\\fldinst HYPERLINK \\\\l \"" + Target + "\"}{\\fldrslt ";
}

struct THostile {
    const char* Name;
    std::string Rtf;
};

std::vector<THostile> Hostile() {
    const std::string longName(1000, 'n');
    return {
        {"a new font, size and colour each run", Grow(FontTable(200, 8),
                                                      [](int i) {
                                                          return "\\f" + std::to_string(i % 200) + "\\fs" +
                                                                 std::to_string(2 + i % 997) + "\\cf" +
                                                                 std::to_string(i % 199 + 1) + " x";
                                                      })},
        {"long font names switched each run", Grow(FontTable(60, 1000),
                                                   [](int i) {
                                                       return "\\f" + std::to_string(i % 60) + "\\cf" +
                                                              std::to_string(i % 7 + 1) + "\\cb3\\caps\\scaps x";
                                                   })},
        {"a link over many paragraphs", Grow(Link(std::string(60000, 'L')), [](int) { return "x\\par "; })},
        {"a short link over many paragraphs", Grow(Link(std::string(200, 's')), [](int) { return "x\\par "; })},
        {"nested fields", Grow("",
                               [](int i) {
                                   return std::string(40, '{') + Link("b" + std::to_string(i)) + "\\qc\\li" +
                                          std::to_string(i % 9000) + " x\\par x" + std::string(40, '}');
                               })},
        {"notes in notes", Grow("", [](int) { return "x{\\footnote{\\footnote{\\footnote y}}}"; })},
        // Each comment's initials, escaped, are in its mark, its link back and
        // its signature; the shortest comment costs the most per byte.
        {"comments signed with escaped initials",
         Grow("", [](int) { return "{\\*\\atnid " + std::string(40, '&') + "}\\chatn{\\*\\annotation}"; })},
        {"empty comments", Grow("", [](int) { return "{\\annotation}"; })},
        {"indents each paragraph", Grow("",
                                        [](int i) {
                                            return "\\qc\\li" + std::to_string(i % 30000) + "\\ri" +
                                                   std::to_string(i % 29000) + "\\fi-" + std::to_string(i % 300) +
                                                   " x\\par ";
                                        })},
        {"a new cell look each cell", Grow("{\\colortbl;\\red9\\green9\\blue9;}",
                                           [](int i) {
                                               const std::string n = std::to_string(i % 70 + 1);
                                               return "\\trowd\\clbrdrt\\brdrdb\\brdrw" + n +
                                                      "\\brdrcf1\\clbrdrl\\brdrdot\\clpadl" + n +
                                                      "\\clpadfl3\\clvertalc\\cellx" + std::to_string(100 + i) +
                                                      "\\intbl x\\cell\\row ";
                                           })},
        {"many cells under one row of looks",
         Grow(
             [] {
                 std::string d = "\\trowd\\trbrdrh\\brdrs\\trpaddl9\\trpaddfl3";
                 for (int c = 1; c <= 1000; ++c)
                     d += "\\clbrdrb\\brdrdash\\brdrw" + std::to_string(c % 70) + "\\clvertalb\\cellx" +
                          std::to_string(c * 10);
                 return d;
             }(),
             [](int i) { return i % 1000 == 999 ? "\\intbl\\cell\\row " : "\\intbl\\cell"; })},
        {"a header in every section", Grow("",
                                           [](int i) {
                                               return "{\\header\\trowd\\cellx100\\intbl h\\cell\\row}{\\footer " +
                                                      std::to_string(i) + "\\par}x\\par\\sect ";
                                           })},
        {"bookmarks with long names", Grow("",
                                           [&](int i) {
                                               return "{\\*\\bkmkstart " + longName + std::to_string(i) + "}" +
                                                      Link(longName + std::to_string(i)) + "x}}\\par ";
                                           })},
    };
}

// The output is within the bound for every document and option set, and
// every form of Convert gives the same bytes.
TEST(Html5Bounds, HostileDocumentsStayWithinTheOutputBound) {
    for (const THostile& h : Hostile()) {
        for (TStyles styles : {TStyles::Classes, TStyles::Inline, TStyles::None}) {
            for (bool fragment : {false, true}) {
                TOptions o;
                o.Styles = styles;
                o.Fragment = fragment;
                o.KeepComments = true;  // comments write more than notes
                const std::string whole = Convert(h.Rtf, o);
                EXPECT_LE(whole.size(), kOutputFactor * h.Rtf.size() + kOutputSlack)
                    << h.Name << ", styles " << int(styles) << ", fragment " << fragment;
                if (styles != TStyles::Inline || fragment) continue;
                std::string chunked;
                Convert(h.Rtf, o, [&](std::string_view C) { chunked.append(C); });
                EXPECT_TRUE(chunked == whole) << h.Name;
            }
        }
    }
}

// A header larger than its limit is cut at a block, and what is kept of it
// comes once, right after <body>: the page stays well nested, the body whole,
// and every form of Convert gives the same bytes.
TEST(Html5Bounds, LargeHeaderIsCut) {
    std::string rtf = "{\\rtf1\\ansi{\\header";
    while (rtf.size() < 3 * kMaxHeaderBytes)
        rtf += "\\trowd\\cellx900\\intbl cell\\cell\\row\\pard words words words\\par ";
    rtf += "\\pard " + std::string(2 * kMaxHeaderBytes, 'w') + "\\par}\\pard Body\\par}";
    TOptions o;
    o.Styles = TStyles::None;
    const std::string page = Convert(rtf, o);
    const size_t header = page.find("<body>\n<header>\n"), end = page.find("</header>\n<p>Body</p>");
    ASSERT_NE(header, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    EXPECT_LE(end - header, kMaxHeaderBytes + 1024);
    EXPECT_EQ(page.find("www"), std::string::npos);  // the paragraph past the limit is left out whole
    std::string chunked;
    Convert(rtf, o, [&](std::string_view C) { chunked.append(C); });
    EXPECT_TRUE(chunked == page);
    o.Headers = false;
    EXPECT_EQ(Convert(rtf, o).find("<header>"), std::string::npos);
}

// A long link target is written once, and a long name's id is cut: the link
// still reaches the bookmark, and the output stays near the input's size.
TEST(Html5Bounds, LongTargetsAndIdsAreWrittenOnce) {
    const std::string name(1000, 'q'), path(20000, 'p');
    std::string rtf = "{\\rtf1\\ansi{\\*\\bkmkstart " + name +
                      "}Top\\par {\\field{\\*\\fldinst HYPERLINK \"http://example.com/" + path + "\"}{\\fldrslt ";
    for (int i = 0; i < 2000; ++i) rtf += "piece\\par ";
    rtf += "}}}";
    TOptions o;
    o.Fragment = true;
    o.Styles = TStyles::None;
    o.Prefix = "d-";
    const std::string html = Convert(rtf, o);
    EXPECT_LT(html.size(), 3 * rtf.size());  // 40 MB when each piece held the target
    const size_t id = html.find("<span id=\"");
    ASSERT_NE(std::string::npos, id);
    const std::string bookmark = html.substr(id + 10, html.find('"', id + 10) - id - 10);
    EXPECT_LE(bookmark.size(), 2 + 64u);
    EXPECT_EQ(0u, bookmark.find("d-qqq"));
    EXPECT_NE(std::string::npos, html.find("<a href=\"http://example.com/" + path + "\" id=\"d-a:1\">piece</a>"));
    EXPECT_EQ(bookmark, "d-" + IdOfName(name));
    EXPECT_NE(std::string::npos, html.find("<p><a href=\"#d-a:1\">piece</a></p>"));
}

// A link with a short target over so many paragraphs that the page turns
// lean keeps its first piece a link, and the links after it still work.
TEST(Html5Bounds, LinksAfterThePageTurnsLean) {
    const std::string url = "http://example.com/" + std::string(200, 'u');
    std::string rtf = "{\\rtf1\\ansi {\\field{\\*\\fldinst HYPERLINK \"" + url + "\"}{\\fldrslt ";
    for (int i = 0; i < 40000; ++i) rtf += "x\\par ";
    rtf += "}}\\par {\\field{\\*\\fldinst HYPERLINK \"http://later.example/\"}{\\fldrslt later}}\\par}";
    TOptions o;
    o.Fragment = true;
    o.Prefix = "p-";
    const std::string html = Convert(rtf, o);
    EXPECT_LE(html.size(), kOutputFactor * rtf.size() + kOutputSlack);
    EXPECT_EQ(0u, html.find("<p><a href=\"" + url + "\">x</a></p>\n"));
    EXPECT_NE(std::string::npos, html.find("<p>x</p>\n"));
    EXPECT_NE(std::string::npos, html.find("<p><a href=\"http://later.example/\">later</a></p>\n"));
}

// Hidden text hides its link and its note too.
TEST(Html5Bounds, HiddenTextHidesLinksAndNotes) {
    const std::string rtf =
        "{\\rtf1\\ansi Seen{\\v {\\field{\\*\\fldinst HYPERLINK \"http://example.com/\"}{\\fldrslt gone}}"
        "{\\super\\chftn}{\\footnote\\pard{\\super\\chftn} hidden note}} end\\par}";
    TOptions o;
    o.Fragment = true;
    o.Styles = TStyles::None;
    o.Prefix = "p-";
    EXPECT_EQ("<p>Seen end</p>\n", Convert(rtf, o));
    o.KeepHidden = true;
    const std::string kept = Convert(rtf, o);
    EXPECT_NE(std::string::npos, kept.find("<a href=\"http://example.com/\">gone</a>"));
    EXPECT_NE(std::string::npos, kept.find("hidden note"));
}

// Every id and class carries the prefix: "t-" for a page, one made from the
// document for a fragment (other documents, other prefixes), or the caller's.
TEST(Html5Bounds, PrefixOnEveryIdAndClass) {
    auto doc = [](const char* Word) {
        return std::string("{\\rtf1\\ansi{\\colortbl;\\red200\\green0\\blue0;}{\\*\\bkmkstart isAdmin}\\cf1 ") + Word +
               "{\\super\\chftn}{\\footnote\\pard{\\super\\chftn} n}\\par}";
    };
    TOptions o;
    const std::string page = Convert(doc("one"), o);
    EXPECT_NE(std::string::npos, page.find("<span id=\"t-isAdmin\">"));
    EXPECT_NE(std::string::npos, page.find(".t-s1{color:#c80000}"));
    EXPECT_EQ(std::string::npos, page.find("id=\"isAdmin\""));
    for (const char* bare : {"class=\"s", "id=\"fn", "class=\"note", "href=\"#fn"})
        EXPECT_EQ(std::string::npos, page.find(bare)) << bare;
    o.Fragment = true;
    const std::string a = Convert(doc("one"), o), b = Convert(doc("two"), o);
    const std::string prefixA = a.substr(a.find("class=\"") + 7, 12), prefixB = b.substr(b.find("class=\"") + 7, 12);
    EXPECT_EQ('t', prefixA[0]);
    EXPECT_EQ('-', prefixA.back());
    EXPECT_NE(prefixA, prefixB);
    EXPECT_EQ(a, Convert(doc("one"), o));  // the same document, the same prefix
    o.Prefix = "doc7_";
    EXPECT_NE(std::string::npos, Convert(doc("one"), o).find("id=\"doc7_isAdmin\""));
    for (const char* bad : {"7a", "a b", "a\"", "x<", "abcdefghijklmnopq", "-a"}) {
        o.Prefix = bad;
        EXPECT_THROW(Convert(doc("one"), o), Error) << bad;
    }
}

}  // namespace
