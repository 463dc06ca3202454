// Font and colour tables of the header, and font-name lookup.
#include "Fixture.h"

#include <vector>

using namespace tarnock;
using namespace tarnock::test;

namespace {

std::vector<std::string> Colors(const std::string& Table) {
    TProbe t;
    // The \pard ends the header. The entry begun after the last ";" is kept too, which is why the
    // expected lists end with an empty string.
    Convert(t, "{\\rtf1" + Table + "\\pard x}");
    std::vector<std::string> r;
    for (int i = 0; i < t.ColorTable.Count(); ++i) r.push_back(t.ColorTable[i]);
    return r;
}

using V = std::vector<std::string>;

}  // namespace

TEST(HeaderTables, ColourTables) {
    // Each colour word appends its value as at least two hex digits, without clamping: 128 gives
    // 80, 256 gives 100 and -1 gives FFFFFFFF. Missing or unreadable numbers give 00, and a
    // missing word adds nothing, so \green1\blue2 is just 0102.
    const struct {
        const char* Table;
        V Entries;
    } cases[] = {
        {"{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green128\\blue0;}", {"000000", "FF0000", "008000", ""}},
        {"{\\colortbl;\\red255\\green0\\blue0;}", {"000000", "FF0000", ""}},
        {"{\\colortbl\\red0\\green0\\blue0;\\red255\\green255\\blue255;}", {"000000", "FFFFFF", ""}},
        {"{\\colortbl \\red255\\green0\\blue0;}", {"000000", "FF0000", ""}},
        {"{\\colortbl\\red5\\green\\blue12x;}", {"050000", ""}},
        {"{\\colortbl\\red256\\green-1\\blue0;}", {"100FFFFFFFF00", ""}},
        {"{\\colortbl\\red99999999999\\green0\\blue0;}", {"000000", ""}},
        {"{\\colortbl\\green1\\blue2;}", {"0102", ""}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.Entries, Colors(c.Table)) << c.Table;
    // Colour words count outside the table too.
    EXPECT_EQ((V{"0A0B", ""}), Colors("\\green10\\blue11"));
}

TEST(HeaderTables, FontNamesAreCutAndMadeCompatible) {
    const std::string header =
        "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}{\\f2 Times New Roman;}{\\f3 Arial Black;}"
        "{\\f4 Symbol;}{\\f5 arial;}{\\f6 Helvetica;extra}}{\\colortbl;}\\pard x}";
    TProbe plain, compatible;
    compatible.SetOptions({toMoreCompatible});
    Convert(plain, header);
    Convert(compatible, header);
    const V expectPlain{"Arial", "Courier New", "Times New Roman", "Arial Black", "Symbol", "arial", "Helvetica"};
    // Only whole names in exact case are replaced, so "Arial Black" and "arial" stay as they are.
    // In both lists a name stops at its first ";", which drops "extra".
    const V expectCompatible{"Arial,Helvetica", "Courier", "Times", "Arial Black", "Symbol", "arial", "Helvetica"};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(expectPlain[size_t(i)], plain.FontTable[i]);
        EXPECT_EQ(expectCompatible[size_t(i)], compatible.FontTable[i]);
    }
}

TEST(HeaderTables, FontNumbers) {
    TProbe t;
    // The words go straight to the header rule without a conversion, so nothing resets FontInfo
    // between the calls.
    t.ProcessHeaderToken("f3");
    EXPECT_EQ(3, t.FontInfo->FontIndex);
    t.ProcessHeaderToken("f");
    t.ProcessHeaderToken("fswiss");
    t.ProcessHeaderToken("fs24");
    EXPECT_EQ(3, t.FontInfo->FontIndex) << "f without a digit after it is another word";
    // The number does not fit 32 bits. Starting from 3 makes the fall to 0 visible.
    t.ProcessHeaderToken("f99999999999");
    EXPECT_EQ(0, t.FontInfo->FontIndex) << "an unreadable number selects font 0";
}

TEST(HeaderTables, HeaderEnds) {
    const struct {
        const char* Word;
        TTarnockOptions Options;
        bool Ends;
    } cases[] = {
        {"pard", {}, true}, {"plain", {}, true}, {"trowd", {}, false}, {"Pard", {}, false}, {"rtf1", {}, false},
    };
    for (const auto& c : cases) {
        // Each row needs a new converter, because HeaderDone set by one word would carry over to
        // the next.
        TProbe t;
        t.ProcessHeaderToken(c.Word);
        EXPECT_EQ(c.Ends, t.HeaderDone) << c.Word;
    }
    // toHTMLTables cannot be set through Options; a derived converter can set its flag.
    struct TTables : TProbe {
        // Writing the flag directly gets past the refusal in SetOptions, and it is enough because
        // the header rule reads the flag, not Options.
        TTables() { FFlag[toHTMLTables] = true; }
    } tables;
    tables.ProcessHeaderToken("trowd");
    EXPECT_TRUE(tables.HeaderDone);
}

TEST(HeaderTables, PlainKeepsRawNamesWithoutAColourTable) {
    TProbe t;
    Convert(t, "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\plain x}");
    // The colour table is what stops the collecting and cuts the names; with none, the ";" stays
    // in the entry.
    EXPECT_EQ("Arial;", t.FontTable[0]);
}

TEST(HeaderTables, GetFontNameFallsBackAndAsksTheHost) {
    TProbe t;
    Convert(t, "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 ;}}{\\colortbl;}\\pard x}");
    std::string name;
    t.GetFontName(0, name);
    EXPECT_EQ("Arial", name);
    t.GetFontName(1, name);
    // An entry that exists but is empty is returned as it is; only numbers outside the table get
    // the fallback.
    EXPECT_EQ("", name);
    t.GetFontName(-1, name);
    EXPECT_EQ("Arial,Helvetica", name);
    // Count() is the first number past the end, so this pins the upper bound exactly.
    t.GetFontName(t.FontTable.Count(), name);
    EXPECT_EQ("Arial,Helvetica", name);
    t.OnGetFontName = [](std::string& Name) { Name = "[" + Name + "]"; };
    // The host's handler runs after the fallback, so it receives a usable name even for font 7,
    // which does not exist, and may replace it.
    t.GetFontName(7, name);
    EXPECT_EQ("[Arial,Helvetica]", name);
}
