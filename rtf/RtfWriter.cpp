/*
 * Collects a document's text as runs of equal format and, at each paragraph end, turns them into
 * RTF body text. Fonts and colours get their table numbers the first time the body needs them, so
 * Result can put the tables in front of the body only once that is complete. Paragraph and
 * character formats are compared with what the body last set, and mostly just the differences are
 * written. Control words and text share one flag for a pending delimiter, so whatever writes to
 * the body directly must leave that flag right.
 */
#include "RtfWriter.h"

#include "CodePages.h"

#include <optional>

namespace tarnock::rtf {

namespace {

const char kHex[] = "0123456789abcdef";

// The fields the control's paragraph words carry: a paragraph that differs
// only elsewhere (style, list identity) needs no \pard.
bool SameWords(const TParaFormat& A, const TParaFormat& B) {
    return A.Align == B.Align && A.LeftIndent == B.LeftIndent && A.RightIndent == B.RightIndent &&
           A.FirstIndent == B.FirstIndent && A.SpaceBefore == B.SpaceBefore && A.SpaceAfter == B.SpaceAfter &&
           A.List == B.List && A.ListLevel == B.ListLevel;
}

}  // namespace

void TWriter::FlatText(std::string_view Utf8, const TCharFormat& Format) {
    // No empty run is ever stored, so a non-empty FRuns means that the paragraph holds text; End
    // and WriteParagraph rely on this.
    if (Utf8.empty()) return;
    if (!FRuns.empty() && FRuns.back().Format == Format)
        FRuns.back().Text += Utf8;
    else
        FRuns.push_back({std::string(Utf8), Format});
}

void TWriter::CellTab() { FlatText("\t", FRuns.empty() ? DefaultFormat : FRuns.back().Format); }

void TWriter::Paragraph(const TParaFormat& Format) { WriteParagraph(Format); }

void TWriter::End(const TParaFormat& Format) {
    // An empty document still gets its one paragraph, as the control writes it.
    if (!FRuns.empty() || !FStarted) WriteParagraph(Format);
}

void TWriter::Word(const char* W) {
    FBody += '\\';
    FBody += W;
    FNeedSpace = true;
}

void TWriter::Word(const char* W, int Param) {
    FBody += '\\';
    FBody += W;
    FBody += std::to_string(Param);
    FNeedSpace = true;
}

// Entries are only appended, so a number already written into the body stays valid. Name, charset
// and family must all match: one name with two families takes two entries.
int TWriter::FontIndex(const std::string& Name, int Charset, TFontFamily Family) {
    const std::string& name = Name.empty() ? DefaultFontName : Name;
    const int charset = Charset == 2 ? 2 : 0;  // text is written as Windows-1252 or \u: only Symbol keeps its own
    for (size_t i = 0; i < FFonts.size(); ++i)
        if (FFonts[i].Name == name && FFonts[i].Charset == charset && FFonts[i].Family == Family) return int(i);
    FFonts.push_back({name, charset, Family});
    return int(FFonts.size()) - 1;
}

// Numbers start at 1 because entry 0 is the automatic colour, the lone ";" that opens the table;
// "\cf0" goes back to it.
int TWriter::ColorIndex(const TColor& Color) {
    for (size_t i = 0; i < FColors.size(); ++i)
        if (FColors[i] == Color) return int(i) + 1;
    FColors.push_back(Color);
    return int(FColors.size());
}

// Zero values and left alignment are left out because they are what \pard has just restored, so
// this must only follow a \pard.
void TWriter::WriteParaWords(const TParaFormat& P) {
    switch (P.Align) {
        case TAlign::Right: Word("qr"); break;
        case TAlign::Center: Word("qc"); break;
        case TAlign::Justify: Word("qj"); break;
        case TAlign::Left: break;
    }
    if (P.List != TListKind::None && P.ListLevel > 0) Word("ilvl", P.ListLevel);
    if (P.FirstIndent) Word("fi", P.FirstIndent);
    if (P.LeftIndent) Word("li", P.LeftIndent);
    if (P.RightIndent) Word("ri", P.RightIndent);
    if (P.SpaceBefore) Word("sb", P.SpaceBefore);
    if (P.SpaceAfter) Word("sa", P.SpaceAfter);
}

void TWriter::WriteListMarker(const TParaFormat& P, bool Full) {
    if (P.List == TListKind::Bullet) {
        const int symbol = FontIndex("Symbol", 2);
        FBody += "{\\pntext\\f" + std::to_string(symbol) + "\\'B7\\tab}";
        if (Full) FBody += "{\\*\\pn\\pnlvlblt\\pnf" + std::to_string(symbol) + "\\pnindent0{\\pntxtb\\'B7}}";
        // The closing brace has ended any pending control word; a space written after it would
        // show as text.
        FNeedSpace = false;
        return;
    }
    const int font = FontIndex(FRuns.empty() ? DefaultFormat.FontName : FRuns.front().Format.FontName, 0);
    // Needs the paragraph's list to be open already: WriteParagraph calls FLists.Item first.
    const TOpenList& list = FLists.Open().back();
    const int n = list.Number();
    const std::string number = ItemNumber(P.List, n);
    const char* style = "pndec";
    switch (P.List) {
        case TListKind::LowerAlpha: style = "pnlcltr"; break;
        case TListKind::UpperAlpha: style = "pnucltr"; break;
        case TListKind::LowerRoman: style = "pnlcrm"; break;
        case TListKind::UpperRoman: style = "pnucrm"; break;
        default: break;
    }
    // The text before and after the number, as the item's marker shows it,
    // by TListPunct.
    static constexpr const char* kBefore[] = {"", "", "(", ""};
    static constexpr const char* kAfter[] = {".", ")", ")", ""};
    const char* before = kBefore[int(P.ListPunct)];
    const char* after = kAfter[int(P.ListPunct)];
    // The space ends the font number: without it, font 1 and item 3 would read as "\f13". With "("
    // and ")" they give "{\pntext\f1 (3)\tab}".
    FBody += "{\\pntext\\f" + std::to_string(font) + " " + before + number + after + "\\tab}";
    if (Full) {
        // \pnstart carries the list's first number, not this item's, which stands only in \pntext.
        FBody += "{\\*\\pn\\pnlvlbody\\pnf" + std::to_string(font) + "\\pnindent0\\pnstart" +
                 std::to_string(list.Start) + "\\" + style;
        if (*before) FBody += std::string("{\\pntxtb") + before + "}";
        FBody += std::string("{\\pntxta") + after + "}}";
    }
    FNeedSpace = false;
}

void TWriter::WriteParagraph(const TParaFormat& P) {
    const bool list = P.List != TListKind::None;
    FLists.Item(P);  // numbers count within the list the item belongs to
    const bool first = !FStarted;
    const bool changed = first || !SameWords(P, FPara);
    if (first) FBody += "\\viewkind4\\uc1";
    if (changed) {
        Word("pard");
        // Registers the text's font before the marker's, so that font 0, which \deff0 names, is
        // not the bullet's Symbol. The loop below then finds the first run's format already set
        // and writes no words for it.
        if (first && list) WriteCharFormat(FRuns.empty() ? DefaultFormat : FRuns.front().Format);
        if (list) WriteListMarker(P, true);
        WriteParaWords(P);
        FPara = P;
        FStarted = true;
    } else if (list) {
        WriteListMarker(P, false);
    }
    // Only an empty paragraph at the start needs this; later ones keep the format the body is in.
    if (FRuns.empty() && !FHasCharFormat) WriteCharFormat(DefaultFormat);
    for (const auto& run : FRuns) {
        WriteCharFormat(run.Format);
        WriteText(run.Text);
    }
    Word("par");
    FBody += "\r\n";
    // The line break already ends \par, so no space is due.
    FNeedSpace = false;
    FRuns.clear();
}

void TWriter::WriteCharFormat(const TCharFormat& F) {
    // Before the first format there is nothing to compare with: attributes are written only where
    // they are on, but font and size in any case.
    const bool all = !FHasCharFormat;
    const TCharFormat& prev = FChar;
    if (all ? F.HasColor : (F.HasColor != prev.HasColor || (F.HasColor && !(F.Color == prev.Color))))
        Word("cf", F.HasColor ? ColorIndex(F.Color) : 0);
    // The control knows one background, \highlight: a highlight, else the shading.
    auto back = [](const TCharFormat& C) -> std::optional<TColor> {
        if (C.HasHighlight) return C.Highlight;
        if (C.HasBackground) return C.Background;
        return std::nullopt;
    };
    const std::optional<TColor> fb = back(F), pb = back(prev);
    if (all ? fb.has_value() : fb != pb) Word("highlight", fb ? ColorIndex(*fb) : 0);
    if (all ? F.Bold : F.Bold != prev.Bold) Word(F.Bold ? "b" : "b0");
    if (all ? F.Italic : F.Italic != prev.Italic) Word(F.Italic ? "i" : "i0");
    if (all ? F.Underline : F.Underline != prev.Underline) Word(F.Underline ? "ul" : "ulnone");
    if (all ? F.Strike : F.Strike != prev.Strike) Word(F.Strike ? "strike" : "strike0");
    if (all ? F.Vertical != TVertical::Normal : F.Vertical != prev.Vertical)
        Word(F.Vertical == TVertical::Sub ? "sub" : F.Vertical == TVertical::Super ? "super" : "nosupersub");
    const int font = FontIndex(F.FontName, F.FontCharset, F.FontFamily);
    // Compares table numbers, not names, so going from an empty name to "Arial" writes nothing
    // while that is the default.
    if (all || font != FontIndex(prev.FontName, prev.FontCharset, prev.FontFamily)) Word("f", font);
    if (all || F.FontSize != prev.FontSize) Word("fs", F.FontSize);
    // Must come last: prev refers to FChar and would change with it.
    FChar = F;
    FHasCharFormat = true;
}

void TWriter::WriteText(std::string_view Utf8) {
    const std::u16string wide = codepage::FromUtf8(Utf8);
    for (char16_t c : wide) {
        if (c == u'\t') {
            Word("tab");
            continue;
        }
        if (c == u'\u2028') {
            Word("line");
            continue;
        }
        if (c < 0x20 || c == u'\uFFFC') continue;  // controls and embedded objects
        if (c == u'\\' || c == u'{' || c == u'}') {
            FBody += '\\';
            FBody += char(c);
            FNeedSpace = false;
            continue;
        }
        if (c < 0x80) {
            // Without the space, "\b" before "old" would read as "\bold". The reader swallows it,
            // so text that itself starts with a space gets two.
            if (FNeedSpace) FBody += ' ';
            FNeedSpace = false;
            FBody += char(c);
            continue;
        }
        int b = codepage::ToWindows1252(c);
        if (b >= 0x80) {
            FBody += "\\'";
            FBody += kHex[b >> 4];
            FBody += kHex[b & 15];
        } else {
            FBody += "\\u" + std::to_string(c > 32767 ? int(c) - 65536 : int(c)) + "?";
        }
        FNeedSpace = false;
    }
}

std::string TWriter::Result() const {
    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
    TWriter names;  // escapes the font names as body text is escaped
    for (size_t i = 0; i < FFonts.size(); ++i) {
        names.FBody.clear();
        names.WriteText(FFonts[i].Name);
        static constexpr const char* kFamilies[] = {"fnil",    "froman", "fswiss", "fmodern",
                                                    "fscript", "fdecor", "ftech",  "fbidi"};  // by TFontFamily
        // The mask keeps the index within the eight family words, and the space ends the charset
        // number before the name.
        out += "{\\f" + std::to_string(i) + "\\" + kFamilies[size_t(FFonts[i].Family) & 7] + "\\fcharset" +
               std::to_string(FFonts[i].Charset) + " " + names.FBody + ";}";
    }
    out += "}\r\n";
    if (!FColors.empty()) {
        out += "{\\colortbl ;";
        for (const auto& c : FColors)
            out += "\\red" + std::to_string(c.Red) + "\\green" + std::to_string(c.Green) + "\\blue" +
                   std::to_string(c.Blue) + ";";
        out += "}\r\n";
    }
    out += FBody;
    out += "}\r\n";
    return out;
}

}  // namespace tarnock::rtf
