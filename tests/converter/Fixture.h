// Helpers shared by the converter tests: a converter that shows its state,
// and conversion of whole documents or of body fragments.
#pragma once

#include "TestSupport.h"
#include "cTarnock.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <ostream>
#include <string>

namespace tarnock::test {

// A converter whose conversion state the tests may read.
class TProbe : public TTarnock {
public:
    using TTarnock::ColorTable;
    using TTarnock::CSSColor;
    using TTarnock::CSSFontFamily;
    using TTarnock::CSSFontSize;
    using TTarnock::CSSFontWeight;
    using TTarnock::CurrentColor;
    using TTarnock::FontInfo;
    using TTarnock::FontTable;
    using TTarnock::HeaderDone;
    using TTarnock::InList;
    using TTarnock::InListText;
    using TTarnock::IsBold;
    using TTarnock::IsItalic;
    using TTarnock::IsSub;
    using TTarnock::IsSuper;
    using TTarnock::IsUnderline;
    using TTarnock::Monospace;
    using TTarnock::NumberSeen;
    using TTarnock::ParaAlign;
    using TTarnock::SpanOpen;
    using TTarnock::StyleChanged;
    using TTarnock::TTarnock;
};

// One row of a table of body cases; each row is a test of its own
// (TEST_P over ::testing::ValuesIn(table), named by BodyCaseName).
struct TBodyCase {
    const char* Name;
    const char* Fragment;  // written after kHeader
    TTarnockOptions Options;
    const char* Body;
};

inline void PrintTo(const TBodyCase& Case, std::ostream* Out) { *Out << Case.Name; }

// A case's name as a test name: letters and digits kept, the rest '_'.
inline std::string BodyCaseName(const ::testing::TestParamInfo<TBodyCase>& Info) {
    std::string Name = Info.param.Name;
    for (char& C : Name)
        if (!std::isalnum(static_cast<unsigned char>(C))) C = '_';
    return Name;
}

// A header like the one Windows' rich edit control writes: fonts 0 Arial,
// 1 Courier New, 2 Symbol; colours 0 black, 1 red, 2 green.
inline const std::string kHeader =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fmodern Courier New;}"
    "{\\f2\\fnil\\fcharset2 Symbol;}}\r\n{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green128\\blue0;}\r\n"
    "\\viewkind4\\uc1\\pard ";

inline std::string Convert(TTarnock& T, const std::string& RTF) {
    std::string html;
    T.ConvertRTFString(RTF, html);
    return html;
}

// The HTML of a body fragment written after kHeader, without closing tags and
// without the final line break.
inline std::string Body(TTarnock& T, const std::string& Fragment) {
    T.SetOptions(T.Options() + toNoClosingTags);
    std::string html = Convert(T, kHeader + Fragment + "}");
    EXPECT_GE(html.size(), 2u);
    if (html.size() >= 2 && html.compare(html.size() - 2, 2, "\r\n") == 0) html.resize(html.size() - 2);
    return html;
}

inline std::string Body(const std::string& Fragment, TTarnockOptions Options) {
    TProbe t;
    t.SetOptions(Options);
    return Body(t, Fragment);
}

}  // namespace tarnock::test
