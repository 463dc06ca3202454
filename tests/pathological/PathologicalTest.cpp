// Hostile and degenerate documents: each must convert, or fail with a
// tarnock::Exception that says why and leaves the caller's string alone, and
// the document delivered stays within a small multiple of the input. Nothing
// here is timed; a run that never ends shows up as a test that does not finish.
#include "cTarnock.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

using namespace tarnock;

namespace {

std::string Repeat(const std::string& S, size_t Times) {
    std::string r;
    r.reserve(S.size() * Times);
    for (size_t i = 0; i < Times; ++i) r += S;
    return r;
}

const std::string kHeader = "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl ;\\red255\\green0\\blue0;}";

struct TCase {
    const char* Name;
    std::function<std::string()> Build;
    bool MustConvert;      // false: converting and failing with a message are both right
    const char* Expected;  // text the document must hold when it converts (nullptr: none)
    size_t MaxGrowth = 8;  // the document stays within this multiple of the input (plus 64 KB)
};

// A font whose name is 60 KB long, used over and over: every use writes the
// name again, as far as the converter keeps it.
std::string LongFontNameUsedOften() {
    return "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 " + std::string(60'000, 'N') +
           ";}}{\\colortbl ;\\red255\\green0\\blue0;}\\pard " + Repeat("\\f1 x\\f0 y", 25'000) + "\\par }";
}

const TCase kCases[] = {
    {"TenThousandNestedGroups",
     [] { return kHeader + "\\pard " + Repeat("{", 10000) + "\\b deep\\b0 " + Repeat("}", 10000) + "\\par }"; }, true,
     "deep"},
    {"NestedGroupsNeverClosed", [] { return kHeader + "\\pard " + Repeat("{\\i ", 20000) + "open\\par "; }, true,
     "open"},
    {"MegabyteControlWord", [] { return kHeader + "\\pard \\" + std::string(1'000'000, 'a') + " after\\par }"; }, true,
     "after"},
    {"MegabyteNumberParameter", [] { return kHeader + "\\pard \\fs" + std::string(1'000'000, '9') + " after\\par }"; },
     false, "after"},
    {"MillionUnknownControlWords", [] { return kHeader + "\\pard " + Repeat("\\zz", 1'000'000) + " end\\par }"; }, true,
     "end"},
    {"MillionUnknownWordsWithParameters",
     [] { return kHeader + "\\pard " + Repeat("\\qq-12", 1'000'000) + " end\\par }"; }, false, nullptr},
    {"HexEscapeQuoteAtVeryEnd", [] { return kHeader + "\\pard x\\'"; }, false, nullptr},
    {"HexEscapeOneDigitAtVeryEnd", [] { return kHeader + "\\pard x\\'4"; }, false, nullptr},
    {"HexEscapeCompleteAtVeryEnd", [] { return kHeader + "\\pard x\\'41"; }, false, nullptr},
    {"HexEscapeAtEndOfFontName", [] { return std::string("{\\rtf1{\\fonttbl{\\f0 Ari\\'"); }, false, nullptr},
    {"AllOpeningBraces", [] { return Repeat("{", 1'000'000); }, false, nullptr},
    {"AllOpeningBracesAfterHeader", [] { return "{\\rtf1" + Repeat("{", 1'000'000); }, false, nullptr},
    {"AllClosingBracesInBody", [] { return kHeader + "\\pard " + Repeat("}", 1'000'000); }, false, nullptr},
    {"AllBackslashesInBody", [] { return kHeader + "\\pard " + Repeat("\\", 1'000'001); }, false, nullptr},
    {"HeaderThatNeverEnds", [] { return "{\\rtf1{\\fonttbl" + Repeat("{\\f1 Arial;}", 100'000); }, false, nullptr},
    {"HundredThousandHexEscapes", [] { return kHeader + "\\pard " + Repeat("\\'e9", 100'000) + "\\par }"; }, true,
     nullptr},
    // Typed tags on one line of 400 KB and more: restoring them must not cost
    // a search to the end of the line for each one.
    {"UnclosedAnchorsOnOneLine", [] { return kHeader + "\\pard " + Repeat("<a href=x>", 50'000) + "end\\par }"; }, true,
     "end"},
    {"UnclosedImagesOnOneLine", [] { return kHeader + "\\pard " + Repeat("<img src=x ", 40'000) + "end\\par }"; }, true,
     "end"},
    {"AnchorsAndImagesOnOneLine",
     [] { return kHeader + "\\pard " + Repeat("<a href=x>y</a><img src=z>", 20'000) + "end\\par }"; }, true, "end"},
    {"AnchorsSharingOneClosingQuote",
     [] { return kHeader + "\\pard " + Repeat("<a href=\"x ", 40'000) + "\">y</a>end\\par }"; }, true, "end"},
    {"ImagesSharingOneClosingQuote",
     [] { return kHeader + "\\pard " + Repeat("<img src=\"x ", 40'000) + "\">end\\par }"; }, true, "end"},
    // 500 KB of RTF once gave gigabytes of HTML.
    {"LongFontNameUsedOften", LongFontNameUsedOften, true, "NNNN", 40},
    // A colour whose entry grows with every "green" word, used as often.
    {"LongColourEntryUsedOften",
     [] {
         return "{\\rtf1{\\colortbl ;\\red1" + Repeat("\\green1", 20'000) + "\\blue1;}\\pard " +
                Repeat("\\cf1 x", 20'000) + "\\par }";
     },
     true, "x", 16},
};

// Names the case in test listings (instead of its bytes).
void PrintTo(const TCase& Case, std::ostream* Out) { *Out << Case.Name; }

class Pathological : public ::testing::TestWithParam<TCase> {};

TEST_P(Pathological, ConvertsOrFailsWithAMessage) {
    const TCase& c = GetParam();
    const std::string rtf = c.Build();
    for (const bool css : {false, true}) {
        SCOPED_TRACE(css ? "with toUseCSS" : "demo options");
        TTarnock tarnock;
        TTarnockOptions options = {toUseColors,       toUseDefaultFont,  toUseTitle,   toWrapHTML,
                                   toProcessFontFace, toProcessFontSize, toHyperlinks, toEmbeddedHTML};
        if (css) options = options + toUseCSS;
        tarnock.SetOptions(options);
        tarnock.DefaultFontName = "Arial";
        tarnock.DefaultFontSize = 10;
        tarnock.OnProgress = [](TComponent*, int32_t, bool&) {};

        std::string html = "untouched";
        try {
            tarnock.ConvertRTFString(rtf, html);
        } catch (const Exception& e) {
            EXPECT_FALSE(c.MustConvert) << "failed: " << e.Message();
            EXPECT_FALSE(e.Message().empty());
            EXPECT_EQ(html, "untouched") << "a failed run leaves the caller's string alone";
            continue;
        }
        EXPECT_NE(html, "untouched");
        EXPECT_LE(html.size(), c.MaxGrowth * rtf.size() + 65536)
            << "the document grows beyond a small multiple of the input";
        if (c.Expected) {
            EXPECT_NE(html.find(c.Expected), std::string::npos) << "lost the text \"" << c.Expected << "\"";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Documents, Pathological, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TCase>& Info) { return std::string(Info.param.Name); });

}  // namespace
