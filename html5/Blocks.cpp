// The HTML5 writer's blocks: paragraphs and headings with their cached start
// tags, lists (nested as rtf/Lists.h decides), and the document's end.
#include "Writer.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace tarnock::html5 {
namespace {

size_t ParaSlot(const TParaLook& L) {
    const uint64_t h = (uint64_t(uint32_t(L.Left)) << 32 | uint32_t(L.First)) * 0x9E3779B97F4A7C15u ^
                       (uint64_t(uint32_t(L.Right)) << 8 | uint64_t(uint8_t(L.Align)) << 4 | uint32_t(L.Level & 15)) *
                           0xC2B2AE3D27D4EB4Fu ^
                       (uint64_t(uint32_t(L.Before)) << 32 | uint32_t(L.After)) * 0x165667B19E3779F9u ^
                       uint64_t(uint32_t(L.LineSpacing)) * 0x27D4EB2F165667C5u;
    return size_t(h >> 40) % kParaTagCache;
}

// CSS border styles by rtf::TBorderStyle.
constexpr std::string_view kBorderStyles[] = {"none",   "none",   "solid", "double", "dotted",
                                              "dashed", "groove", "ridge", "inset",  "outset"};

// A paragraph border's sides with their CSS names.
constexpr std::pair<uint8_t, std::string_view> kBorderSides[] = {{rtf::kBorderTop, "border-top"},
                                                                 {rtf::kBorderRight, "border-right"},
                                                                 {rtf::kBorderBottom, "border-bottom"},
                                                                 {rtf::kBorderLeft, "border-left"}};

// The declarations of a paragraph look beside its alignment and indents.
void AppendLayout(std::string& Css, const TParaLook& L) {
    if (L.Before > 0) AppendDeclaration(Css, "margin-top", TwipsAsPoints(L.Before));
    if (L.After > 0) AppendDeclaration(Css, "margin-bottom", TwipsAsPoints(L.After));
    if (L.LineMultiple) {
        // 240ths of a line; single spacing says nothing.
        if (L.LineSpacing != 240 && L.LineSpacing > 0) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%g", double(L.LineSpacing) / 240.0);
            AppendDeclaration(Css, "line-height", buf);
        }
    } else if (L.LineSpacing != 0) {
        // Exactly (negative) or at least (positive) that much: a line's
        // height either way, as a browser has no minimum.
        AppendDeclaration(Css, "line-height", TwipsAsPoints(L.LineSpacing < 0 ? -L.LineSpacing : L.LineSpacing));
    }
    if (L.Border.Sides) {
        // The thinnest line for a width the document leaves out; a double
        // line needs three pixels to show as one.
        std::string line = TwipsAsPoints(std::max(L.Border.Width, 10));
        if (L.Border.Style == rtf::TBorderStyle::Double) line = TwipsAsPoints(std::max(L.Border.Width, 45));
        line.push_back(' ');
        line.append(kBorderStyles[size_t(L.Border.Style)]);
        if (L.Border.HasColor) line += " " + HexColor(L.Border.Color);
        for (const auto& [side, name] : kBorderSides)
            if (L.Border.Sides & side) AppendDeclaration(Css, name, line);
    }
    if (L.HasShading) AppendDeclaration(Css, "background-color", HexColor(L.Shading));
    if (L.PageBreak) AppendDeclaration(Css, "break-before", "page");
}

// End tags of paragraphs and headings, by heading level.
constexpr std::string_view kParaClose[kMaxHeading + 1] = {"</p>\n",  "</h1>\n", "</h2>\n", "</h3>\n",
                                                          "</h4>\n", "</h5>\n", "</h6>\n"};

const char* ListTag(rtf::TListKind Kind) {
    return Kind == rtf::TListKind::Bullet || Kind == rtf::TListKind::NoMarker ? "ul" : "ol";
}

// The type attribute of an ordered list's kind ("" for decimal).
const char* ListType(rtf::TListKind Kind) {
    switch (Kind) {
        case rtf::TListKind::LowerAlpha: return "a";
        case rtf::TListKind::UpperAlpha: return "A";
        case rtf::TListKind::LowerRoman: return "i";
        case rtf::TListKind::UpperRoman: return "I";
        default: return "";
    }
}

// The rule that draws an ordered list's numbers as the document sets them
// off ("1)", "(a)", "1"), for its class in the style sheet: HTML's own
// marker is always "1."; browsers without ::marker content keep that.
std::string MarkerDeclarations(rtf::TListKind Kind, rtf::TListPunct Punct) {
    static constexpr const char* kBefore[] = {"", "", "\"(\" ", ""};  // by TListPunct
    static constexpr const char* kAfter[] = {"", " \") \"", " \") \"", " \" \""};
    static constexpr const char* kPeriod[] = {" \". \"", " \") \"", " \") \"", " \" \""};
    const char* counter = "decimal";
    switch (Kind) {
        case rtf::TListKind::DecimalZero:
            return std::string("content:") + kBefore[int(Punct)] + "counter(list-item,decimal-leading-zero)" +
                   kPeriod[int(Punct)];
        case rtf::TListKind::LowerAlpha: counter = "lower-alpha"; break;
        case rtf::TListKind::UpperAlpha: counter = "upper-alpha"; break;
        case rtf::TListKind::LowerRoman: counter = "lower-roman"; break;
        case rtf::TListKind::UpperRoman: counter = "upper-roman"; break;
        default: break;
    }
    return std::string("content:") + kBefore[int(Punct)] + "counter(list-item," + counter + ")" + kAfter[int(Punct)];
}

}  // namespace

void THtml5Writer::ParagraphStart(const TParaFormat& F) {
    if (FInParagraph) EndParagraph();
    if (FHeaderMode != THeaderMode::None) [[unlikely]]
        CheckHeaderRoom();
    else if (!FHeaderPlaced) [[unlikely]]
        PlaceHeader();
    if (!FTables.empty() && FDest == &FOut.Buffer() && !FTables.back().CellOpen) {
        // Text in a table outside any cell: it gets a cell of its own.
        static const rtf::TTableRow kNoRow;
        CellStart(kNoRow, -1);
    }
    FPara = {F.HeadingLevel, F.List, F.TableDepth, F.Align};
    FInParagraph = true;
    FParaHasContent = false;
    if (!FTitleDecided && F.HeadingLevel > 0 && !FInNote) FInTitleHeading = true;
    TBuffer& d = *FDest;
    TContainer& c = FContainers.back();
    if (F.List != rtf::TListKind::None) {
        OpenListItem(c, F);
        FParaStart = d.size();
        FParaClose = {};
        if (F.HeadingLevel > 0) {  // a numbered heading: the heading inside its item
            const int level = std::min(F.HeadingLevel, kMaxHeading);
            const char open[] = {'<', 'h', char('0' + level), '>'};
            d.append(std::string_view(open, sizeof open));
            FParaClose = kParaClose[level];
            FInListHeading = true;
        }
        return;
    }
    CloseLists(c);
    FParaStart = d.size();
    bool pageBreak = F.PageBreakBefore;
    if (FPageBreak && !FInNote && FTables.empty()) {
        pageBreak = true;
        FPageBreak = false;
    }
    const TParaTag& tag = ParaTagOf(F, pageBreak);
    d.append(tag.Open);
    FParaClose = kParaClose[tag.Look.Level > 0 ? tag.Look.Level : 0];
    if (!FTables.empty() && FDest == &FOut.Buffer()) {
        TTable& t = FTables.back();
        if (t.CellParagraphs == 0) {
            t.FirstParagraph = FParaStart;
            t.FirstBare = tag.Bare;
        }
    }
    if (FNoteFirstParagraph) {
        FNoteFirstParagraph = false;
        AppendNoteLead(d);
        d.append(" ");
        FParaHasContent = true;
    }
}

void THtml5Writer::EndParagraph() {
    if (!FInParagraph) return;
    if (FInTitleHeading) {
        FInTitleHeading = false;
        std::string title = CollapseTitle(FHeadingTitle);
        FHeadingTitle.clear();
        if (!title.empty()) {
            FTitle = std::move(title);
            DecideTitle();
        }
    }
    CloseInlines();
    CloseLink();
    FInParagraph = false;
    TBuffer& d = *FDest;
    if (FParaClose.empty()) {  // a list item: it stays open for items nested in it
    } else if (!FParaHasContent) {
        d.resize(FParaStart);
    } else {
        d.append(FParaClose);
        if (!FTables.empty() && FDest == &FOut.Buffer() && !FInListHeading) ++FTables.back().CellParagraphs;
        if (FHeaderMode != THeaderMode::None) FHeaderHasText = true;
    }
    FInListHeading = false;
    if ((FCollecting || FDest == &FDropped) && FTables.empty()) d.clear();
    TitleWaitCheck();
    MaybeFlush();
}

void THtml5Writer::PageBreak() {
    // A break before the first paragraph, or one in a table (which the
    // reader ends there), goes with the next paragraph of the body.
    FPageBreak = true;
}

void THtml5Writer::DocumentEnd(const TParaFormat&) {
    if (FInNote) {
        FNoteDepth = 0;
        NoteEnd(FNote);
    }
    if (FHeaderMode != THeaderMode::None) HeaderEnd(rtf::THeader{});
    if (FInParagraph) EndParagraph();
    while (!FTables.empty()) TableEnd(0);
    for (auto& c : FContainers) CloseLists(c);
    if (!FHeaderPlaced) PlaceHeader();  // a document with no body
    WriteNotes();
    PlaceFooter();
    if (FCollecting) FOut.Buffer().clear();
}

void THtml5Writer::Finish() {
    if (FOptions.Progress && FLastPercent < FProgressTo && !FOptions.Progress(FProgressTo))
        throw Error("the conversion was stopped");
    if (!FHeadWritten && !FHeadLast) WriteHead();
    if (!FOptions.Fragment) FOut.Raw("</body>\n</html>\n");
}

const TParaTag& THtml5Writer::ParaTagOf(const TParaFormat& F, bool PageBreak) {
    TParaLook look;
    look.Level = std::min(F.HeadingLevel, kMaxHeading);
    look.Align = F.Align;
    if (F.TableDepth == 0) {  // a cell's paragraphs leave the indents to the table
        look.Left = F.LeftIndent;
        look.Right = F.RightIndent;
        look.First = F.FirstIndent;
    }
    look.Before = F.SpaceBefore;
    look.After = F.SpaceAfter;
    look.LineSpacing = F.LineSpacing;
    look.LineMultiple = F.LineMultiple;
    look.Rtl = F.Rtl;
    look.PageBreak = PageBreak;
    look.Border = F.Border;
    look.HasShading = F.HasShading;
    look.Shading = F.Shading;
    TParaTag& tag = FParaTags[ParaSlot(look)];
    if (tag.Valid && tag.Look == look) return tag;
    tag.Look = look;
    tag.Valid = true;
    std::string css;
    if (Lean()) {
        TParaLook lean;
        lean.Level = look.Level;
        lean.Rtl = look.Rtl;
        look = lean;
    }
    switch (look.Align) {
        case rtf::TAlign::Center: AppendDeclaration(css, "text-align", "center"); break;
        case rtf::TAlign::Right: AppendDeclaration(css, "text-align", "right"); break;
        case rtf::TAlign::Justify: AppendDeclaration(css, "text-align", "justify"); break;
        default: break;
    }
    if (look.Left > 0) AppendDeclaration(css, "margin-left", TwipsAsPoints(look.Left));
    if (look.Right > 0) AppendDeclaration(css, "margin-right", TwipsAsPoints(look.Right));
    if (look.First != 0 && look.Left + look.First >= 0)
        AppendDeclaration(css, "text-indent", TwipsAsPoints(look.First));
    AppendLayout(css, look);
    tag.Open = "<";
    if (look.Level > 0)
        tag.Open.append({'h', char('0' + look.Level)});
    else
        tag.Open.push_back('p');
    const size_t bare = tag.Open.size();
    // The direction is the text's, not its look: written without styles too.
    if (look.Rtl) tag.Open.append(" dir=\"rtl\"");
    StyleAttribute(tag.Open, css);
    tag.Bare = tag.Open.size() == bare && look.Level == 0;
    tag.Open.push_back('>');
    return tag;
}

void THtml5Writer::CloseList(const rtf::TOpenList& List) {
    TBuffer& d = *FDest;
    d.append("</li>\n</");
    d.append(ListTag(List.Kind));
    d.append(">\n");
}

void THtml5Writer::CloseLists(TContainer& C) {
    const auto& open = C.Lists.Open();
    for (size_t i = open.size(); i > 0; --i) CloseList(open[i - 1]);
    C.Lists.Clear();
}

void THtml5Writer::OpenListItem(TContainer& C, const TParaFormat& F) {
    TBuffer& d = *FDest;
    const rtf::TListStep step = C.Lists.Plan(F);
    const auto& open = C.Lists.Open();
    for (size_t i = 0; i < step.Close; ++i) CloseList(open[open.size() - 1 - i]);
    C.Lists.Apply(step, F);
    if (!step.Open)  // the next item of the innermost list
        d.append("</li>\n<li>");
    else  // a new list, nested in the open item of the list around it
        OpenList(F, step.Number);
    if (F.List == rtf::TListKind::Other) {
        // A number no list style draws: the marker text shows it.
        AppendEscaped(d, F.ListMarker, false);
        d.push_back(' ');
        FParaHasContent = true;
    }
}

void THtml5Writer::OpenList(const TParaFormat& F, int Start) {
    TBuffer& d = *FDest;
    const char* tag = ListTag(F.List);
    d.push_back('<');
    d.append(tag);
    if (F.List == rtf::TListKind::Other) {
        if (FOptions.Styles == TStyles::Classes) {
            d.append(" class=\"");
            d.append(FPrefix);
            d.append(FStyles.ClassOf(">li::marker", "content:none"));
            d.push_back('"');
        } else if (FOptions.Styles == TStyles::Inline) {
            StyleAttribute(d, "list-style-type:none");
        }
    } else if (tag[0] == 'o') {
        if (Start != 1) {
            d.append(" start=\"");
            d.append(std::to_string(Start));
            d.push_back('"');
        }
        const char* type = ListType(F.List);
        if (*type) {
            d.append(" type=\"");
            d.append(type);
            d.push_back('"');
        }
        // Only a style sheet can say how a marker looks.
        if (F.ListShowsBullet && FOptions.Styles == TStyles::Classes) {
            d.append(" class=\"");
            d.append(FPrefix);
            d.append(FStyles.ClassOf(">li::marker", "content:\"\u2022 \""));
            d.push_back('"');
        } else if (F.ListShowsBullet && FOptions.Styles == TStyles::Inline) {
            StyleAttribute(d, "list-style-type:disc");
        } else if ((F.ListPunct != rtf::TListPunct::Period || F.List == rtf::TListKind::DecimalZero) &&
                   FOptions.Styles == TStyles::Classes) {
            d.append(" class=\"");
            d.append(FPrefix);
            d.append(FStyles.ClassOf(">li::marker", MarkerDeclarations(F.List, F.ListPunct)));
            d.push_back('"');
        }
    } else if (F.List == rtf::TListKind::NoMarker && FOptions.Styles != TStyles::None) {
        StyleAttribute(d, "list-style-type:none");
    }
    d.append(">\n<li>");
}

}  // namespace tarnock::html5
