// The scanner: control words versus text, escapes, hex escapes, embedded
// HTML markers, text escaping, and the header's plain text.
#include "Fixture.h"

using namespace tarnock;
using namespace tarnock::test;

namespace {

// clang-format off
const TBodyCase kCases[] = {
    {"delimiting spaces are consumed", "\\b bold\\b0  plain", {}, "<B>bold</B> plain"},
    {"escaped starters are text", "a\\{b\\}c\\\\d", {}, "a{b}c\\d"},
    {"an escaped backslash before a real brace", "x\\\\{\\b y}", {}, "x\\<B>y"},
    {"hex escape goes through the character mapping", "caf\\'e9 \\'41", {}, "caf&eacute; A"},
    {"minus after the number is text and the word waits", "\\fs24-x\\par", {toProcessFontSize}, "-x<FONT SIZE=3><BR>\r\n"},
    {"minus before the number belongs to the word", "\\li-720 x", {}, "x"},
    {"tilde word waits for the next word", "a\\~b\\par", {}, "ab&nbsp;<BR>\r\n"},
    {"a capital ends a word and is dropped", "\\b\\Bx y", {}, "<B>y"},
    {"brace then letters is a word", "{abc} d", {}, " d"},
    {"a word runs through digits into letters", "\\fs24abc x\\fs24 y", {toProcessFontSize}, "x<FONT SIZE=3>y"},
    {"markup characters are escaped", "a & b < c > d", {}, "a &amp; b &lt; c &gt; d"},
    {"line breaks in text are dropped", "a\r\nb\nc", {}, "abc"},
    {"text only writes & < > as they are", "a & <b>", {toTextOnly}, "a & <b>"},
    {"embedded HTML passes between markers", "x<html><b>y</b></HTML>z", {toEmbeddedHTML}, "x<b>y</b>z"},
    {"embedded HTML is escaped without the option", "x<html>y</HTML>z", {}, "x&lt;html&gt;y&lt;/HTML&gt;z"},
    {"an escape right after a marker is kept", "<HTML>\\{y</HTML>.", {toEmbeddedHTML}, "{y."},
    {"courier spaces are non-breaking", "\\f1 a b\\f0  c d", {toProcessFontFace},
     "<FONT FACE=\"Courier New\">a&nbsp;b<FONT FACE=\"Arial\"> c d"},
    {"bytes above 127 in text are written unchanged", "\xE9\xFF", {}, "\xE9\xFF"},
};
// clang-format on

}  // namespace

// The fixture adds nothing of its own. It gives the table a suite name, so that each row of kCases
// runs and fails as a separate test.
class ScannerCase : public ::testing::TestWithParam<TBodyCase> {};

TEST_P(ScannerCase, WritesTheBody) {
    const TBodyCase& c = GetParam();
    EXPECT_EQ(c.Body, Body(c.Fragment, c.Options));
}

// BodyCaseName supplies the name under which a row is listed, in place of a bare index.
INSTANTIATE_TEST_SUITE_P(Scanner, ScannerCase, ::testing::ValuesIn(kCases), BodyCaseName);

TEST(Scanner, MalformedHexEscapesFailTheRun) {
    TProbe t;
    // The two characters behind the escape must be hex digits, and the message shows them with a
    // "$" in front. The error ends the run and is not written as text.
    EXPECT_EQ("'$zz' is not a valid integer value", ErrorOf([&] { Convert(t, kHeader + "\\'zz}"); }));
    // The opening takes 12 characters, so the escape begins at the thirteenth. It has one digit
    // where two are needed, and the length must be checked before the second is read.
    EXPECT_EQ("Range check error: the hex escape at offset 13 runs past the end of the text",
              ErrorOf([&] { Convert(t, "{\\rtf1\\pard \\'e"); }));
    EXPECT_NE(std::string::npos, ErrorOf([&] { Convert(t, "{\\rtf1\\pard \\'"); }).find("past the end"));
    // In the header, an escape is read only while font names are collected.
    EXPECT_EQ("'$q1' is not a valid integer value",
              ErrorOf([&] { Convert(t, "{\\rtf1{\\fonttbl{\\f0 A\\'q1;}}\\pard x}"); }));
    // Outside the font table the header skips the same bad digits without converting them, so the
    // run succeeds.
    EXPECT_EQ("x\r\n", Convert(t, "{\\rtf1{\\colortbl;}\\'q1\\pard x}"));
}

TEST(Scanner, HeaderTextGoesIntoTheFontTable) {
    TProbe t;
    // Ended by "plain": no normalising, the raw entries stay.
    Convert(t, "{\\rtf1{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}{\\f2 Caf\\'e9;}}\\plain x}");
    // The entries keep their closing semicolon, and \'e9 is stored as the byte E9 and not as an
    // HTML entity, since the table holds names and not output.
    ASSERT_EQ(3, t.FontTable.Count());
    EXPECT_EQ("Arial;", t.FontTable[0]);
    EXPECT_EQ("Times New Roman;", t.FontTable[1]);
    EXPECT_EQ("Caf\xE9;", t.FontTable[2]);
}

TEST(Scanner, FontNumbersOutsideTheTableDropTheirText) {
    TProbe t;
    // A number far ahead drops its name; a negative one (hex reads -1) too.
    Convert(t, "{\\rtf1{\\fonttbl{\\f0 A;}{\\f5 Far;}{\\f0xffffffff Neg;}}\\plain x}");
    // Name 5 would leave a gap behind entry 0, so it is dropped and the table is not padded. The
    // count is asserted first because the next line indexes the table.
    ASSERT_EQ(1, t.FontTable.Count());
    EXPECT_EQ("A;", t.FontTable[0]);
}

TEST(Scanner, MarkerNeedsOneMoreCharacter) {
    TProbe t;
    t.SetOptions({toEmbeddedHTML});
    // At the very end of the text the marker is not recognised and is escaped like ordinary text.
    // In the second run a line break is enough to follow it, and that break is then dropped
    // itself.
    EXPECT_EQ("x&lt;HTML&gt;\r\n", Convert(t, "{\\rtf1\\pard x<HTML>"));
    EXPECT_EQ("x\r\n", Convert(t, "{\\rtf1\\pard x<HTML>\n"));
}

TEST(Scanner, EscapedCharacterInTheHeaderOpensTheBody) {
    // The escaped brace is text, so it opens the body before \pard is reached; \pard is then an
    // ordinary word and "x" follows the brace.
    EXPECT_EQ("{x\r\n", [] {
        TProbe t;
        return Convert(t, "{\\rtf1\\{\\pard x}");
    }());
}
