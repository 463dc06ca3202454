// Blocks as the reader opens and closes them: paragraphs (their format
// resolved against the style sheet and list tables), tables, rows and cells,
// nested tables, and page and section breaks. Their control words
// (ParagraphWord, TableWord) are here too.
#include "ReaderState.h"

namespace tarnock::rtf::detail {

namespace {

// The unit of a padding word (\trpaddf, \clpadf) that says its value is in
// twips; 0, the only other, says the value means nothing.
constexpr int16_t kTwipsUnit = 3;

// The kind of list that a list item's marker text ("1.", "a)", "·") shows.
TListKind KindOfMarker(std::string_view Marker) {
    size_t letters = 0;
    char first = 0;
    for (char c : Marker) {
        if (c >= '0' && c <= '9') return TListKind::Decimal;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            if (!first) first = c;
            ++letters;
        }
    }
    if (!first) return TListKind::Bullet;
    std::string_view roman = "ivxlcIVXLC";
    if (letters > 1 || (letters == 1 && (first == 'i' || first == 'I')))
        if (roman.find(first) != std::string_view::npos)
            return (first >= 'a') ? TListKind::LowerRoman : TListKind::UpperRoman;
    return (first >= 'a') ? TListKind::LowerAlpha : TListKind::UpperAlpha;
}

// How a numbered item's marker text ("1.", "a)", "(iv)", "2") sets the number
// off: by the first character before the number and the first one after it,
// spaces and tabs left aside. Anything unusual reads as the common period.
TListPunct PunctOfMarker(std::string_view Marker) {
    auto isMark = [](char c) { return c != ' ' && c != '\t'; };
    auto isNumber = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    size_t b = 0;
    while (b < Marker.size() && !isMark(Marker[b])) ++b;
    size_t n = b;
    while (n < Marker.size() && !isNumber(Marker[n])) ++n;
    size_t e = n;
    while (e < Marker.size() && isNumber(Marker[e])) ++e;
    if (n == e) return TListPunct::Period;  // no number in it
    size_t a = e;
    while (a < Marker.size() && !isMark(Marker[a])) ++a;
    const char before = n > b ? Marker[b] : 0;
    const char after = a < Marker.size() ? Marker[a] : 0;
    if (before == '(' && after == ')') return TListPunct::Parentheses;
    if (before == 0 && after == ')') return TListPunct::Parenthesis;
    if (before == 0 && after == 0) return TListPunct::Bare;
    return TListPunct::Period;
}

// Style names that make a heading, by language: the name before the level's
// number ("Überschrift 2"), and the name of the document's title style. Word
// writes its own styles' English names ("heading 1") whatever its language;
// LibreOffice, AbiWord and others write them as their user sees them.
constexpr std::string_view kHeadingNames[] = {
    "heading",  "überschrift", "titre",  "título",      "titolo", "kop",        "rubrik",
    "nagłówek", "заголовок",   "見出し", "标题",        "標題",   "overskrift", "otsikko",
    "nadpis",   "címsor",      "başlık", "επικεφαλίδα", "judul",  "제목",       "rubriek",
};
constexpr std::string_view kTitleNames[] = {"title", "titel", "titre",   "título", "titolo", "tytuł", "название",
                                            "标题",  "表題",  "otsikko", "cím",    "başlık", "제목"};

// Name in lower case as far as ASCII, Latin-1 and Cyrillic capitals go: the
// letters the names above are written in.
std::string LowerName(std::string_view Name) {
    std::string s(Name);
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 'A' && c <= 'Z') {
            s[i] = char(c + 32);
        } else if (i + 1 < s.size()) {
            const auto n = static_cast<unsigned char>(s[i + 1]);
            if (c == 0xC3 && n >= 0x80 && n <= 0x9E && n != 0x97) {  // À..Þ but ×
                s[++i] = char(n + 0x20);
            } else if (c == 0xC5 && n == 0x81) {  // Ł
                s[++i] = char(0x82);
            } else if (c == 0xD0 && n >= 0x90 && n <= 0x9F) {  // А..П
                s[++i] = char(n + 0x20);
            } else if (c == 0xD0 && n >= 0xA0 && n <= 0xAF) {  // Р..Я
                s[i] = char(0xD1);
                s[++i] = char(n - 0x20);
            }
        }
    }
    return s;
}

}  // namespace

// Word may list aliases after a comma ("heading 1,h1"): the first name counts.
int HeadingOfStyleName(std::string_view Name) {
    Name = Name.substr(0, Name.find(','));
    if (Name.empty() || Name.size() > 64) return 0;
    std::string lower = LowerName(Name);
    while (!lower.empty() && lower.back() == ' ') lower.pop_back();
    std::string_view n = lower;
    for (std::string_view t : kTitleNames)
        if (n == t) return 1;
    if (n.size() < 2 || n.back() < '1' || n.back() > '9') return 0;
    const int level = n.back() - '0';
    n.remove_suffix(1);
    while (!n.empty() && n.back() == ' ') n.remove_suffix(1);
    for (std::string_view h : kHeadingNames)
        if (n == h) return level;
    return 0;
}

namespace {

// The value of a Roman numeral ("xiv"), 0 when it is none.
int RomanValue(std::string_view Digits) {
    static constexpr std::pair<char, int> kValues[] = {{'i', 1},   {'v', 5},   {'x', 10},  {'l', 50},
                                                       {'c', 100}, {'d', 500}, {'m', 1000}};
    int total = 0, previous = 0;
    for (size_t i = Digits.size(); i > 0; --i) {
        char c = Digits[i - 1];
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
        int v = 0;
        for (const auto& [letter, value] : kValues)
            if (letter == c) v = value;
        if (v == 0) return 0;
        total += v < previous ? -v : v;
        previous = std::max(previous, v);
    }
    return total > 0 ? total : 0;
}

// The number a list item's marker text shows, read by the list's kind: the
// last group of letters or digits ("2.3." is 3, "iv)" is 4, "bb." is 28, as
// letters go on doubled after z); 0 when there is none or it does not read.
int NumberOfMarker(std::string_view Marker, TListKind Kind) {
    auto alnum = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    size_t e = Marker.size();
    while (e > 0 && !alnum(Marker[e - 1])) --e;
    size_t b = e;
    while (b > 0 && alnum(Marker[b - 1])) --b;
    const std::string_view digits = Marker.substr(b, e - b);
    if (digits.empty() || digits.size() > 9) return 0;
    switch (Kind) {
        case TListKind::Decimal:
        case TListKind::DecimalZero: {
            int v = 0;
            for (char c : digits) {
                if (c < '0' || c > '9') return 0;
                v = v * 10 + (c - '0');
            }
            return v;
        }
        case TListKind::LowerAlpha:
        case TListKind::UpperAlpha: {
            for (char c : digits)
                if (c != digits[0]) return 0;
            const char first = char(digits[0] | 0x20);
            if (first < 'a' || first > 'z') return 0;
            return (first - 'a' + 1) + 26 * int(digits.size() - 1);
        }
        case TListKind::LowerRoman:
        case TListKind::UpperRoman: return RomanValue(digits);
        default: return 0;
    }
}

// A marker text without the tabs and spaces around it.
std::string_view TrimMarker(std::string_view Marker) {
    while (!Marker.empty() && (Marker.front() == ' ' || Marker.front() == '\t')) Marker.remove_prefix(1);
    while (!Marker.empty() && (Marker.back() == ' ' || Marker.back() == '\t')) Marker.remove_suffix(1);
    return Marker;
}

}  // namespace

void TReader::ParagraphWord(TState& S, TWordInfo Info, bool HasParam, int Param) {
    TParaState& pa = S.Para;
    const TDest dest = S.Dest;
    switch (Info.Id) {
        case wS:
            if (dest == TDest::StyleSheet) {  // the number of the style being defined
                FCurStyle = std::max(Param, 0);
                FCurStyleIsPara = true;
            } else {
                pa.Style = std::max(Param, 0);
            }
            break;
        case wOutlinelevel:
            if (dest == TDest::StyleSheet)
                FCurStyleOutline = Param;
            else
                pa.Outline = Param;
            break;
        case wRtlpar: pa.Rtl = true; break;
        case wLtrpar: pa.Rtl = false; break;
        case wPagebb: pa.PageBreakBefore = !HasParam || Param != 0; break;
        case wBorderSide:
            FBorderTarget = Info.Arg;
            FBorder = nullptr;  // the line words that follow are the paragraph's
            pa.BorderSides |= Info.Arg;
            break;
        case wCbpat: pa.ShadingBack = std::max(Param, 0); break;
        case wCfpat: pa.ShadingFore = std::max(Param, 0); break;
        case wShading: pa.ShadingShare = std::clamp(Param, 0, 10000); break;
        case wIntbl: pa.Intbl = true; break;
        case wItap: pa.Itap = std::clamp(Param, 0, kMaxTableDepth); break;
        case wPar: ParagraphMark(); break;
        case wPage: Break(TRec::PageBreak); break;
        case wSect: Break(TRec::SectionBreak); break;
        case wLine:
            if (dest == TDest::Normal) {
                FlushSurrogate();
                OpenParagraph();
                Hold(TRec::LineBreak, CurrentFormat());
                FShppictShown = false;
            }
            break;
        default: FrequentWord(S, Info, HasParam, Param); break;
    }
}

// A border line's words (\brdrs, \brdrw, \brdrcf, ...) after a paragraph's
// side word: the paragraph's line. A style of no line takes those sides away.
void TReader::ParagraphBorderWord(TParaState& Para, TWordInfo Info, int Param) {
    switch (Info.Id) {
        case wBrdrStyle:
            if (const auto style = TBorderStyle(Info.Arg); style == TBorderStyle::None || style == TBorderStyle::Unset)
                Para.BorderSides &= uint8_t(~FBorderTarget);
            else
                Para.BorderStyle = style;
            break;
        case wBrdrw: Para.BorderWidth = std::clamp(Param, 0, kMaxBorderWidth); break;
        case wBrdrcf: Para.BorderColor = std::max(Param, 0); break;
        default: break;
    }
}

void TReader::TableWord(TState& S, TWordInfo Info, int Param) {
    if (FBorderTarget && !FBorder && (Info.Id == wBrdrStyle || Info.Id == wBrdrw || Info.Id == wBrdrcf)) {
        ParagraphBorderWord(S.Para, Info, Param);
        return;
    }
    FBorderTarget = 0;  // border words now describe the row or its cells
    // Inside {\*\nesttableprops} the row words define nested rows.
    TTableRow& row = S.NestProps ? FNestDef : FTopDef;
    TCellDef& cell = S.NestProps ? FNestCell : FTopCell;
    const size_t nest = S.NestProps ? 1 : 0;
    switch (Info.Id) {
        case wTrowd:
            row = TTableRow{};
            cell = TCellDef{};
            FRowPad[nest] = FCellPad[nest] = TPadWords{};
            FBorder = nullptr;
            break;
        case wCellx: {
            cell.RightEdge = std::clamp(Param, -kMaxTwips * 10, kMaxTwips * 10);
            const TPadWords& pad = FCellPad[nest];
            for (size_t i = 0; i < 4; ++i) cell.Padding[i] = pad.Unit[i] == kTwipsUnit ? pad.Value[i] : -1;
            if (row.Cells.size() < size_t(kMaxCellsPerRow)) row.Cells.push_back(cell);
            cell = TCellDef{};
            FCellPad[nest] = TPadWords{};
            FBorder = nullptr;
            break;
        }
        case wClbrdr:
        case wTrbrdr:
        case wOtherBorder:
        case wBrdrStyle:
        case wBrdrw:
        case wBrdrcf:
        case wClvertal:
        case wTrgaph:
        case wTrpadd:
        case wTrpaddf:
        case wClpad:
        case wClpadf: TableLookWord(Info, Param, row, cell); break;
        case wClmgf: cell.HorizontalMerge = TMerge::First; break;
        case wClmrg: cell.HorizontalMerge = TMerge::Continue; break;
        case wClvmgf: cell.VerticalMerge = TMerge::First; break;
        case wClvmrg: cell.VerticalMerge = TMerge::Continue; break;
        case wClcbpat:
            if (Param >= 0 && size_t(Param) < FColors.size() && FColors[Param]) {
                cell.HasShading = true;
                cell.Shading = *FColors[Param];
            }
            break;
        case wTrleft: row.LeftEdge = std::clamp(Param, -kMaxTwips, kMaxTwips); break;
        case wTrql: row.Align = TAlign::Left; break;
        case wTrqc: row.Align = TAlign::Center; break;
        case wTrqr: row.Align = TAlign::Right; break;
        case wTrhdr: row.Header = true; break;
        case wNesttableprops:
            S.NestProps = true;
            S.Dest = TDest::Normal;
            break;
        case wCell:
        case wNestcell:
            if (S.Dest == TDest::Normal) CellMark(Info.Id == wNestcell);
            break;
        case wRow:
        case wNestrow:
            if (S.Dest == TDest::Normal) RowMark(Info.Id == wNestrow);
            break;
        default: break;
    }
}

// The table look: borders, vertical alignment and padding of the row or cell
// being defined.
void TReader::TableLookWord(TWordInfo Info, int Param, TTableRow& Row, TCellDef& Cell) {
    const size_t nest = &Row == &FNestDef ? 1 : 0;
    const int16_t twips = int16_t(std::clamp(Param, 0, kMaxTwips));
    auto setPad = [&](TPadWords& Words, bool Unit, std::array<int16_t, 4>* Resolved) {
        const size_t side = Info.Arg & 3;
        (Unit ? Words.Unit : Words.Value)[side] = Unit ? int16_t(std::clamp(Param, 0, 255)) : twips;
        if (Resolved) (*Resolved)[side] = Words.Unit[side] == kTwipsUnit ? Words.Value[side] : -1;
    };
    switch (Info.Id) {
        case wClbrdr:
            FBorder = &Cell.Borders[Info.Arg & 3];
            *FBorder = TBorder{.Style = TBorderStyle::None, .Color = {}};  // a side word without a style draws no line
            break;
        case wTrbrdr:
            FBorder = &Row.Borders[std::min<size_t>(Info.Arg, Row.Borders.size() - 1)];
            *FBorder = TBorder{.Style = TBorderStyle::None, .Color = {}};
            break;
        case wOtherBorder: FBorder = nullptr; break;
        case wBrdrStyle:
            if (FBorder) FBorder->Style = TBorderStyle(Info.Arg);
            break;
        case wBrdrw:
            if (FBorder) FBorder->Width = uint16_t(std::clamp(Param, 0, kMaxBorderWidth));
            break;
        case wBrdrcf:
            if (FBorder && Param >= 0 && size_t(Param) < FColors.size() && FColors[Param]) {
                FBorder->HasColor = true;
                FBorder->Color = *FColors[Param];
            }
            break;
        case wClvertal: Cell.VerticalAlign = TVerticalAlign(Info.Arg); break;
        case wTrgaph: Row.Gap = twips; break;
        case wTrpadd:
        case wTrpaddf: setPad(FRowPad[nest], Info.Id == wTrpaddf, &Row.Padding); break;
        case wClpad:
        case wClpadf: setPad(FCellPad[nest], Info.Id == wClpadf, nullptr); break;  // resolved at \cellx
        default: break;
    }
}

int TReader::StateDepth() {
    if (FNote) return 0;  // tables inside notes are read as paragraphs
    const TParaState& p = Top().Para;
    int depth = p.Itap >= 0 ? p.Itap : 0;
    if (p.Intbl) depth = std::max(depth, 1);
    return std::min(depth, kMaxTableDepth);
}

void TReader::OpenParagraph() {
    TParaContext& c = Para();
    if (c.Open) return;
    int depth = StateDepth();
    if (!FNote) {
        // Between a row's cells, text belongs to the row's next cell even
        // where the document forgot \intbl: only \row ends a row.
        while (depth < kMaxTableDepth && FTableLevels[size_t(depth)].Row && !FTableLevels[size_t(depth)].Cell) ++depth;
        if (depth > 0 || FOpenTables > 0) OpenTablesTo(depth);  // else no table is open, and none opens
    }
    c.Depth = depth;
    c.Open = true;
    c.Index = uint32_t(FParas.size());
    c.Record = FRecords.size();
    FParas.emplace_back();
    Hold(TRec::ParaStart, c.Index);
}

void TReader::CloseParagraph(bool Unterminated) {
    TParaContext& c = Para();
    if (!c.Open) return;
    FlushBytes();
    FlushSurrogate();
    // Resolved in its own entry: a paragraph's format is two strings and some
    // thirty fields, and most paragraphs are short.
    TParaFormat& f = FParas[c.Index];
    if (c.Resolved) f = TParaFormat{};
    ResolveParaInto(Top().Para, c.Depth, f);
    f.Unterminated = Unterminated;
    c.Open = false;
    Hold(TRec::ParaEnd, c.Index);
    FHasMarker = false;
    FMarker.clear();
    MaybeFlush();
}

void TReader::ParagraphMark() {
    if (Top().Dest != TDest::Normal) return;
    FlushBytes();
    FlushSurrogate();
    OpenParagraph();
    CloseParagraph();
}

TParaFormat TReader::ResolvePara(const TParaState& P, int Depth) {
    TParaFormat f;
    ResolveParaInto(P, Depth, f);
    return f;
}

void TReader::ResolveParaInto(const TParaState& P, int Depth, TParaFormat& f) {
    f.Align = P.Align;
    f.LeftIndent = P.LeftIndent;
    f.RightIndent = P.RightIndent;
    f.FirstIndent = P.FirstIndent;
    f.SpaceBefore = P.SpaceBefore;
    f.SpaceAfter = P.SpaceAfter;
    f.Style = P.Style;
    f.TableDepth = Depth;
    f.InTable = Depth > 0;
    int outline = P.Outline;
    if (auto it = FStyles.find(P.Style); it != FStyles.end()) {
        f.StyleName = it->second.Name;
        if (outline < 0) outline = it->second.Outline;
        if (outline < 0)
            if (it->second.NameHeading > 0) outline = it->second.NameHeading - 1;
    }
    if (outline >= 0 && outline <= 8) f.HeadingLevel = outline + 1;
    f.LineSpacing = P.LineSpacing;
    f.LineMultiple = P.LineMultiple && P.LineSpacing != 0;
    f.Rtl = P.Rtl;
    f.PageBreakBefore = P.PageBreakBefore;
    auto color = [this](int Index) -> const std::optional<TColor>* {
        return Index > 0 && size_t(Index) < FColors.size() && FColors[size_t(Index)] ? &FColors[size_t(Index)]
                                                                                     : nullptr;
    };
    if (P.BorderSides) {
        f.Border.Sides = P.BorderSides;
        f.Border.Style = P.BorderStyle;
        f.Border.Width = P.BorderWidth;
        if (const auto* c = color(P.BorderColor)) {
            f.Border.HasColor = true;
            f.Border.Color = **c;
        }
    }
    // A pattern of \cfpat over \cbpat (white when none), its share in
    // hundredths of a percent: mixed into one colour.
    const auto* back = color(P.ShadingBack);
    const auto* fore = P.ShadingShare > 0 ? color(P.ShadingFore) : nullptr;
    if (back || fore) {
        const TColor b = back ? **back : TColor{255, 255, 255};
        TColor mixed = b;
        if (fore) {
            const TColor& c = **fore;
            auto mix = [&](uint8_t F, uint8_t B) {
                return uint8_t((F * P.ShadingShare + B * (10000 - P.ShadingShare)) / 10000);
            };
            mixed = TColor{mix(c.Red, b.Red), mix(c.Green, b.Green), mix(c.Blue, b.Blue)};
        }
        f.HasShading = true;
        f.Shading = mixed;
    }
    if (P.Pn != TListKind::None) {
        f.List = P.Pn;
        f.ListLevel = P.PnLevel;
        f.ListId = P.PnId ? P.PnId : kPnSimpleListId;
        f.ListStart = P.PnStart;
    } else if (P.Ls > 0) {
        f.ListId = P.Ls;
        f.ListLevel = P.Ilvl;
        f.List = FHasMarker ? KindOfMarker(FMarker) : TListKind::Bullet;
        int listId = 0, start = 1;
        TListKind kind = f.List;
        bool bulletByText = false;
        if (FindListLevel(P.Ls, P.Ilvl, listId, start, kind, bulletByText)) {
            f.List = kind;
            f.ListStart = start;
        }
        // pandoc gives every list a bullet for level text, numbered or not:
        // the item's marker text says which it is.
        if (bulletByText && FHasMarker) {
            f.List = KindOfMarker(FMarker);
            f.ListShowsBullet = f.List != TListKind::Bullet;
        }
    } else if (FHasMarker) {
        f.List = KindOfMarker(FMarker);
        f.ListId = kPnSimpleListId;
    }
    // LibreOffice ties its headings to an outline list whose levels show
    // nothing: they are headings, not items of a list without markers.
    if (f.HeadingLevel > 0 && f.List == TListKind::NoMarker) f.List = TListKind::None;
    const std::string_view marker = FHasMarker ? TrimMarker(FMarker) : std::string_view();
    if (f.List == TListKind::Other) {
        if (marker.empty())
            f.List = TListKind::Decimal;
        else
            f.ListMarker = marker;
    }
    const bool numbered = f.List != TListKind::None && f.List != TListKind::Bullet && f.List != TListKind::NoMarker &&
                          f.List != TListKind::Other;
    if (numbered && FHasMarker) {
        f.ListPunct = PunctOfMarker(FMarker);
        f.ListNumber = NumberOfMarker(marker, f.List);
    }
    if (f.List == TListKind::None) {
        f.ListLevel = 0;
        f.ListId = 0;
        f.ListStart = 1;
    }
}
TTableRow TReader::CurrentRowDef(int Depth) {
    TTableRow r = Depth <= 1 ? FTopDef : FNestDef;
    r.Depth = Depth;
    return r;
}

void TReader::CloseTable(int Depth) {
    TTableLevel& l = FTableLevels[size_t(Depth - 1)];
    if (l.Cell) Hold(TRec::CellEnd, l.RowIndex, size_t(l.CellIndex - 1));
    if (l.Row) {
        FRows[l.RowIndex] = CurrentRowDef(Depth);
        Hold(TRec::RowEnd, l.RowIndex);
    }
    if (l.Table) Hold(TRec::TableEnd, uint32_t(Depth));
    l = TTableLevel{};
}

void TReader::CloseTablesAbove(int Depth) {
    for (int d = FOpenTables; d > Depth; --d)
        if (FTableLevels[size_t(d - 1)].Table) CloseTable(d);
    FOpenTables = std::min(FOpenTables, std::max(Depth, 0));
}

void TReader::OpenTablesTo(int Depth) {
    CloseTablesAbove(Depth);
    FOpenTables = std::max(FOpenTables, Depth);
    for (int d = 1; d <= Depth; ++d) {
        TTableLevel& l = FTableLevels[size_t(d - 1)];
        if (!l.Table) {
            l.Table = true;
            Hold(TRec::TableStart, uint32_t(d));
        }
        if (!l.Row) {
            l.Row = true;
            l.RowIndex = uint32_t(FRows.size());
            l.CellIndex = 0;
            FRows.push_back(CurrentRowDef(d));
            Hold(TRec::RowStart, l.RowIndex);
        }
        if (!l.Cell) {
            l.Cell = true;
            Hold(TRec::CellStart, l.RowIndex, size_t(l.CellIndex));
            ++l.CellIndex;
        }
    }
}

void TReader::CellMark(bool Nested) {
    if (FNote) {  // inside a note a cell's end is a paragraph's end
        ParagraphMark();
        return;
    }
    FlushBytes();
    FlushSurrogate();
    int depth = std::max(StateDepth(), Nested ? 2 : 1);
    depth = std::min(depth, kMaxTableDepth);
    TParaContext& c = FBodyParagraph;
    if (c.Open && c.Depth < depth && c.Record < FRecords.size() && FRecords[c.Record].Kind == TRec::ParaStart) {
        // Text before \intbl: the paragraph moves into the cell that \cell ends.
        const size_t before = FRecords.size();
        OpenTablesTo(depth);
        std::rotate(FRecords.begin() + c.Record, FRecords.begin() + before, FRecords.end());
        c.Depth = depth;
    }
    if (c.Open && c.Depth != depth) CloseParagraph();
    if (!c.Open) {
        // Every cell ends with a paragraph, an empty one too.
        c.Depth = depth;
        OpenTablesTo(depth);
        c.Open = true;
        c.Index = uint32_t(FParas.size());
        c.Resolved = false;
        FParas.emplace_back();
        Hold(TRec::ParaStart, c.Index);
    }
    CloseParagraph();
    CloseTablesAbove(depth);
    TTableLevel& l = FTableLevels[size_t(depth - 1)];
    if (!l.Cell) OpenTablesTo(depth);
    Hold(TRec::CellEnd, l.RowIndex, size_t(l.CellIndex - 1));
    l.Cell = false;
    MaybeFlush();
}

void TReader::RowMark(bool Nested) {
    if (FNote) {
        ParagraphMark();
        return;
    }
    FlushBytes();
    FlushSurrogate();
    int depth = 0;
    if (Nested) {
        for (int d = kMaxTableDepth; d >= 1; --d)
            if (FTableLevels[size_t(d - 1)].Row) {
                depth = d;
                break;
            }
    } else if (FTableLevels[0].Row) {
        depth = 1;
    }
    if (depth == 0) {
        // A row end with no row open: old documents end a row's last paragraph with it.
        if (FBodyParagraph.Open) CloseParagraph();
        return;
    }
    // Text after the last \cell is a cell of its own.
    if (FBodyParagraph.Open) CloseParagraph();
    CloseTablesAbove(depth);
    TTableLevel& l = FTableLevels[size_t(depth - 1)];
    if (!l.Row) return;  // that text was outside the table: the row has ended before it
    if (l.Cell) {
        Hold(TRec::CellEnd, l.RowIndex, size_t(l.CellIndex - 1));
        l.Cell = false;
    }
    FRows[l.RowIndex] = CurrentRowDef(depth);
    Hold(TRec::RowEnd, l.RowIndex);
    l.Row = false;
    MaybeFlush();
}

void TReader::Break(TRec Kind) {
    if (Top().Dest != TDest::Normal) return;
    FlushBytes();
    FlushSurrogate();
    if (Para().Open) CloseParagraph();
    if (FHeaderGroupDepth) return;  // a header holds paragraphs and tables only
    if (Kind == TRec::SectionBreak && FSection < INT32_MAX) ++FSection;
    if (!FNote) {
        // Between blocks: tables without an open row end here.
        int inside = 0;
        for (int d = 1; d <= kMaxTableDepth && FTableLevels[size_t(d - 1)].Cell; ++d) inside = d;
        CloseTablesAbove(inside);
    }
    Hold(Kind);
    MaybeFlush();
}

// A page header or footer is read where blocks may begin: between them, at
// the body's level. Anywhere else (inside a paragraph, a row, a note, a field,
// another header) its group is dropped, as a reader without headers would.
void TReader::PageHeaderWord(TState& S, TWordInfo Info) {
    if (S.Dest != TDest::Normal || !Idle() || FHeaderGroupDepth || !FFieldStack.empty() || FInPicture) {
        S.Dest = TDest::Skip;
        return;
    }
    FlushBytes();
    FlushSurrogate();
    CloseTablesAbove(0);  // a table whose last row has ended ends before it
    FHeader = THeader{THeaderKind(Info.Arg / 4), THeaderPages(Info.Arg % 4), FSection};
    FHeaderGroupDepth = FStack.size();
    S.Para = TParaState{};  // the body's paragraph (a cell's \intbl) is not the header's
    Hold(TRec::HeaderStart, uint32_t(FHeader.Section), size_t(FHeader.Kind), size_t(FHeader.Pages));
}

// The header's group has closed (or the document ended inside it): what it
// left open ends with it.
void TReader::EndHeader() {
    FlushBytes();
    FlushSurrogate();
    if (FBodyParagraph.Open) CloseParagraph();
    CloseTablesAbove(0);
    FHeaderGroupDepth = 0;
    Hold(TRec::HeaderEnd, uint32_t(FHeader.Section), size_t(FHeader.Kind), size_t(FHeader.Pages));
    MaybeFlush();
}

}  // namespace tarnock::rtf::detail
