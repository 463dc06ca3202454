// Characters, strings and point sizes mapped to HTML.
#include "Fixture.h"

using namespace tarnock;
using namespace tarnock::test;

namespace {
// The output starts as "previous" so that an exact match also proves that CharToHTML replaces the
// string instead of appending to it.
std::string Char(TTarnock& T, int32_t Code, bool InList = false) {
    std::string html = "previous";
    T.CharToHTML(Code, InList, html);
    return html;
}
}  // namespace

TEST(Mapping, CharToHTML) {
    TProbe t;
    EXPECT_EQ("A", Char(t, 65));
    EXPECT_EQ("&", Char(t, 38)) << "plain text escaping is the scanner's business";
    EXPECT_EQ(std::string(1, '\0'), Char(t, 0));
    EXPECT_EQ("\x96", Char(t, 150));
    EXPECT_EQ("&nbsp;", Char(t, 160));
    EXPECT_EQ("&uml;", Char(t, 168)) << "a name browsers know";
    EXPECT_EQ("&eacute;", Char(t, 233));
    EXPECT_EQ("&yuml;", Char(t, 255));
    EXPECT_EQ("&middot;", Char(t, 183));
    EXPECT_EQ("", Char(t, 183, true)) << "the bullet of a list item";
    // 256 + 65 is 321, whose low byte is 65, so the result is the same "A" as for code 65.
    EXPECT_EQ("A", Char(t, 256 + 65));
}

TEST(Mapping, EveryLatin1CodeHasANamedEntity) {
    TProbe t;
    for (int code = 160; code <= 255; ++code) {
        const std::string e = Char(t, code);
        // Four characters are an ampersand, two letters and a semicolon. The assertion also keeps
        // front() and back() off an empty string, where they are undefined.
        ASSERT_GE(e.size(), 4u) << code;
        EXPECT_EQ('&', e.front()) << code;
        EXPECT_EQ(';', e.back()) << code;
    }
}

TEST(Mapping, NoISOCodesWritesBytes) {
    TProbe t;
    t.SetOption(toNoISOCodes, true);
    EXPECT_EQ("\xE9", Char(t, 233));
    // A list bullet still yields nothing with this option on; outside a list the same code becomes
    // its raw byte.
    EXPECT_EQ("", Char(t, 183, true));
    EXPECT_EQ("\xB7", Char(t, 183, false));
}

TEST(Mapping, TextToHTML) {
    TProbe t;
    std::string html = "old";
    t.TextToHTML("", html);
    EXPECT_EQ("", html);
    t.TextToHTML("a<\xE9\xB7", html);
    EXPECT_EQ("a<&eacute;&middot;", html);
}

TEST(Mapping, MapFontSize) {
    TProbe t;
    // The pairs sit on both sides of the size steps, such as 10 to 2 and 11 to 3. Negative points
    // give 7, the largest size, and not 1.
    const struct {
        int32_t Points, Size;
    } cases[] = {{0, 1},  {8, 1},  {9, 2},  {10, 2}, {11, 3}, {12, 3}, {13, 4}, {14, 4},
                 {15, 5}, {18, 5}, {19, 6}, {27, 6}, {28, 7}, {72, 7}, {-1, 7}, {INT32_MIN, 7}};
    for (const auto& c : cases) EXPECT_EQ(c.Size, t.MapFontSize(c.Points)) << c.Points;
}

TEST(Mapping, HostMayOverrideTheSize) {
    TProbe t;
    int32_t seen = -99;
    // The handler receives the mapped size, 3 for 12 points, and may overwrite it. Its 12 comes
    // back as it is, although the table ends at 7.
    t.OnGetFontSize = [&](int32_t RTFFontSize, int32_t& HTMLFontSize) {
        seen = RTFFontSize;
        EXPECT_EQ(3, HTMLFontSize);
        HTMLFontSize = 12;
    };
    EXPECT_EQ(12, t.MapFontSize(12));
    EXPECT_EQ(12, seen);
}
