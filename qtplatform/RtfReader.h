// A group-aware RTF reader: it keeps a state stack per "{" and "}", and turns a
// document into events, paragraph ends and runs of text with one character
// format each. Standard C++; QtRtf.cpp feeds a Qt document from it, and
// RtfWriter.h writes the same formats back.
//
// What is not text is skipped: "{\*...}" destinations the reader does not
// know, the info group, style sheet, pictures, list and revision tables, theme
// data, field instructions (a field's result is text), footnotes, headers and
// "\bin" data. Hidden text (\v) is read as text: an editor without hidden
// characters would otherwise drop it when the document is saved again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarnock::rtf {

// Groups nested deeper than this are read as if their braces were not there:
// the state stack stays bounded whatever the input.
constexpr int kMaxGroupDepth = 512;
// Half-point font sizes are kept within 1..kMaxFontSize (Word's own limit).
constexpr int kMaxFontSize = 3276;
// Indents and spacing in twips are kept within +-kMaxTwips (22 inches).
constexpr int kMaxTwips = 31680;
// Default size of text that names none: 12 points.
constexpr int kDefaultFontSize = 24;

enum class TVertical : uint8_t { Normal, Sub, Super };

struct TColor {
    uint8_t Red = 0, Green = 0, Blue = 0;
    bool operator==(const TColor&) const = default;
};

// Character format of a run. An empty FontName means the reader's consumer
// chooses the font.
struct TCharFormat {
    std::u16string FontName;
    int FontCharset = 0;               // \fcharset of the font
    int FontSize = kDefaultFontSize;   // half points
    bool HasColor = false;             // false: the automatic text colour
    TColor Color;
    bool HasBackground = false;        // \highlight, \cb
    TColor Background;
    bool Bold = false, Italic = false, Underline = false, Strike = false;
    TVertical Vertical = TVertical::Normal;
    bool operator==(const TCharFormat&) const = default;
};

enum class TAlign : uint8_t { Left, Right, Center, Justify };
enum class TListKind : uint8_t { None, Bullet, Decimal, LowerAlpha, UpperAlpha, LowerRoman, UpperRoman };

// Paragraph format. Lengths are in twips (1/1440 inch).
struct TParaFormat {
    TAlign Align = TAlign::Left;
    int LeftIndent = 0, RightIndent = 0, FirstIndent = 0;
    int SpaceBefore = 0, SpaceAfter = 0;
    TListKind List = TListKind::None;
    int ListLevel = 0;  // 0 for the outermost level
    bool operator==(const TParaFormat&) const = default;
};

// What the reader reports, in document order.
class THandler {
public:
    virtual ~THandler() = default;
    // A run of visible text in one format: UTF-16, a tab as U+0009 and a line
    // break (\line) as U+2028. Never empty.
    virtual void Text(std::u16string_view Text, const TCharFormat& Format) = 0;
    // The paragraph that the runs since the last one belong to ends (\par),
    // with its format.
    virtual void ParagraphEnd(const TParaFormat& Format) = 0;
    // The document ends; Format is that of the text after the last paragraph
    // end (which may be empty).
    virtual void DocumentEnd(const TParaFormat& Format) = 0;
};

// Facts about the document read, for callers that want them.
struct TReadInfo {
    bool HasHeader = false;    // began with "{\rtf"
    int CodePage = 1252;       // \ansicpg, or the default
    int MaxDepthSeen = 0;      // deepest group nesting met
    bool DepthLimited = false; // groups beyond kMaxGroupDepth were flattened
};

// Reads Rtf and reports it to Handler. Malformed input (unbalanced braces,
// truncated escapes, absurd numbers, binary data) is read as far as it makes
// sense; nothing throws except what Handler throws.
TReadInfo Read(std::string_view Rtf, THandler& Handler);

}  // namespace tarnock::rtf
