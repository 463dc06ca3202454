// What a document names, made safe: link targets in every disguise, ids,
// font names, and the escaping of text and attributes.
#include "Output.h"
#include "Safe.h"

#include <gtest/gtest.h>

#include <string>

using namespace tarnock::html5;
using namespace tarnock::rtf;

namespace {

struct UrlCase {
    const char* Target;
    const char* Expected;  // nullptr: no link
};

const UrlCase kUrls[] = {
    // Kept.
    {"http://example.com/a?b=1&c=2", "http://example.com/a?b=1&c=2"},
    {"HTTPS://Example.com", "HTTPS://Example.com"},
    {"mailto:someone@example.com", "mailto:someone@example.com"},
    {"ftp://files.example.com/x", "ftp://files.example.com/x"},
    {"tel:+44 20 7946 0000", "tel:+44%2020%207946%200000"},
    {"docs/page.html", "docs/page.html"},
    {"../up/page.html#part", "../up/page.html#part"},
    {"#section-2", "#section-2"},
    {"  http://example.com/  ", "http://example.com/"},
    {"page.html?next=javascript:x", "page.html?next=javascript:x"},  // a colon after "?" is no scheme
    // Refused: script and other schemes, in every disguise.
    {"javascript:alert(1)", nullptr},
    {"JavaScript:alert(1)", nullptr},
    {"  javascript:alert(1)", nullptr},
    {"java\tscript:alert(1)", nullptr},
    {"java\nscript:alert(1)", nullptr},
    {"java\x01script:alert(1)", nullptr},
    {"java script:alert(1)", nullptr},
    {"javascript&#58;alert(1)", nullptr},
    {"javascript&#x3A;alert(1)", nullptr},
    {"javascript&colon;alert(1)", nullptr},
    {"&#106;avascript:alert(1)", nullptr},
    {"&#x6A;avascript:alert(1)", nullptr},
    {"&#0000106avascript:alert(1)", nullptr},
    {"javascript%3Aalert(1)", nullptr},
    {"%6Aavascript:alert(1)", nullptr},
    {"javascript%253Aalert(1)", nullptr},  // twice encoded
    {"vbscript:msgbox(1)", nullptr},
    {"data:text/html;base64,PHNjcmlwdD4=", nullptr},
    {"file:///etc/passwd", nullptr},
    {"jar:http://x!/y", nullptr},
    {"", nullptr},
    {"   ", nullptr},
};

TEST(Html5Safety, LinkTargets) {
    for (const auto& c : kUrls) {
        const auto got = SafeUrl(c.Target);
        if (c.Expected) {
            ASSERT_TRUE(got.has_value()) << c.Target;
            EXPECT_EQ(c.Expected, *got) << c.Target;
        } else {
            EXPECT_FALSE(got.has_value()) << c.Target << " gave " << got.value_or("");
        }
    }
}

// Ids need no escaping and stay distinct; font names cannot leave their
// declaration.
TEST(Html5Safety, NamesAsIdsAndFontFamilies) {
    struct TNameCase {
        std::string (*Make)(std::string_view);
        const char* Name;
        const char* Made;
    };
    const TNameCase cases[] = {
        {SafeId, "Intro_2", "Intro_2"},
        {SafeId, "a b", "a-20b"},
        {SafeId, "x\"><script>", "x-22-3e-3cscript-3e"},
        {SafeId, "\xC3\xA9t\xC3\xA9", "-c3-a9t-c3-a9"},
        {SafeId, "", "-"},
        {CssFontFamily, "Times New Roman", "\"Times New Roman\""},
        {CssFontFamily, "MS \xE6\x98\x8E\xE6\x9C\x9D", "\"MS \xE6\x98\x8E\xE6\x9C\x9D\""},
        {CssFontFamily, "x\";}body{background:url(javascript:alert(1))", "\"xbodybackgroundurljavascriptalert1\""},
        {CssFontFamily, "Arial</style><script>", "\"Arialstylescript\""},
        {CssFontFamily, "\";{}<>", ""},
        {CssFontFamily, "Symbol", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.Made, c.Make(c.Name)) << c.Name;
    EXPECT_NE(SafeId("a b"), SafeId("a-20b"));  // "-" itself is encoded
}

TEST(Html5Safety, EscapingKeepsTheOutputValidUtf8) {
    struct Case {
        std::string In, Text, Attribute;
    };
    const Case cases[] = {
        {"a<b>&\"'", "a&lt;b&gt;&amp;\"'", "a&lt;b&gt;&amp;&quot;&#39;"},
        {"<i> =>", "&lt;i&gt; =&gt;", "&lt;i&gt; =&gt;"},
        {"caf\xC3\xA9 na\xC3\xAFve \xDF\xBF", "caf\xC3\xA9 na\xC3\xAFve \xDF\xBF", "caf\xC3\xA9 na\xC3\xAFve \xDF\xBF"},
        {"lone \xA9, twice \xC3\xA9\xA9, led \xC3\xC3\xA9",
         "lone \xEF\xBF\xBD, twice \xC3\xA9\xEF\xBF\xBD, led \xEF\xBF\xBD\xC3\xA9",
         "lone \xEF\xBF\xBD, twice \xC3\xA9\xEF\xBF\xBD, led \xEF\xBF\xBD\xC3\xA9"},
        {"\xC3", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
        {"c1 \xC2\x85 alone", "c1  alone", "c1  alone"},
        {"tab\tline\n", "tab\tline\n", "tab\tline\n"},
        {std::string("nul\0bell\x07 del\x7F", 15), "nulbell del", "nulbell del"},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x92\xA9", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x92\xA9",
         "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x92\xA9"},
        {"bad \xFF\xC3 end", "bad \xEF\xBF\xBD\xEF\xBF\xBD end", "bad \xEF\xBF\xBD\xEF\xBF\xBD end"},
        {"surrogate \xED\xA0\x80!", "surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD!",
         "surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD!"},
        {"overlong \xC0\xBC", "overlong \xEF\xBF\xBD\xEF\xBF\xBD", "overlong \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"c1 \xC2\x85 nonchar \xEF\xBF\xBF", "c1  nonchar \xEF\xBF\xBD", "c1  nonchar \xEF\xBF\xBD"},
        {"cut \xE2\x82", "cut \xEF\xBF\xBD\xEF\xBF\xBD", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        std::string text, attribute;
        AppendEscaped(text, c.In, false);
        AppendEscaped(attribute, c.In, true);
        EXPECT_EQ(c.Text, text) << c.In;
        EXPECT_EQ(c.Attribute, attribute) << c.In;
        EXPECT_TRUE(IsValidUtf8(text)) << c.In;
        // The same inside longer plain text, at every offset: the loop passes
        // plain text in blocks, and nothing may slip through a block's edge.
        for (size_t before = 0; before < 40; ++before) {
            const std::string head(before, 'x'), tail(37, 'y');
            std::string longText, longAttribute;
            TBuffer buffer;
            AppendEscaped(longText, head + c.In + tail, false);
            AppendEscaped(longAttribute, head + c.In + tail, true);
            AppendEscaped(buffer, head + c.In + tail, false);
            EXPECT_EQ(head + c.Text + tail, longText) << c.In << " after " << before;
            EXPECT_EQ(head + c.Attribute + tail, longAttribute) << c.In << " after " << before;
            EXPECT_EQ(longText, std::string_view(buffer)) << c.In << " after " << before;
        }
        // Runs of text go through AppendText, which copies short ones with
        // nothing to escape in blocks: the same bytes at every place in
        // pieces of every length up to and past its blocks.
        for (size_t before = 0; before < 34; ++before) {
            for (size_t after = 0; after < 34; ++after) {
                const std::string piece = std::string(before, 'x') + c.In + std::string(after, 'y');
                TBuffer buffer;
                buffer.append("<p>");
                AppendText(buffer, piece);
                EXPECT_EQ("<p>" + std::string(before, 'x') + c.Text + std::string(after, 'y'), std::string_view(buffer))
                    << c.In << " between " << before << " and " << after;
            }
        }
    }
    // Plain pieces of every length up to past two blocks stay as they are.
    for (size_t n = 0; n <= 40; ++n) {
        std::string piece;
        for (size_t i = 0; i < n; ++i) piece.push_back(char('a' + i % 26));
        TBuffer buffer;
        AppendText(buffer, piece);
        AppendText(buffer, "|");
        EXPECT_EQ(piece + "|", std::string_view(buffer)) << n;
    }
}

}  // namespace
