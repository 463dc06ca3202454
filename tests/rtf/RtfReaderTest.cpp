#include "RtfRecorder.h"
#include "RtfWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

using namespace tarnock;
using tarnock::testing::Read;
using tarnock::testing::ReadFile;

namespace {

struct TTextCase {
    const char* Name;
    const char* Rtf;
    const char* Text;  // UTF-8, paragraphs separated by "\n"
};

// What text a document shows: one row per rule of the reader.
const TTextCase kTextCases[] = {
    {"plain", R"({\rtf1 Hello world})", "Hello world"},
    {"paragraphs", R"({\rtf1 one\par two\par three})", "one\ntwo\nthree"},
    {"last par ends the document", R"({\rtf1 one\par two\par})", "one\ntwo"},
    {"empty paragraphs count", R"({\rtf1 one\par\par two})", "one\n\ntwo"},
    {"delimiting space", R"({\rtf1\b bold\b0  plain})", "bold plain"},
    {"escaped characters", R"({\rtf1 a\{b\}c\\d})", "a{b}c\\d"},
    {"line breaks in source are not text", "{\\rtf1 a\r\nb\nc}", "abc"},
    {"backslash newline is a paragraph", "{\\rtf1 a\\\nb}", "a\nb"},
    {"line and tab", R"({\rtf1 a\line b\tab c})", "a\u2028b\tc"},
    {"special spaces and hyphens", R"({\rtf1 a\~b\-c\_d})", "a\u00A0b\u00ADc\u2011d"},
    {"quotes and dashes", R"({\rtf1 \lquote a\rquote  \ldblquote b\rdblquote  c\emdash d\endash e\bullet})",
     "\u2018a\u2019 \u201Cb\u201D c\u2014d\u2013e\u2022"},
    {"cp1252 escape", R"({\rtf1\ansi caf\'e9 \'80 \'93q\'94})", "caf\u00E9 \u20AC \u201Cq\u201D"},
    {"ansicpg1251", R"({\rtf1\ansi\ansicpg1251 \'cf\'f0\'e8\'e2\'e5\'f2})", "Привет"},
    {"fcharset238 font", R"({\rtf1\ansi{\fonttbl{\f0 Arial;}{\f1\fcharset238 Arial CE;}}\f1 \'b9\'e6\'bf\f0  \'e6})",
     "ąćż æ"},
    {"fcharset204 font", R"({\rtf1{\fonttbl{\f0\fcharset204 Times;}}\f0 \'e4\'e0})", "да"},
    {"shift-jis pairs", R"({\rtf1{\fonttbl{\f0\fcharset128 MS Gothic;}}\f0 \'82\'a0\'82\'a2})", "あい"},
    {"shift-jis trail byte as a character", R"({\rtf1{\fonttbl{\f0\fcharset128 MS Gothic;}}\f0 \'83\'5c\'83\\})",
     "ソソ"},
    {"gbk pair", R"({\rtf1{\fonttbl{\f0\fcharset134 SimSun;}}\f0 \'d6\'d0\'ce\'c4})", "中文"},
    {"big5 pair", R"({\rtf1{\fonttbl{\f0\fcharset136 MingLiU;}}\f0 \'a4\'a4})", "中"},
    {"lone lead byte", R"({\rtf1{\fonttbl{\f0\fcharset128 MS Gothic;}}\f0 a\'82})", "a\uFFFD"},
    {"unicode skips one", R"({\rtf1 \u233?t\u-3913?x})", "\u00E9t\uF0B7x"},
    {"unicode with uc0", R"({\rtf1\uc0 \u233 t})", "\u00E9t"},
    {"unicode with uc2 skips escapes", R"({\rtf1\uc2 \u20320\'c4\'e3!})", "你!"},
    {"uc is scoped by groups", R"({\rtf1{\uc2 \u233 ab}\u233 cd})", "\u00E9\u00E9d"},
    {"skip ends with the group", R"({\rtf1\uc3{\u233 a}b})", "\u00E9b"},
    {"surrogate pair", R"({\rtf1 \u-10179?\u-9047?})", "\U0001F4A9"},
    {"ignorable destination", R"({\rtf1 a{\*\generator Riched20;}b{\*\unknown{x}y}c})", "abc"},
    {"unknown destination keeps text", R"({\rtf1 a{\foo b}c})", "abc"},
    {"info and stylesheet", R"({\rtf1{\info{\title T}{\author A}}{\stylesheet{\s0 Normal;}}body})", "body"},
    {"picture with binary", "{\\rtf1 a{\\pict\\pngblip\\bin6 }{\\}{x}b}", "ab"},
    {"bin outside picture", "{\\rtf1 a\\bin3 {}\\b}", "ab"},
    {"field keeps its result", R"({\rtf1{\field{\*\fldinst HYPERLINK "x"}{\fldrslt link}} end})", "link end"},
    {"list tables", R"({\rtf1{\*\listtable{\list{\listlevel\levelnfc23{\leveltext\'01\u-3913 ?;}}\listid7}}text})",
     "text"},
    {"themedata and friends",
     R"({\rtf1{\*\themedata 504b03}{\*\colorschememapping 3c3f}{\*\datastore 0105}{\*\latentstyles\lsdstimax376{\lsdlockedexcept x}}t})",
     "t"},
    {"hidden text is shown", R"({\rtf1 a{\v hidden}b})", "ahiddenb"},
    {"upr takes the unicode twin", R"({\rtf1{\upr{ansi}{\*\ud{\u233?}}}})", "\u00E9"},
    {"footnote numbers", R"({\rtf1 a\chftn{\footnote\chftn note}b})", "a1b"},
    {"table cells are paragraphs", R"({\rtf1\trowd\cellx100\cellx200 a\cell b\cell\row})", "a\nb"},
    {"list markers are not text", R"({\rtf1{\pntext\f1\'B7\tab}item\par{\listtext 1.\tab}two})", "item\ntwo"},
    {"text after the document is ignored", R"({\rtf1 a}b)", "a"},
    {"no header at all", "just text", "just text"},
    // Malformed input renders what can be read.
    {"unclosed groups", R"({\rtf1 a{\b b{\i c)", "abc"},
    {"extra closing braces", R"({\rtf1 a}}} b)", "a"},
    {"truncated hex escape", R"({\rtf1 a\'4)", "a"},
    {"hex escape with bad digits", R"({\rtf1 a\'zzb})", "azzb"},
    {"backslash at the end", "{\\rtf1 a\\", "a"},
    {"truncated unicode", R"({\rtf1 a\u)", "a"},
    {"absurd numbers", R"({\rtf1\fs99999999999999999999 a\u99999999999 ?b\uc-5 c\bin-4 d})", "a\uFFFDbcd"},
    {"huge binary count", "{\\rtf1 a\\bin999999999999 xyz}", "a"},
    {"overlong control word", "{\\rtf1 a\\abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz b}", "ab"},
};

void PrintTo(const TTextCase& Case, std::ostream* Out) { *Out << Case.Name; }

class ReaderText : public ::testing::TestWithParam<TTextCase> {};

TEST_P(ReaderText, ShowsTheText) {
    const TTextCase& c = GetParam();
    EXPECT_EQ(c.Text, Read(c.Rtf).PlainText()) << c.Rtf;
}

INSTANTIATE_TEST_SUITE_P(Rtf, ReaderText, ::testing::ValuesIn(kTextCases), [](const auto& Info) {
    std::string name = Info.param.Name;
    for (char& ch : name)
        if (!isalnum((unsigned char)ch)) ch = '_';
    return name;
});

// Where a word or symbol that stands for a character lands: the text, a
// font's name, a style's name, the document's title and a field's
// instruction each keep the same character.
struct TWhereText : rtf::THandler {
    std::string Body, Font, Style, Title, Url;
    void DocumentInfo(const rtf::TDocumentInfo& Info) override { Title = Info.Title; }
    void ParagraphEnd(const rtf::TParaFormat& Format) override { Style = Format.StyleName; }
    void FieldStart(const rtf::TField& Field) override { Url = Field.Url; }
    void Text(std::string_view Text, const rtf::TCharFormat& Format) override {
        Body += Text;
        Font = Format.FontName;
    }
};

TEST(RtfReader, ACharacterWordGivesItsCharacterInTextAndNamesAlike) {
    struct TCase {
        const char* Rtf;  // the word or symbol, with its delimiter
        const char* Utf8;
    };
    const TCase cases[] = {
        {R"(\emdash )", "\u2014"},  {R"(\lquote )", "\u2018"}, {R"(\bullet )", "\u2022"},
        {R"(\emspace )", "\u2003"}, {R"(\zwj )", "\u200D"},    {R"(\ltrmark )", "\u200E"},
        {R"(\~)", "\u00A0"},        {R"(\_)", "\u2011"},       {R"(\u8212?)", "\u2014"},
    };
    for (const TCase& c : cases) {
        const std::string w = c.Rtf, expected = std::string("a") + c.Utf8 + "b";
        const std::string rtf = R"({\rtf1{\fonttbl{\f0 a)" + w + R"(b;}}{\stylesheet{\s1 a)" + w +
                                R"(b;}}{\info{\title a)" + w + R"(b}}\f0\s1 {\field{\*\fldinst HYPERLINK "a)" + w +
                                R"(b"}{\fldrslt a)" + w + R"(b}}\par})";
        TWhereText where;
        rtf::Read(rtf, where);
        EXPECT_EQ(expected, where.Body) << w;
        EXPECT_EQ(expected, where.Font) << w;
        EXPECT_EQ(expected, where.Style) << w;
        EXPECT_EQ(expected, where.Title) << w;
        EXPECT_EQ(expected, where.Url) << w;
    }
}

TEST(RtfReader, CharacterFormatsFollowGroupsAndResets) {
    auto r =
        Read(R"({\rtf1\ansi\deff0{\fonttbl{\f0\fswiss\fcharset0 Arial;}{\f1\froman Times New Roman;}})"
             R"({\colortbl ;\red255\green0\blue0;\red0\green77\blue187;})"
             R"(\pard\f0\fs20 plain {\b bold {\i bolditalic}} \ul under\ulnone  \strike gone\strike0 )"
             R"(\f1\fs32\cf2 blue\cf0  \highlight1 marked\highlight0  x\sub 2\nosupersub  y\super 3\plain  reset})");
    const auto* plain = r.FormatOf("plain");
    ASSERT_TRUE(plain);
    EXPECT_EQ("Arial", plain->FontName);
    EXPECT_EQ(20, plain->FontSize);
    EXPECT_FALSE(plain->Bold);
    EXPECT_FALSE(plain->HasColor);
    EXPECT_TRUE(r.FormatOf("bold ")->Bold);
    EXPECT_FALSE(r.FormatOf("bold ")->Italic);
    EXPECT_TRUE(r.FormatOf("bolditalic")->Bold);
    EXPECT_TRUE(r.FormatOf("bolditalic")->Italic);
    EXPECT_TRUE(r.FormatOf("under")->Underline);
    EXPECT_FALSE(r.FormatOf("under")->Bold) << "bold ended with its group";
    EXPECT_TRUE(r.FormatOf("gone")->Strike);
    const auto* blue = r.FormatOf("blue");
    EXPECT_EQ("Times New Roman", blue->FontName);
    EXPECT_EQ(32, blue->FontSize);
    EXPECT_TRUE(blue->HasColor);
    EXPECT_EQ((rtf::TColor{0, 77, 187}), blue->Color);
    EXPECT_TRUE(r.FormatOf("marked")->HasHighlight);
    EXPECT_FALSE(r.FormatOf("marked")->HasBackground) << "a highlight is no shading";
    EXPECT_EQ((rtf::TColor{255, 0, 0}), r.FormatOf("marked")->Highlight);
    EXPECT_EQ(rtf::TVertical::Sub, r.FormatOf("2")->Vertical);
    EXPECT_EQ(rtf::TVertical::Super, r.FormatOf("3")->Vertical);
    const auto* reset = r.FormatOf("reset");
    EXPECT_EQ("Arial", reset->FontName) << "\\plain goes back to the default font";
    EXPECT_EQ(rtf::kDefaultFontSize, reset->FontSize);
    EXPECT_EQ(rtf::TVertical::Normal, reset->Vertical);
}

TEST(RtfReader, RunsAreWholeNotPerCharacter) {
    auto r = Read(R"({\rtf1 one two {three} four\b five\b0})");
    ASSERT_EQ(1u, r.Paras.size());
    ASSERT_EQ(2u, r.Paras[0].Runs.size());
    EXPECT_EQ("one two three four", r.Paras[0].Runs[0].Text);
}

TEST(RtfReader, ParagraphFormats) {
    auto r = Read(R"({\rtf1\pard\qc centre\par\pard\qr\li720\ri360\fi-360\sb120\sa240 right\par)"
                  R"(\pard\qj just\par left\par\pard\ql\qc{\qr inner} outer\par})");
    EXPECT_EQ(rtf::TAlign::Center, r.ParaOf("centre")->Format.Align);
    const auto& right = r.ParaOf("right")->Format;
    EXPECT_EQ(rtf::TAlign::Right, right.Align);
    EXPECT_EQ(720, right.LeftIndent);
    EXPECT_EQ(360, right.RightIndent);
    EXPECT_EQ(-360, right.FirstIndent);
    EXPECT_EQ(120, right.SpaceBefore);
    EXPECT_EQ(240, right.SpaceAfter);
    EXPECT_EQ(rtf::TAlign::Justify, r.ParaOf("just")->Format.Align);
    EXPECT_EQ(rtf::TAlign::Justify, r.ParaOf("left")->Format.Align) << "no \\pard: the format stays";
    EXPECT_EQ(rtf::TAlign::Center, r.ParaOf("outer")->Format.Align) << "the format at \\par counts";
}

// The list kind of each paragraph, named by a piece of its text.
void ExpectListKinds(const tarnock::testing::TRecorder& R,
                     std::initializer_list<std::pair<const char*, rtf::TListKind>> Kinds) {
    for (const auto& [piece, kind] : Kinds) {
        const auto* para = R.ParaOf(piece);
        ASSERT_NE(nullptr, para) << piece;
        EXPECT_EQ(kind, para->Format.List) << piece;
    }
}

TEST(RtfReader, RichEditBulletsAndNumbers) {
    auto r = Read(
        R"({\rtf1{\fonttbl{\f0 Calibri;}{\f1\fcharset2 Symbol;}}\pard Para\par)"
        R"(\pard{\pntext\f1\'B7\tab}{\*\pn\pnlvlblt\pnf1\pnindent0{\pntxtb\'B7}}\fi-360\li720 Bullet\par)"
        R"({\pntext\f1\'B7\tab}Bullet 2\par\pard Para 2\par)"
        R"(\pard{\pntext\f0 1.\tab}{\*\pn\pnlvlbody\pnf0\pnindent0\pnstart1\pndec{\pntxta.}}\fi-360\li720 List 1\par)"
        R"({\pntext\f0 2.\tab}List 2\par})");
    EXPECT_EQ("Para\nBullet\nBullet 2\nPara 2\nList 1\nList 2", r.PlainText());
    ExpectListKinds(r, {{"Para", rtf::TListKind::None},
                        {"Bullet", rtf::TListKind::Bullet},
                        {"Bullet 2", rtf::TListKind::Bullet},
                        {"Para 2", rtf::TListKind::None},
                        {"List 1", rtf::TListKind::Decimal},
                        {"List 2", rtf::TListKind::Decimal}});
    EXPECT_EQ(720, r.ParaOf("Bullet")->Format.LeftIndent);
    EXPECT_EQ(-360, r.ParaOf("Bullet")->Format.FirstIndent);
}

TEST(RtfReader, WordListsThroughListTables) {
    auto r =
        Read(R"({\rtf1{\*\listtable{\list\listtemplateid1{\listlevel\levelnfc23{\leveltext\'01\u-3913 ?;}}\listid10})"
             R"({\list{\listlevel\levelnfc4{\leveltext\'02\'00.;}}\listid20}})"
             R"({\*\listoverridetable{\listoverride\listid10\listoverridecount0\ls1}{\listoverride\listid20\ls2}})"
             R"(\pard\ls1{\listtext\pard\plain\f3 \'b7\tab}dot\par)"
             R"(\pard\ls2\ilvl1{\listtext\pard\plain a.\tab}letter\par)"
             R"(\pard\ls9{\listtext 4.\tab}guessed\par\pard plain\par})");
    EXPECT_EQ("dot\nletter\nguessed\nplain", r.PlainText());
    ExpectListKinds(r, {{"dot", rtf::TListKind::Bullet},
                        {"letter", rtf::TListKind::LowerAlpha},
                        {"guessed", rtf::TListKind::Decimal},  // \ls9 is not in the table: from the marker text
                        {"plain", rtf::TListKind::None}});
    EXPECT_EQ(1, r.ParaOf("letter")->Format.ListLevel);
}

TEST(RtfReader, FontTablesWithoutGroupsAndEscapedNames) {
    auto r = Read(
        R"({\rtf1{\fonttbl\f0\froman Times;\f1\fswiss\fcharset128 \'82\'6c\'82\'72 Gothic{\*\panose 02}{\*\falt MS};)"
        R"({\f2 Broken}}\f0 a\f1 b\f2 c\f9 d})");
    EXPECT_EQ("Times", r.FormatOf("a")->FontName);
    EXPECT_EQ("ＭＳ Gothic", r.FormatOf("b")->FontName);
    EXPECT_EQ(128, r.FormatOf("b")->FontCharset);
    EXPECT_EQ("Broken", r.FormatOf("c")->FontName) << "a name whose ; is missing ends with its group";
    EXPECT_EQ("", r.FormatOf("d")->FontName) << "an unknown font number names no font";
}

TEST(RtfReader, ColourTableWithoutAutomaticEntry) {
    auto r = Read(R"({\rtf1{\colortbl\red10\green20\blue30;\red1\green2\blue3;}a\cf1 b\cf7 c})");
    EXPECT_EQ((rtf::TColor{10, 20, 30}), r.FormatOf("a")->Color);
    EXPECT_EQ((rtf::TColor{1, 2, 3}), r.FormatOf("b")->Color);
    EXPECT_FALSE(r.FormatOf("c")->HasColor) << "a colour outside the table";
}

TEST(RtfReader, FormatOfTheLastParagraphWithoutPar) {
    auto r = Read(R"({\rtf1\pard\qc centred})");
    ASSERT_EQ(1u, r.Paras.size());
    EXPECT_EQ(rtf::TAlign::Center, r.Paras[0].Format.Align);
}

TEST(RtfReader, DeepNestingIsBounded) {
    const int depth = 200000;
    std::string rtf = "{\\rtf1 a";
    rtf.append(depth, '{');
    rtf += "\\b deep";
    rtf.append(depth, '}');
    rtf += " after}";
    auto r = Read(rtf);
    EXPECT_EQ("adeep after", r.PlainText());
    EXPECT_TRUE(r.Info.DepthLimited);
    EXPECT_LE(r.Info.MaxDepthSeen, rtf::kMaxGroupDepth);
}

TEST(RtfReader, DestinationsPastTheDepthLimitSkipOnlyThemselves) {
    // Outlook writes HTML-derived documents thousands of groups deep, each
    // level with its {\*\htmltag} destinations: past the limit each one is
    // skipped to its own closing brace (escaped braces and \bin data inside
    // it not counted), and the text after it is read. A field's result keeps
    // its text; its instruction does not show.
    const int depth = 100000;
    std::string rtf = "{\\rtf1 a";
    std::string expected = "a";
    for (int i = 0; i < depth; ++i) {
        rtf += "{{\\*\\htmltag64 <p \\{x\\}>{\\b y}\\bin1 }}";
        if (i % 10000 == 9999) {
            rtf += "t" + std::to_string(i / 10000);
            expected += "t" + std::to_string(i / 10000);
        }
    }
    rtf += "{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}}{\\pict\\pngblip 7b7b}{\\fonttbl x}";
    rtf.append(depth, '}');
    rtf += " after}";
    auto r = Read(rtf);
    EXPECT_EQ(expected + "link after", r.PlainText());
    EXPECT_TRUE(r.Info.DepthLimited);
}

TEST(RtfReader, OneOddByteAnywhereInLongPlainText) {
    // Plain text is scanned in blocks: a byte that is kept, decoded or
    // dropped must be found at every place in and across the blocks.
    struct TOdd {
        char Byte;
        const char* Text;  // what it reads as
    };
    const TOdd odds[] = {{'\t', "\t"}, {'\x7F', ""}, {'\x01', ""}, {'\r', ""}, {'\n', ""}, {'\xE9', "\u00E9"}};
    const std::string line = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMN";
    for (const TOdd& odd : odds)
        for (size_t at = 0; at <= line.size(); ++at) {
            const std::string rtf = "{\\rtf1\\ansi " + line.substr(0, at) + odd.Byte + line.substr(at) + "}";
            EXPECT_EQ(line.substr(0, at) + odd.Text + line.substr(at), Read(rtf).PlainText())
                << "byte " << int(static_cast<unsigned char>(odd.Byte)) << " at " << at;
        }
}

TEST(RtfReader, AControlWordEndsAtItsFirstNonLetter) {
    // Words of 1 to 10 letters (A, Z, a and z, the letters' edges) followed by
    // the bytes around the letters' ranges, which are text; the word itself
    // is unknown and gives nothing.
    struct TAfter {
        char Byte;
        const char* Text;  // what it reads as
    };
    const TAfter afters[] = {{'@', "@"},         {'[', "["},         {'`', "`"},         {':', ":"},
                             {'\xC1', "\u00C1"}, {'\xDA', "\u00DA"}, {'\xE1', "\u00E1"}, {'\xFA', "\u00FA"}};
    const std::string letters = "AZazAZazAZ";
    for (const TAfter& after : afters)
        for (size_t length = 1; length <= letters.size(); ++length) {
            const std::string rtf = "{\\rtf1\\ansi a\\" + letters.substr(0, length) + after.Byte + "end of it}";
            EXPECT_EQ(std::string("a") + after.Text + "end of it", Read(rtf).PlainText()) << rtf;
        }
}

TEST(RtfReader, AParameterReadsTheSameAnywhereBeforeTheEnd) {
    // A parameter far from the input's end is read without end checks, one
    // near it with them: each must give the same size and text, including
    // the digits past the kept ten, which are dropped.
    struct TParam {
        const char* Param;
        int Size;          // the half-point size \fs gives
        const char* Text;  // the text after the word
    };
    const TParam params[] = {
        {"30", 30, "x"},
        {"", rtf::kDefaultFontSize, "x"},
        {"0", rtf::kDefaultFontSize, "x"},
        {"-30", rtf::kDefaultFontSize, "x"},
        {"-", rtf::kDefaultFontSize, "-x"},  // a sign without a digit is text
        {"00000000030", 3, "x"},             // ten digits kept: "0000000003"
        {"99999999999999", rtf::kMaxFontSize, "x"},
    };
    for (const TParam& p : params)
        for (const bool far : {true, false}) {
            // Near: the document ends right after the text, without its brace.
            const std::string rtf = std::string("{\\rtf1\\fs") + p.Param + (p.Text[0] == '-' ? "" : " ") + "x" +
                                    (far ? std::string(20, ' ') + "}" : "");
            const auto r = Read(rtf);
            ASSERT_NE(nullptr, r.FormatOf(p.Text)) << rtf;
            EXPECT_EQ(p.Size, r.FormatOf(p.Text)->FontSize) << rtf;
        }
}

TEST(RtfReader, ATenDigitParameterIsClampedNotWrapped) {
    // Ten kept digits may pass an int; the value is clamped to one, with its
    // sign, far from the input's end and near it. Cut to 32 bits instead,
    // 4294967297 would be 1: colour 1 and an indent of one twip.
    struct TParam {
        const char* Param;
        bool Coloured;  // \cf names the table's one colour
        int Indent;     // the \li it gives
    };
    const TParam params[] = {
        {"1", true, 1},
        {"2147483647", false, rtf::kMaxTwips},
        {"4294967297", false, rtf::kMaxTwips},
        {"99999999999", false, rtf::kMaxTwips},  // past ten digits too
        {"-2147483648", false, -rtf::kMaxTwips},
        {"-4294967297", false, -rtf::kMaxTwips},
    };
    for (const TParam& p : params)
        for (const bool far : {true, false}) {
            const std::string rtf = std::string("{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\li") + p.Param + "\\cf" +
                                    p.Param + " x" + (far ? std::string(20, ' ') + "}" : "");
            const auto r = Read(rtf);
            ASSERT_EQ(1u, r.Paras.size()) << rtf;
            EXPECT_EQ(p.Indent, r.Paras[0].Format.LeftIndent) << rtf;
            ASSERT_NE(nullptr, r.FormatOf("x")) << rtf;
            EXPECT_EQ(p.Coloured, r.FormatOf("x")->HasColor) << rtf;
        }
}

TEST(RtfReader, ConsecutiveEscapesJoinTheirOwnRun) {
    // Escapes straight after one another share its run; a format change, an
    // empty character (a control byte) or an escape that is not two hex
    // digits ends the run there.
    auto r = Read(R"({\rtf1\ansi\ansicpg1251 \b \'cf\'f0\b0\'e8\'e2 \'e5\'f2\'zz\'e0\'e0})");
    ASSERT_EQ(1u, r.Paras.size());
    ASSERT_EQ(2u, r.Paras[0].Runs.size());
    EXPECT_EQ("Пр", r.Paras[0].Runs[0].Text);
    EXPECT_TRUE(r.Paras[0].Runs[0].Format.Bold);
    EXPECT_EQ("ив етzzаа", r.Paras[0].Runs[1].Text);
    auto empty = Read(R"({\rtf1\ansi \b \'e9\b0\'01\'e9\'e9})");
    ASSERT_EQ(1u, empty.Paras.size());
    ASSERT_EQ(2u, empty.Paras[0].Runs.size());
    EXPECT_EQ("é", empty.Paras[0].Runs[0].Text);
    EXPECT_EQ("éé", empty.Paras[0].Runs[1].Text);
    EXPECT_FALSE(empty.Paras[0].Runs[1].Format.Bold);
    // A run of escapes cut by the input's end, at each of its bytes.
    const std::string escapes = "\\'e9\\'e8\\'ea";
    for (size_t cut = 0; cut <= escapes.size(); ++cut)
        EXPECT_EQ(std::string("\u00E9\u00E8\u00EA").substr(0, cut / 4 * 2),
                  Read("{\\rtf1\\ansi " + escapes.substr(0, cut)).PlainText())
            << cut;
}

TEST(RtfReader, MoreFormatsInOneParagraphThanTheFormatTableHolds) {
    // Three rounds of 3000 sizes, bold, plain and bold again: 6000 distinct
    // formats in one held paragraph, so the reader's format table starts
    // afresh while earlier runs still wait for their format, and the third
    // round asks again for formats found before that.
    constexpr int kSizes = 3000;
    const bool bold[] = {true, false, true};
    std::string rtf = "{\\rtf1 ";
    for (int round = 0; round < 3; ++round)
        for (int size = 1; size <= kSizes; ++size)
            rtf += "\\fs" + std::to_string(size) + (bold[round] ? "\\b " : "\\b0 ") + std::to_string(round) + "." +
                   std::to_string(size) + ";";
    rtf += "}";
    auto r = Read(rtf);
    ASSERT_EQ(1u, r.Paras.size());
    const auto& runs = r.Paras[0].Runs;
    ASSERT_EQ(size_t(3 * kSizes), runs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        const int round = int(i) / kSizes, size = int(i) % kSizes + 1;
        ASSERT_EQ(std::to_string(round) + "." + std::to_string(size) + ";", runs[i].Text);
        ASSERT_EQ(size, runs[i].Format.FontSize) << runs[i].Text;
        ASSERT_EQ(bold[round], runs[i].Format.Bold) << runs[i].Text;
    }
}

TEST(RtfReader, AParagraphHandedOverInPartsEndsWithItsFinalFormat) {
    // A few more runs than the reader holds: the paragraph starts as the
    // centred heading it is when they are handed over, and ends as what the
    // \pard after them made of it, its style's name and heading level gone.
    std::string rtf = R"({\rtf1{\stylesheet{\s1 heading 1;}}\pard\s1\qc )";
    for (size_t i = 0; i < rtf::kMaxHeldEvents / 2 + 100; ++i) rtf += "a\\b b\\b0 ";
    rtf += R"(\pard end\par next\par})";
    struct TFormats : rtf::THandler {
        std::vector<rtf::TParaFormat> Starts, Ends;
        void ParagraphStart(const rtf::TParaFormat& F) override { Starts.push_back(F); }
        void ParagraphEnd(const rtf::TParaFormat& F) override { Ends.push_back(F); }
    } formats;
    rtf::Read(rtf, formats);
    ASSERT_EQ(2u, formats.Starts.size());
    ASSERT_EQ(2u, formats.Ends.size());
    EXPECT_EQ("heading 1", formats.Starts[0].StyleName);
    EXPECT_EQ(1, formats.Starts[0].HeadingLevel);
    EXPECT_EQ(rtf::TAlign::Center, formats.Starts[0].Align);
    EXPECT_EQ(rtf::TParaFormat{}, formats.Ends[0]);
    EXPECT_EQ(rtf::TParaFormat{}, formats.Ends[1]);
}

TEST(RtfReader, RunsOfUnknownWordsAndEscapesStayLinear) {
    std::string rtf = "{\\rtf1 ";
    for (int i = 0; i < 200000; ++i) rtf += "\\zzunknown\\'41";
    rtf += "}";
    auto r = Read(rtf);
    EXPECT_EQ(200000u, r.PlainText().size());
}

TEST(RtfReader, ReportsHeaderAndCodePage) {
    EXPECT_TRUE(Read("  {\\rtf1\\ansi\\ansicpg1250 x}").Info.HasHeader);
    EXPECT_EQ(1250, Read("{\\rtf1\\ansi\\ansicpg1250 x}").Info.CodePage);
    EXPECT_FALSE(Read("plain text").Info.HasHeader);
    EXPECT_EQ(1252, Read("{\\rtf1 x}").Info.CodePage);
}

}  // namespace

namespace {

// Damaged copies of real documents: cut short, bytes changed, braces and
// backslashes thrown in. Reading them and writing the result must not fail.
TEST(RtfReader, DamagedCorpusDocumentsAreReadSafely) {
    const std::filesystem::path corpus = TARNOCK_CORPUS_DIR;
    if (!std::filesystem::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
    std::mt19937 random(20241215);
    const char noise[] = "{}\\'0123456789-*;u ";
    int documents = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        if (entry.path().extension() != ".rtf") continue;
        const std::string original = ReadFile(entry.path().string());
        if (original.empty()) continue;
        for (int round = 0; round < 12; ++round) {
            std::string damaged = original;
            if (round % 3 == 0) damaged.resize(random() % damaged.size());
            for (int k = 0; k < 1 + round * 4 && !damaged.empty(); ++k) {
                size_t at = random() % damaged.size();
                if (random() % 2)
                    damaged[at] = noise[random() % (sizeof noise - 1)];
                else
                    damaged.insert(at, 1, char(random() % 256));
            }
            rtf::TWriter writer;
            rtf::Read(damaged, writer);
            tarnock::testing::TRecorder again = Read(writer.Result());
            EXPECT_TRUE(again.Info.HasHeader);
            ++documents;
        }
    }
    EXPECT_GT(documents, 100);
}

}  // namespace

namespace {

// Counts blocks and checks that every start has its end in order.
struct TBalance : rtf::THandler {
    std::string Open;  // one letter per open block
    bool Balanced = true;
    int Tables = 0, Cells = 0, Paragraphs = 0, MaxDepth = 0;
    size_t PictureBytes = 0;
    void Start(char C) { Open.push_back(C); }
    void End(char C) {
        if (Open.empty() || Open.back() != C)
            Balanced = false;
        else
            Open.pop_back();
    }
    void ParagraphStart(const rtf::TParaFormat& F) override {
        Start('p');
        ++Paragraphs;
        MaxDepth = std::max(MaxDepth, F.TableDepth);
    }
    void ParagraphEnd(const rtf::TParaFormat&) override { End('p'); }
    void TableStart(int) override { Start('t'), ++Tables; }
    void TableEnd(int) override { End('t'); }
    void RowStart(const rtf::TTableRow&) override { Start('r'); }
    void RowEnd(const rtf::TTableRow&) override { End('r'); }
    void CellStart(const rtf::TTableRow&, int) override { Start('c'), ++Cells; }
    void CellEnd(const rtf::TTableRow&, int) override { End('c'); }
    void NoteStart(const rtf::TNote&) override { Start('n'); }
    void NoteEnd(const rtf::TNote&) override { End('n'); }
    void Picture(const rtf::TPicture& P) override { PictureBytes += P.Bytes.size(); }
};

TBalance Balance(std::string_view Rtf) {
    TBalance b;
    rtf::Read(Rtf, b);
    EXPECT_TRUE(b.Balanced && b.Open.empty()) << "open: " << b.Open;
    return b;
}

// Hostile shapes the reader must take in its stride: bounded depth, every
// block ended, nothing lost that can be read.
TEST(RtfReader, HostileStructures) {
    std::string nested = "{\\rtf1\\trowd\\cellx100 ";
    for (int i = 1; i <= 100000; ++i) nested += "\\pard\\intbl\\itap" + std::to_string(i) + " x\\nestcell ";
    nested += "}";
    const TBalance deep = Balance(nested);
    EXPECT_EQ(rtf::kMaxTableDepth, deep.MaxDepth) << "100 000 nested tables, read at the deepest depth kept";
    EXPECT_EQ(100000, deep.Paragraphs);

    std::string rows = "{\\rtf1";
    for (int i = 0; i < 50000; ++i) rows += "\\trowd\\cellx1\\intbl a\\cell b\\cell\\row\\nestrow\\cell";
    EXPECT_GT(Balance(rows + "}").Cells, 100000);

    EXPECT_EQ(3u, Balance("{\\rtf1 a{\\pict\\pngblip\\bin999 abc").PictureBytes) << "\\bin past the end";
    Balance("{\\rtf1 a{\\footnote b{\\footnote c}\\cell\\row d");
    Balance("{\\rtf1\\intbl a\\cell}}}}\\row\\nestrow\\nestcell{{{\\trowd\\cellx-5\\clmgf\\clvmrg");
}

// Word documents whose list table, override table and paragraphs all hold a
// few thousand entries: each paragraph finds its list by identity.
TEST(RtfReader, LargeListTablesAreLookedUpByIdentity) {
    const int lists = 4000;
    std::string rtf = "{\\rtf1{\\*\\listtable";
    for (int i = 1; i <= lists; ++i)
        rtf += "{\\list{\\listlevel\\levelnfc" + std::to_string(i % 2 ? 0 : 23) + "\\levelstartat" + std::to_string(i) +
               "}\\listid" + std::to_string(1000 + i) + "}";
    rtf += "}{\\*\\listoverridetable";
    for (int i = 1; i <= lists; ++i)
        rtf += "{\\listoverride\\listid" + std::to_string(1000 + i) + "\\ls" + std::to_string(i) + "}";
    rtf += "}";
    for (int i = 1; i <= lists; ++i) rtf += "\\pard\\ls" + std::to_string(i) + " item\\par";
    rtf += "}";
    auto r = Read(rtf);
    ASSERT_EQ(size_t(lists), r.Paras.size());
    EXPECT_EQ(rtf::TListKind::Decimal, r.Paras[lists - 2].Format.List);
    EXPECT_EQ(lists - 1, r.Paras[lists - 2].Format.ListStart);
    EXPECT_EQ(rtf::TListKind::Bullet, r.Paras[lists - 1].Format.List);
    EXPECT_EQ(lists, r.Paras[lists - 1].Format.ListId);
}

struct TCodePageCase {
    const char* Rtf;   // a font or document code page and one or two bytes
    const char* Utf8;  // what they read as
};

// Every code page the reader knows, through \fcharset or \ansicpg: one
// character each, as UTF-8.
const TCodePageCase kCodePages[] = {
    {"\\ansi \\'e9", "é"},                                       // 1252
    {"\\ansi\\ansicpg1250 \\'b9", "ą"},                          // 1250
    {"\\ansi\\ansicpg1251 \\'c6", "Ж"},                          // 1251
    {"{\\fonttbl{\\f0\\fcharset161 G;}}\\f0 \\'e1", "α"},        // 1253 Greek
    {"{\\fonttbl{\\f0\\fcharset162 T;}}\\f0 \\'fd", "ı"},        // 1254 Turkish
    {"{\\fonttbl{\\f0\\fcharset177 H;}}\\f0 \\'e0", "א"},        // 1255 Hebrew
    {"{\\fonttbl{\\f0\\fcharset178 A;}}\\f0 \\'c7", "ا"},        // 1256 Arabic
    {"{\\fonttbl{\\f0\\fcharset186 B;}}\\f0 \\'e0", "ą"},        // 1257 Baltic
    {"{\\fonttbl{\\f0\\fcharset163 V;}}\\f0 \\'f5", "ơ"},        // 1258 Vietnamese
    {"{\\fonttbl{\\f0\\fcharset222 T;}}\\f0 \\'a1", "ก"},        // 874 Thai
    {"{\\fonttbl{\\f0\\fcharset128 J;}}\\f0 \\'82\\'a0", "あ"},  // 932 Shift-JIS
    {"{\\fonttbl{\\f0\\fcharset134 C;}}\\f0 \\'d6\\'d0", "中"},  // 936 GBK
    {"{\\fonttbl{\\f0\\fcharset129 K;}}\\f0 \\'b0\\'a1", "가"},  // 949 Korean
    {"{\\fonttbl{\\f0\\fcharset136 T;}}\\f0 \\'a4\\'a4", "中"},  // 950 Big5
    {"{\\fonttbl{\\f0\\fcharset130 J;}}\\f0 \\'88\\'61", "가"},  // 1361 Johab
    {"{\\fonttbl{\\f0\\fcharset77 M;}}\\f0 \\'8e", "é"},         // 10000 Mac Roman
    {"{\\fonttbl{\\f0\\fcharset254 P;}}\\f0 \\'82", "é"},        // 437 PC
    {"{\\fonttbl{\\f0\\fcharset255 P;}}\\f0 \\'9b", "ø"},        // 850 PC multilingual
    {"\\pc \\'81", "ü"},                                         // \pc: 437
    {"\\pca \\'d5", "ı"},                                        // \pca: 850
    {"\\mac \\'8a", "ä"},                                        // \mac: 10000
    // The Mac's character sets, 77..89, and its code pages named by \ansicpg.
    {"{\\fonttbl{\\f0\\fcharset78 M;}}\\f0 \\'82\\'a0", "あ"},  // 10001 Japanese
    {"{\\fonttbl{\\f0\\fcharset79 M;}}\\f0 \\'b0\\'a1", "가"},  // 10003 Korean
    {"{\\fonttbl{\\f0\\fcharset80 M;}}\\f0 \\'d6\\'d0", "中"},  // 10008 Simplified Chinese
    {"{\\fonttbl{\\f0\\fcharset81 M;}}\\f0 \\'a4\\'a4", "中"},  // 10002 Traditional Chinese
    {"{\\fonttbl{\\f0\\fcharset83 M;}}\\f0 \\'e0", "א"},        // 10005 Hebrew
    {"{\\fonttbl{\\f0\\fcharset84 M;}}\\f0 \\'c7", "ا"},        // 10004 Arabic
    {"{\\fonttbl{\\f0\\fcharset85 M;}}\\f0 \\'e1", "α"},        // 10006 Greek
    {"{\\fonttbl{\\f0\\fcharset86 M;}}\\f0 \\'da", "Ğ"},        // 10081 Turkish
    {"{\\fonttbl{\\f0\\fcharset87 M;}}\\f0 \\'a1", "ก"},        // 10021 Thai
    {"{\\fonttbl{\\f0\\fcharset88 M;}}\\f0 \\'88", "ą"},        // 10029 Central European
    {"{\\fonttbl{\\f0\\fcharset89 M;}}\\f0 \\'80", "А"},        // 10007 Cyrillic
    {"\\mac\\ansicpg10007 \\'e0", "а"},                         // \ansicpg of a Mac page
    // Mac Japanese: Shift-JIS but for the single bytes the Mac adds (in a
    // Mac document a Japanese font's set is the Mac's).
    {"\\mac\\ansicpg10001 \\'82\\'a0\\'fd\\'fe\\'ff\\'80\\'a0\\'b1", "あ©™…\\\u00A0ｱ"},
    {"\\mac{\\fonttbl{\\f0\\fcharset128 Osaka;}}\\f0 \\'fd\\'81\\'80", "©÷"},
    {"{\\fonttbl{\\f0\\fcharset128 MS Mincho;}}\\f0 \\'fd\\'82\\'a0", "\uFFFDあ"},  // Windows: no such byte
    // A font's character set wins over the document's code page: a Western
    // font in a Big5 document is Windows-1252; a font that names none, or
    // an ANSI one in a Mac document, follows the document.
    {"\\ansicpg950{\\fonttbl{\\f0\\fcharset0 Times;}}\\f0 \\'e9", "é"},
    {"\\ansicpg950{\\fonttbl{\\f0 Times;}}\\f0 \\'a4\\'a4", "中"},
    {"\\mac{\\fonttbl{\\f0\\fcharset0 Times;}}\\f0 \\'8e", "é"},
    // Fonts that draw symbols: the characters drawn, whether the byte is
    // text, \'xx or \u in the private area F0xx (Word's way).
    {"{\\fonttbl{\\f0\\fcharset2 Symbol;}}\\f0 \\'b7", "•"},
    {"{\\fonttbl{\\f0\\fcharset2 Symbol;}}\\f0 a+b\\'b9", "α+β≠"},
    {"{\\fonttbl{\\f0\\fcharset2 Symbol;}}\\f0\\uc1 \\u-3999?\\u-3998?", "αβ"},
    {"{\\fonttbl{\\f0\\fcharset2 WINGDINGS;}}\\f0 J\\'fc\\'fe", "☺✓☑"},
    // Dingbats that Unicode took from Wingdings and Webdings: their own
    // characters, not U+FFFD or a letter.
    {"{\\fonttbl{\\f0\\fcharset2 Wingdings;}}\\f0 '+\\'96jk\\'f5\\'f6", "🕯🖃🙢🙰🙵⬁⬀"},
    {"{\\fonttbl{\\f0\\fcharset2 Webdings;}}\\f0 !a\\'80\\'ff", "🕷✔🚹🕊"},
    {"{\\fonttbl{\\f0\\fcharset2 Webdings;}}\\f0\\uc1 \\u-3999?", "✔"},
    {"\\deff1{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 Symbol;}}a", "α"},  // the default font
    {"{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 Symbol;}}\\f0 a{\\f1 a}", "aα"},
    {"{\\fonttbl{\\f0\\fcharset2 Symbol;}{\\f1 Arial;}}\\f1 a\\u-3999?", "a\xEF\x81\xA1"},  // not in Symbol
};

TEST(RtfReader, EveryCodePageGivesUtf8) {
    for (const auto& c : kCodePages) {
        const std::string rtf = std::string("{\\rtf1") + c.Rtf + "}";
        EXPECT_EQ(c.Utf8, Read(rtf).PlainText()) << rtf;
    }
}

}  // namespace
