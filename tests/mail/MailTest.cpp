// E-mail bodies: compressed RTF, the encapsulated HTML and text, and the
// sanitizer that stands between a message and the page.
#include "Compressed.h"
#include "Encapsulated.h"
#include "FuzzMail.h"
#include "Html5Check.h"
#include "Mail.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using tarnock::html5::TEncapsulated;
using tarnock::html5::TOptions;

std::string ReadCase(const std::string& Name) {
    std::ifstream in(std::string(TARNOCK_MAIL_CASES) + "/" + Name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Fragment(const std::string& Rtf, TOptions Options = {}) {
    Options.Fragment = true;
    Options.Prefix = "m-";
    return tarnock::mail::Convert(Rtf, Options);
}

// A message body as Outlook wraps HTML: the markup in tag groups.
std::string Wrap(const std::string& Html) {
    std::string escaped;
    for (char c : Html) {
        if (c == '{' || c == '}' || c == '\\') escaped.push_back('\\');
        escaped.push_back(c);
    }
    return "{\\rtf1\\ansi\\ansicpg1252\\fromhtml1 \\deff0{\\fonttbl{\\f0\\fswiss Arial;}}{\\*\\htmltag64}"
           "{\\*\\htmltag0 " +
           escaped + "}\\htmlrtf RTF side\\htmlrtf0 }";
}

// ---- compressed RTF ---------------------------------------------------------------

// The published format's example: "{\rtf1\ansi\ansicpg1252\pard hello world}"
// and CR LF, compressed with a CRC.
TEST(Compressed, PublishedExampleDecompressesAndConverts) {
    const std::string body = ReadCase("hello.lzfu");
    ASSERT_TRUE(tarnock::rtf::IsCompressed(body));
    EXPECT_EQ(tarnock::rtf::Decompress(body), "{\\rtf1\\ansi\\ansicpg1252\\pard hello world}\r\n");
    EXPECT_EQ(Fragment(body), "<p>hello world</p>\n");
    TOptions page;
    page.Fragment = true;
    EXPECT_NE(tarnock::html5::Convert(body, page).find("hello world"), std::string::npos);
}

TEST(Compressed, UncompressedFormIsTakenAsItIs) {
    const std::string rtf = "{\\rtf1 plain}";
    std::string body = std::string("\x19\x00\x00\x00\x0d\x00\x00\x00MELA\x00\x00\x00\x00", 16) + rtf;
    EXPECT_EQ(tarnock::rtf::Decompress(body), rtf);
    body[4] = 0x20;  // a raw size past the data
    EXPECT_THROW(tarnock::rtf::Decompress(body), tarnock::rtf::TCompressedError);
}

TEST(Compressed, DamagedBodiesAreClearErrors) {
    const std::string good = ReadCase("hello.lzfu");
    struct TCase {
        const char* What;
        std::string Body;
        const char* Message;
    };
    auto with = [&](size_t At, char Byte) {
        std::string b = good;
        b[At] = Byte;
        return b;
    };
    const TCase cases[] = {
        {"a flipped byte", with(30, char(good[30] ^ 1)), "CRC"},
        {"cut short", good.substr(0, good.size() - 5), "truncated"},
        {"raw size too large for the data", with(5, 0x10), "more than the data"},
        {"raw size over the limit", with(7, 0x7f), "over the limit"},
        {"raw size smaller than the text", with(4, 0x20), "longer than the raw size"},
        {"compressed size inside the header", with(0, 4), "smaller than the header"},
    };
    for (const auto& c : cases) {
        try {
            tarnock::rtf::Decompress(c.Body);
            ADD_FAILURE() << c.What << ": no error";
        } catch (const tarnock::rtf::TCompressedError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << c.What << ": " << e.what();
        }
        EXPECT_THROW(Fragment(c.Body), tarnock::html5::Error) << c.What;
    }
}

// ---- recovering the message --------------------------------------------------------

TEST(Encapsulated, KindIsReadFromTheHeader) {
    const std::pair<const char*, tarnock::rtf::TEncapsulation> cases[] = {
        {"{\\rtf1\\ansi\\fromhtml1 \\deff0 x}", tarnock::rtf::TEncapsulation::Html},
        {"{\\rtf1\\ansi\\ansicpg1252\\fromtext \\deff0 x}", tarnock::rtf::TEncapsulation::Text},
        {"{\\rtf1\\ansi\\fromhtml0 x}", tarnock::rtf::TEncapsulation::None},
        {"{\\rtf1\\ansi\\deff0 text \\fromhtml1 x}", tarnock::rtf::TEncapsulation::None},
        {"{\\rtf1{\\*\\x \\fromhtml1} x}", tarnock::rtf::TEncapsulation::None},
        {"not rtf \\fromhtml1", tarnock::rtf::TEncapsulation::None},
    };
    for (const auto& [rtf, kind] : cases) EXPECT_EQ(tarnock::rtf::EncapsulationOf(rtf), kind) << rtf;
}

TEST(Encapsulated, HtmlIsRebuiltFromTagsAndTextOutsideHtmlrtf) {
    const std::string html = tarnock::rtf::Deencapsulate(ReadCase("newsletter.rtf"));
    // Tags, text, code pages by font (\fcharset204 is Cyrillic), \u with a
    // surrogate pair, and the RTF side left out.
    for (const char* part : {"<title>Quarterly \u201Cfigures\u201D</title>", "<td align=right valign=top>Q1</td>",
                             "caf\u00E9 \u0410\u0411</td>", "\u20AC5 \U0001F600 done", "the report</a>"})
        EXPECT_NE(html.find(part), std::string::npos) << part << " in\n" << html;
    EXPECT_EQ(html.find("HYPERLINK"), std::string::npos);
    // Of the two forms of the image tag, the one with the rewritten link.
    EXPECT_NE(html.find("cid:chart@01D9"), std::string::npos);
    EXPECT_EQ(html.find("chart.png"), std::string::npos);
}

TEST(Encapsulated, EitherOrderOfTheTwoFormsKeepsTheRewrittenOne) {
    const std::string rtf =
        "{\\rtf1\\fromhtml1 {\\*\\htmltag84 <img src=\"a.png\">}{\\*\\mhtmltag84 <img src=\"cid:a\">}"
        "{\\*\\htmltag84 <p>}{\\*\\mhtmltag84 <img src=\"cid:b\">}{\\*\\htmltag84 <img src=\"b.png\">}"
        "{\\*\\htmltag84 <img src=\"c.png\">}}";
    EXPECT_EQ(tarnock::rtf::Deencapsulate(rtf), "<img src=\"cid:a\"><p><img src=\"cid:b\"><img src=\"c.png\">");
}

TEST(Mail, HtmlBodyKeepsTablesAndLinks) {
    TOptions inlineStyles;
    inlineStyles.Styles = tarnock::html5::TStyles::Inline;
    const std::string out = Fragment(ReadCase("newsletter.rtf"), inlineStyles);
    EXPECT_EQ(tarnock::test::UnclosedElements(out), "");
    for (const char* part :
         {"<table style=\"width:600px;background-color:#eeeeee;border:1px solid\">",
          "<td style=\"vertical-align:top;text-align:right;padding:4px;border:1px solid\">Q1</td>",
          "<a href=\"https://example.com/report?q=1&amp;r=2\">the report</a>", "<a href=\"#m-totals\">totals</a>",
          "<a id=\"m-totals\"></a>", "class=\"m-MsoNormal\"", "<span class=\"m-image\">Chart</span>"})
        EXPECT_NE(out.find(part), std::string::npos) << part << " in\n" << out;
    // The style sheet and its remote background are gone, the tracking pixel
    // leaves no placeholder, and the RTF side is not there.
    for (const char* gone : {"<style", "url(", "tracker.example", "HYPERLINK"})
        EXPECT_EQ(out.find(gone), std::string::npos) << gone << " in\n" << out;
}

// The words a reader sees in a fragment: text outside tags, entities decoded,
// split at white space, each punctuation mark a word of its own. The style
// sheet is no text, and neither is an image's placeholder (the alt text shown
// for an image not loaded), which the RTF side has no counterpart of.
std::vector<std::string> VisibleWords(std::string_view Html) {
    constexpr std::string_view kStyle = "<style", kImage = "<span class=\"m-image\">";
    std::string text;
    for (size_t i = 0; i < Html.size();) {
        const std::string_view rest = Html.substr(i);
        if (rest.starts_with(kStyle) || rest.starts_with(kImage)) {
            const std::string_view end = rest.starts_with(kStyle) ? "</style>" : "</span>";
            i = std::min(Html.size(), Html.find(end, i) + end.size());
        } else if (Html[i] == '<') {
            i = std::min(Html.size(), Html.find('>', i) + 1);
            text += ' ';
        } else if (Html[i] == '&') {
            static const std::pair<std::string_view, const char*> kEntities[] = {
                {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}};
            const auto* e = std::find_if(std::begin(kEntities), std::end(kEntities),
                                         [&](const auto& E) { return rest.starts_with(E.first); });
            text += e != std::end(kEntities) ? e->second : "&";
            i += e != std::end(kEntities) ? e->first.size() : 1;
        } else {
            text += Html[i++];
        }
    }
    std::vector<std::string> words;
    bool inWord = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = text[i];
        const bool nbsp = c == 0xC2 && i + 1 < text.size() && uint8_t(text[i + 1]) == 0xA0;
        if (c <= ' ' || nbsp) {
            i += nbsp;
            inWord = false;
        } else if (std::isalnum(c) || c >= 0x80) {
            if (!inWord) words.emplace_back();
            words.back() += char(c);
            inWord = true;
        } else {
            words.emplace_back(1, char(c));
            inWord = false;
        }
    }
    return words;
}

// The sender's message holds the words of Outlook's rendering of it, in order,
// none lost and none added (outlook.rtf: tarnock_rtfgen --mail 0.008).
TEST(Mail, WordsMatchTheRtfSide) {
    TOptions rtfSide;
    rtfSide.Encapsulated = TEncapsulated::Rtf;
    for (const char* name : {"newsletter.rtf", "outlook.rtf"}) {
        const std::string body = ReadCase(name);
        const std::vector<std::string> recovered = VisibleWords(Fragment(body)),
                                       rendered = VisibleWords(Fragment(body, rtfSide));
        EXPECT_GT(rendered.size(), 10u) << name;
        EXPECT_EQ(recovered, rendered) << name;
    }
}

// The message's styles come as the HTML5 writer's own do: a style sheet in
// the head with a class per declaration (the default), style attributes, or
// none at all.
TEST(Mail, StylesFollowTheOptions) {
    using tarnock::html5::TStyles;
    const std::string body = ReadCase("newsletter.rtf");
    for (const TStyles styles : {TStyles::Classes, TStyles::Inline, TStyles::None}) {
        TOptions options;
        options.Styles = styles;
        const std::string page = tarnock::mail::Convert(body, options);
        const size_t sheet = page.find("<style>\n"), head = page.find("</head>");
        EXPECT_EQ(sheet != std::string::npos, styles == TStyles::Classes) << page;
        EXPECT_EQ(page.find(" style=\"") != std::string::npos, styles == TStyles::Inline) << page;
        EXPECT_EQ(page.find("width:600px") != std::string::npos, styles != TStyles::None) << page;
        if (styles != TStyles::Classes) continue;
        EXPECT_LT(sheet, head);
        // Each declaration once in the sheet, named by the elements.
        const size_t rule = page.find("{width:600px}");
        ASSERT_LT(rule, head);
        const std::string name = page.substr(page.rfind('.', rule) + 1, rule - page.rfind('.', rule) - 1);
        EXPECT_NE(page.find("<table class=\"" + name + " "), std::string::npos) << page;
        EXPECT_EQ(tarnock::test::UnclosedElements(page), "");
    }
}

TEST(Mail, PageTakesTheMessageTitle) {
    TOptions options;
    const std::string page = tarnock::mail::Convert(ReadCase("newsletter.rtf"), options);
    EXPECT_EQ(page.rfind("<!DOCTYPE html>\n", 0), 0u);
    EXPECT_NE(page.find("<title>Quarterly \u201Cfigures\u201D</title>"), std::string::npos);
    EXPECT_EQ(tarnock::test::UnclosedElements(page), "");
    // The body-first form gives the same page in two parts.
    std::string body;
    const std::string head =
        tarnock::mail::ConvertBodyFirst(ReadCase("newsletter.rtf"), options, [&](std::string_view C) { body += C; });
    EXPECT_EQ(head + body, page);
}

TEST(Mail, TextBodyBecomesParagraphs) {
    EXPECT_EQ(Fragment(ReadCase("plain.rtf")),
              "<p>Hello &lt;Bob&gt; &amp; co,</p>\n<p>Line one<br>\nline two\tend</p>\n<p>Caf\u00E9 \u2014</p>\n");
}

TEST(Mail, ModesChooseTheSide) {
    TOptions rtf;
    rtf.Encapsulated = TEncapsulated::Rtf;
    TOptions html;
    html.Encapsulated = TEncapsulated::Html;
    const std::string news = ReadCase("newsletter.rtf"), plain = ReadCase("plain.rtf");
    EXPECT_EQ(Fragment(news, rtf).find("m-MsoNormal"), std::string::npos);
    EXPECT_NE(Fragment(news, html).find("m-MsoNormal"), std::string::npos);
    // html mode leaves a text body to its RTF, which shows the RTF-only field.
    EXPECT_NE(Fragment(plain, html).find("RTF-only"), std::string::npos);
    EXPECT_EQ(Fragment(plain).find("RTF-only"), std::string::npos);
}

TEST(Mail, ImagesByContentIdAndRemoteOnRequest) {
    const std::string png("\x89PNG\r\n\x1a\n0000", 12);
    const std::string rtf = Wrap(
        "<p><img src=\"cid:logo@x\" alt=\"Logo\"><img src=\"cid:missing\"><img src=\"https://img.example/a.png\" "
        "alt=\"\"><img src=\"data:image/png;base64,AAAA\"><img src=\"data:text/html;base64,AAAA\"></p>");
    TOptions options;
    options.ContentImages["logo@x"] = png;
    const std::string out = Fragment(rtf, options);
    EXPECT_NE(out.find("<img src=\"data:image/png;base64,iVBORw0KGgowMDAw\" alt=\"Logo\">"), std::string::npos) << out;
    EXPECT_NE(out.find("[image: missing]"), std::string::npos);
    // A long content id is cut between characters, never inside one.
    std::string longId(127, 'x');
    longId += "\u00E9\u00E9";
    const std::string cut = Fragment(Wrap("<img src=\"cid:" + longId + "\">"));
    EXPECT_NE(cut.find("[image: " + std::string(127, 'x') + "]"), std::string::npos) << cut;
    EXPECT_NE(out.find("[image from img.example]"), std::string::npos);
    EXPECT_NE(out.find("<img src=\"data:image/png;base64,AAAA\""), std::string::npos);
    EXPECT_EQ(out.find("data:text/html"), std::string::npos);
    options.AllowRemoteImages = true;
    EXPECT_NE(Fragment(rtf, options).find("<img src=\"https://img.example/a.png\""), std::string::npos);
    options.SavePicture = [](std::string_view, std::string_view Type) { return std::string("saved.") + Type.data(); };
    EXPECT_NE(Fragment(rtf, options).find("src=\"saved.image/png\""), std::string::npos);
}

// Each hostile message is written without what makes it hostile.
TEST(Mail, HostileBodiesAreNeutralised) {
    struct TCase {
        const char* Html;
        const char* Gone;
        const char* Kept;  // the message's text still there
    };
    const TCase cases[] = {
        {"<p>a<script>alert(1)</script>b</p>", "alert", "ab"},
        {"<p>t<img src=x onerror=alert(1)></p>", "onerror", "t"},
        {"<p><a href=\"javascript:alert(1)\">t</a></p>", "javascript", "<p>t</p>"},
        {"<p><a href=\" JaVa&#x53;cript:alert(1)\">t</a></p>", "cript", "t"},
        {"<p><a href=\"data:text/html,<script>x</script>\">t</a></p>", "data:", "t"},
        {"<p><img src=\"http://evil.example/pixel.gif\">t</p>", "src=", "evil.example"},
        {"<p style=\"background:url(http://evil.example/x)\">t</p>", "url(", "t"},
        {"<p style=\"color:red;width:expression(alert(1))\">t</p>", "expression", "color:red"},
        {"<div style=\"background-image:u\\72l(http://e/x)\">t</div>", "e/x", "t"},
        {"<style>p{background:url(http://e/x)}</style><p>t</p>", "http", "t"},
        {"<base href=\"http://evil.example/\"><p><a href=\"x\">t</a></p>", "evil", "t"},
        {"<meta http-equiv=\"refresh\" content=\"0;url=http://e/\"><p>t</p>", "refresh", "t"},
        {"<form action=\"http://e/\"><p>t<input name=a value=v><button>b</button></p></form>", "action", "t"},
        {"<iframe srcdoc=\"<script>x</script>\"></iframe><p>t</p>", "srcdoc", "t"},
        {"<p>t<svg><script>alert(1)</script><a xlink:href=\"javascript:x\">s</a></svg></p>", "svg", "t"},
        {"<p>t<math><mi xlink:href=\"javascript:x\">m</mi></math></p>", "math", "t"},
        {"<object data=\"x.swf\"></object><embed src=\"x.swf\"><p>t</p>", "swf", "t"},
        {"<p onclick=\"x()\" id=\"a\" class=\"b s1 c\">t</p>", "onclick", "<p id=\"m-a\" class=\"m-b m-c\">t</p>"},
        {"<p><a href=\"http://ok.example/\" target=\"_top\" ping=\"http://e/\">t</a></p>", "target", "ok.example"},
        {"<p><font face=\"x';}</style><script>\" color=\"red\">t</font></p>", "</style", "color:red"},
        {"<p title=\"&quot;><script>x</script>\">t</p>", "<script", "t"},
    };
    for (const auto styles : {tarnock::html5::TStyles::Classes, tarnock::html5::TStyles::Inline})
        for (const auto& c : cases) {
            TOptions options;
            options.Styles = styles;
            const std::string out = Fragment(Wrap(c.Html), options);
            // The style sheet's own end tag aside, which the message cannot make.
            std::string shown = out;
            if (shown.starts_with("<style>\n")) shown.erase(shown.find("</style>\n"), 9);
            EXPECT_EQ(shown.find(c.Gone), std::string::npos) << c.Html << "\n-> " << out;
            EXPECT_NE(out.find(c.Kept), std::string::npos) << c.Html << "\n-> " << out;
            EXPECT_EQ(tarnock::test::UnclosedElements(out), "") << c.Html;
            EXPECT_EQ(out.find("RTF side"), std::string::npos) << c.Html;
        }
}

// Messages past the parser's bounds render their RTF, whole.
TEST(Mail, TooDeepOrTooCostlyMessagesRenderTheirRtf) {
    std::string deep;
    for (int i = 0; i < 5000; ++i) deep += "<div>";
    EXPECT_NE(Fragment(Wrap(deep + "x")).find("RTF side"), std::string::npos);
    // Formatting elements that every paragraph opens again.
    std::string costly;
    for (int i = 0; i < 300; ++i) costly += "<b id=" + std::to_string(i) + ">";
    for (int i = 0; i < 20000; ++i) costly += "</p>x";
    const std::string out = Fragment(Wrap(costly));
    EXPECT_LE(out.size(), tarnock::html5::kOutputFactor * Wrap(costly).size() + tarnock::html5::kOutputSlack);
    EXPECT_EQ(tarnock::test::UnclosedElements(out), "");
}

// Progress rises as the HTML5 writer's does, through the recovered path and
// through the RTF side a message too deep falls back to, and stops it.
TEST(Mail, ProgressRisesToTheEndAndCanStop) {
    std::string html, text = "{\\rtf1\\ansi\\fromtext ";
    for (int i = 0; i < 4000; ++i) {
        html += "<p>Paragraph <b>" + std::to_string(i) + "</b> of the message.</p>\n";
        text += "Line " + std::to_string(i) + " of the message.\\par\n";
    }
    std::string deep;
    for (int i = 0; i < 5000; ++i) deep += "<div>";
    const std::pair<const char*, std::string> bodies[] = {
        {"html", Wrap(html)}, {"text", text + "}"}, {"too deep", Wrap(deep + html)}};
    for (const auto& [what, rtf] : bodies) {
        std::vector<int> seen;
        TOptions o;
        o.Progress = [&](int Percent) {
            seen.push_back(Percent);
            return true;
        };
        std::string streamed;
        tarnock::mail::Convert(rtf, o, [&](std::string_view C) { streamed += C; });
        ASSERT_GE(seen.size(), 3u) << what;
        for (size_t i = 1; i < seen.size(); ++i) EXPECT_LT(seen[i - 1], seen[i]) << what;
        EXPECT_EQ(seen.back(), 100) << what;
        o.Progress = [](int Percent) { return Percent < 50; };
        EXPECT_THROW(tarnock::mail::Convert(rtf, o), tarnock::html5::Error) << what;
    }
}

// The fuzz target's checks on the case files, under an option byte of each
// kind, and on its recorded findings (tests/data/fuzz-regressions/mail-*). A
// broken rule aborts with its name on standard error.
TEST(MailFuzzReplay, CasesAndRegressions) {
    namespace fs = std::filesystem;
    std::vector<std::string> inputs;
    for (const auto& e : fs::directory_iterator(TARNOCK_MAIL_CASES))
        for (const char* options : {"", "\x03", "\x42", "\xA5"})
            inputs.push_back(options + ReadCase(e.path().filename()));
    for (const auto& e : fs::directory_iterator(std::string(TARNOCK_TEST_DATA) + "/fuzz-regressions")) {
        if (e.path().filename().string().rfind("mail-", 0) != 0) continue;
        std::ifstream in(e.path(), std::ios::binary);
        inputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_GT(inputs.size(), 12u);
    for (const std::string& input : inputs)
        tarnock::fuzz::MailEntry(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

// The tool: a folder of bodies, compressed and not, converts like any other,
// and the mode is checked.
TEST(MailTool, BatchTakesBodiesAndModesAreChecked) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("tarnock-mail-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "in");
    fs::copy_file(std::string(TARNOCK_MAIL_CASES) + "/hello.lzfu", dir / "in" / "hello.rtf");
    fs::copy_file(std::string(TARNOCK_MAIL_CASES) + "/newsletter.rtf", dir / "in" / "news.rtf");
    const std::string tool = TARNOCK_CLI;
    const std::string quiet = " >/dev/null 2>&1";
    ASSERT_EQ(std::system((tool + " -q -r -d " + (dir / "out").string() + " " + (dir / "in").string() + quiet).c_str()),
              0);
    std::ifstream hello(dir / "out" / "hello.html"), news(dir / "out" / "news.html");
    std::stringstream h, n;
    h << hello.rdbuf();
    n << news.rdbuf();
    EXPECT_NE(h.str().find("hello world"), std::string::npos);
    EXPECT_NE(n.str().find("<table"), std::string::npos);
    EXPECT_EQ(n.str().find("tracker.example"), std::string::npos);
    EXPECT_EQ(
        WEXITSTATUS(std::system((tool + " --encapsulated=mime " + (dir / "in" / "news.rtf").string() + quiet).c_str())),
        2);
    fs::remove_all(dir);
}

}  // namespace
