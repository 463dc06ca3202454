// The HTML5 writer's tables: rows, cells, header rows, shading, and the grid
// the cells are laid out on (rtf/Cells.h). A cell's spans and the table's
// colgroup are known only once the rows that decide the grid are read: the
// rows wait in the page buffer, each cell's place in it noted, and go out
// with their spans when the table or a window of its rows ends.
#include "Writer.h"

#include <algorithm>
#include <string>

namespace tarnock::html5 {

namespace {

// A border that gives no width (\brdrw) is drawn as a thin line of one
// pixel; a double one at least three pixels wide, or its two lines would
// be one.
constexpr int kHairlineTwips = 15;
constexpr int kDoubleTwips = 45;

// Thousandths as a CSS percentage: 333 -> "33.3%".
std::string Percent(int Permille) {
    std::string s = std::to_string(Permille / 10);
    if (Permille % 10) {
        s.push_back('.');
        s.push_back(char('0' + Permille % 10));
    }
    s.push_back('%');
    return s;
}

// A border line as a CSS value: "0.5pt solid #c00000", "none".
std::string BorderValue(const rtf::TBorder& B) {
    static constexpr const char* kStyles[] = {"none",   "none",   "solid", "double", "dotted",
                                              "dashed", "groove", "ridge", "inset",  "outset"};
    if (B.Style == rtf::TBorderStyle::Unset || B.Style == rtf::TBorderStyle::None) return "none";
    int width = B.Width ? B.Width : kHairlineTwips;
    if (B.Style == rtf::TBorderStyle::Double) width = std::max(width, kDoubleTwips);
    std::string v = TwipsAsPoints(width) + " " + kStyles[int(B.Style)];
    if (B.HasColor) v += " " + HexColor(B.Color);
    return v;
}

}  // namespace

void THtml5Writer::TableStart(int Depth) {
    if (FInParagraph) EndParagraph();
    if (FHeaderMode != THeaderMode::None)
        CheckHeaderRoom();
    else if (!FHeaderPlaced)
        PlaceHeader();
    if (Flattened(Depth)) return;
    CloseLists(FContainers.back());
    if (FDest != &FOut.Buffer()) return;  // tables in notes are not reported; be safe all the same
    if (!FTables.empty()) {
        if (FNestedMarkup > kNestedMarkupPerInputByte * FRtf.size() + kNestedMarkupBase) {
            FFlatFrom = Depth > 1 ? Depth : 2;
            return;
        }
        FNestedMarkup += kNestedMarkupCharge;
    }
    FStyles.HasTables = true;
    TTable t;
    t.Start = FDest->size();
    t.Pending = t.Start;
    FTables.push_back(std::move(t));
    FDest->append("<table>\n");
}

void THtml5Writer::TableEnd(int Depth) {
    if (Flattened(Depth)) {
        if (Depth == FFlatFrom) FFlatFrom = 0;
        return;
    }
    if (Depth <= 0) FFlatFrom = 0;  // the document's end closes all
    if (FTables.empty() || FDest != &FOut.Buffer()) return;
    if (FInParagraph) EndParagraph();
    EndRow();
    TTable& t = FTables.back();
    if (t.HeadOpen) FDest->append("</thead>\n");
    FDest->append("</table>\n");
    Settle(t, false);
    FTables.pop_back();
    if (FCollecting && FTables.empty()) FDest->clear();
    MaybeFlush();
}

void THtml5Writer::RowStart(const rtf::TTableRow& Row) {
    if (FHeaderMode != THeaderMode::None) CheckHeaderRoom();
    if (FTables.empty() || FDest != &FOut.Buffer() || Flattened(Row.Depth)) return;
    EndRow();
    TTable& t = FTables.back();
    if (FTables.size() > 1) FNestedMarkup += kNestedMarkupCharge;
    // The leading header rows go in the table's head; a header row after
    // body rows is an ordinary row.
    t.FirstRow = !t.HasRows;
    t.RowBorders = rtf::HasBorders(Row);
    if (!t.HasRows) {
        t.Align = Row.Align;
        t.LeftEdge = Row.LeftEdge;
        if (Row.Header) {
            FDest->append("<thead>\n");
            t.HeadOpen = true;
        }
    } else if (t.HeadOpen && !Row.Header) {
        FDest->append("</thead>\n");
        t.HeadOpen = false;
    }
    t.HasRows = true;
    t.RowStarts.push_back(t.Cells.size());
    FDest->append("<tr>");
    t.RowOpen = true;
}

void THtml5Writer::RowEnd(const rtf::TTableRow& Row) {
    if (FTables.empty() || FDest != &FOut.Buffer() || Flattened(Row.Depth)) return;
    EndRow();
    TTable& t = FTables.back();
    if (t.RowStarts.size() >= kTableWindowRows || t.Cells.size() >= kTableWindowCells) Settle(t, true);
}

void THtml5Writer::CellStart(const rtf::TTableRow& Row, int Index) {
    if (FTables.empty() || FDest != &FOut.Buffer() || Flattened(Row.Depth)) return;
    if (FInParagraph) EndParagraph();
    EndCell();
    TTable& t = FTables.back();
    TBuffer& d = *FDest;
    if (FTables.size() > 1) FNestedMarkup += kNestedMarkupCharge;
    if (!t.RowOpen) {
        t.HasRows = true;
        t.RowStarts.push_back(t.Cells.size());
        d.append("<tr>");
        t.RowOpen = true;
    }
    t.CellStart = d.size();
    t.CellParagraphs = 0;
    t.CellClose = t.HeadOpen ? "</th>" : "</td>";
    d.append(t.HeadOpen ? "<th" : "<td");
    t.Cells.push_back(rtf::GridCell(Row, Index));
    t.Marks.push_back({t.CellStart, d.size(), 0});
    if (FOptions.Styles != TStyles::None) LookAttribute(d, CellLook(Row, Index, t));
    d.push_back('>');
    t.CellContent = d.size();
    t.CellOpen = true;
    FContainers.emplace_back();
}

std::string THtml5Writer::CellLook(const rtf::TTableRow& Row, int Index, const TTable& T) {
    std::string css;
    const rtf::TCellDef* def = Index >= 0 && size_t(Index) < Row.Cells.size() ? &Row.Cells[size_t(Index)] : nullptr;
    if (def && def->HasShading) AppendDeclaration(css, "background-color", HexColor(def->Shading));
    if (Lean()) return css;
    const rtf::TCellBox box = rtf::CellBox(Row, Index, T.FirstRow);
    // Borders: a row that says nothing of them keeps the style sheet's thin
    // grid; in one that does, a side neither the cell nor the row gives has
    // no line.
    if (T.RowBorders) {
        // The value most sides share as "border", then the sides that differ.
        std::string sides[4];
        for (size_t s = 0; s < 4; ++s) sides[s] = BorderValue(box.Borders[s]);
        size_t common = 0, most = 0;
        for (size_t s = 0; s < 4; ++s) {
            const size_t n = size_t(std::count(std::begin(sides), std::end(sides), sides[s]));
            if (n > most) {
                most = n;
                common = s;
            }
        }
        static constexpr const char* kNames[] = {"border-top", "border-left", "border-bottom", "border-right"};
        if (most > 1) AppendDeclaration(css, "border", sides[common]);
        for (size_t s = 0; s < 4; ++s)
            if (most < 2 || sides[s] != sides[common]) AppendDeclaration(css, kNames[s], sides[s]);
    }
    // Padding: a cell or row that gives some has none where it gives none,
    // as in the document; one that gives none keeps the style sheet's.
    if (std::any_of(box.Padding.begin(), box.Padding.end(), [](int P) { return P >= 0; })) {
        std::string v[4];
        for (size_t s = 0; s < 4; ++s) v[s] = box.Padding[s] > 0 ? TwipsAsPoints(box.Padding[s]) : "0";
        std::string value = v[0];  // top, then right, bottom, left as CSS wants them, shortened as it allows
        if (v[0] != v[2] || v[1] != v[3])
            value += " " + v[rtf::kRight] + " " + v[rtf::kBottom] + " " + v[rtf::kLeft];
        else if (v[0] != v[1])
            value += " " + v[rtf::kRight];
        AppendDeclaration(css, "padding", value);
    }
    if (box.VerticalAlign == rtf::TVerticalAlign::Center) AppendDeclaration(css, "vertical-align", "middle");
    if (box.VerticalAlign == rtf::TVerticalAlign::Bottom) AppendDeclaration(css, "vertical-align", "bottom");
    return css;
}

void THtml5Writer::CellEnd(const rtf::TTableRow& Row, int) {
    if (FTables.empty() || FDest != &FOut.Buffer() || Flattened(Row.Depth)) return;
    if (FInParagraph) EndParagraph();
    EndCell();
}

void THtml5Writer::EndCell() {
    TTable& t = FTables.back();
    if (!t.CellOpen) return;
    t.CellOpen = false;
    CloseLists(FContainers.back());
    if (FContainers.size() > 1) FContainers.pop_back();
    TBuffer& d = *FDest;
    t.Cells.back().Empty = d.size() == t.CellContent;
    // A cell of one plain paragraph holds its text without the <p>.
    if (t.CellParagraphs == 1 && t.FirstBare && t.FirstParagraph == t.CellContent && d.size() >= t.CellContent + 8 &&
        d.EndsWith("</p>\n")) {
        d.resize(d.size() - 5);
        d.erase(t.FirstParagraph, 3);
    }
    d.append(t.CellClose);
    t.Marks.back().End = d.size();
}

void THtml5Writer::EndRow() {
    EndCell();
    TTable& t = FTables.back();
    if (!t.RowOpen) return;
    t.RowOpen = false;
    FDest->append("</tr>\n");
}

void THtml5Writer::Settle(TTable& T, bool Window) {
    std::vector<TPatch> patches;
    if (!T.Settled) {
        T.Settled = true;
        T.Grid.Build(T.Cells);
        if (FOptions.Styles != TStyles::None) {
            // Where the table sits: the first row's alignment and indent.
            std::string css;
            if (T.Align == rtf::TAlign::Center) {
                AppendDeclaration(css, "margin-left", "auto");
                AppendDeclaration(css, "margin-right", "auto");
            } else if (T.Align == rtf::TAlign::Right) {
                AppendDeclaration(css, "margin-left", "auto");
                AppendDeclaration(css, "margin-right", "0");
            } else if (T.LeftEdge > 0) {
                AppendDeclaration(css, "margin-left", TwipsAsPoints(T.LeftEdge));
            }
            TPatch style{T.Start + 6, 0, {}};  // after "<table"
            StyleAttribute(style.Text, css);
            if (!style.Text.empty()) patches.push_back(std::move(style));
            // The columns' widths, in percent of the table's so that the page stays fluid.
            const std::vector<int> widths = T.Grid.Permille();
            if (!widths.empty()) {
                TPatch cols{T.Start + 8, 0, "<colgroup>"};  // after "<table>\n"
                for (int w : widths) {
                    std::string width;
                    AppendDeclaration(width, "width", Percent(w));
                    cols.Text.append("<col");
                    StyleAttribute(cols.Text, width);
                    cols.Text.push_back('>');
                }
                cols.Text.append("</colgroup>\n");
                patches.push_back(std::move(cols));
            }
        }
    }
    std::vector<rtf::TCellPlace> places;
    const size_t open = rtf::PlaceCells(T.Grid, T.Cells, T.RowStarts, places);
    // At a window's end, the rows from the first vertical merge still open on
    // wait for the next window (the rows below may add to it), unless they are
    // more than half the window: then the merge ends here, and every window
    // lays out at least half a window of rows.
    size_t keepRows = 0;
    if (Window && open < T.RowStarts.size() && T.RowStarts.size() - open <= kTableWindowRows / 2)
        keepRows = T.RowStarts.size() - open;
    const size_t done = keepRows ? T.RowStarts[open] : T.Cells.size();  // cells laid out now
    for (size_t i = 0; i < done; ++i) {
        const rtf::TCellPlace& p = places[i];
        const TCellMark& m = T.Marks[i];
        if (m.End == 0) continue;  // still open (never so at a row's end; be safe)
        if (!p.Drawn) {
            patches.push_back({m.Start, m.End - m.Start, {}});
            continue;
        }
        if (p.Columns < 2 && p.Rows < 2) continue;
        TPatch spans{m.Tag, 0, {}};
        if (p.Columns > 1) spans.Text.append(" colspan=\"" + std::to_string(p.Columns) + "\"");
        if (p.Rows > 1) spans.Text.append(" rowspan=\"" + std::to_string(p.Rows) + "\"");
        patches.push_back(std::move(spans));
    }
    const size_t before = FDest->size();
    if (!patches.empty()) ApplyPatches(T.Pending, patches);
    const size_t grown = FDest->size() - before;  // what the patches added (wraps when they took away)
    T.Cells.erase(T.Cells.begin(), T.Cells.begin() + ptrdiff_t(done));
    T.Marks.erase(T.Marks.begin(), T.Marks.begin() + ptrdiff_t(done));
    T.RowStarts.erase(T.RowStarts.begin(), T.RowStarts.end() - ptrdiff_t(keepRows));
    for (size_t& r : T.RowStarts) r -= done;
    for (TCellMark& m : T.Marks) {
        m.Start += grown;
        m.Tag += grown;
        if (m.End) m.End += grown;
    }
    // What is laid out of the outermost table is final: it may go.
    const size_t final = T.Marks.empty() ? FDest->size() : T.Marks.front().Start;
    T.Pending = final;
    if (FTables.size() == 1 && &T == &FTables.back() && FDest == &FOut.Buffer()) {
        size_t gone = 0;
        if (FCollecting) {
            FDest->erase(0, final);
            gone = final;
        } else if ((FHeadWritten || FHeadLast) && FHeaderMode == THeaderMode::None) {
            gone = FOut.FlushPartIfFull(final);
        }
        if (gone) Shifted(size_t(0) - gone);
    }
}

void THtml5Writer::Shifted(size_t By) {
    FParaStart += By;
    if (FHeaderMode == THeaderMode::Kept) FHeaderStart += By;  // the head went in front of it
    for (TTable& t : FTables) {
        for (size_t* at : {&t.Start, &t.Pending, &t.CellStart, &t.CellContent, &t.FirstParagraph}) *at += By;
        for (TCellMark& m : t.Marks) {
            m.Start += By;
            m.Tag += By;
            if (m.End) m.End += By;
        }
    }
}

void THtml5Writer::ApplyPatches(size_t From, const std::vector<TPatch>& Patches) {
    TBuffer& d = *FDest;
    if (From > d.size()) return;
    const std::string tail(std::string_view(d).substr(From));
    const size_t end = From + tail.size();
    d.resize(From);
    size_t at = From;  // offset in the old output of what is not yet copied back
    for (const TPatch& p : Patches) {
        if (p.At < at || p.At + p.Skip > end) continue;
        d.append(std::string_view(tail).substr(at - From, p.At - at));
        d.append(p.Text);
        at = p.At + p.Skip;
    }
    d.append(std::string_view(tail).substr(at - From));
}

}  // namespace tarnock::html5
