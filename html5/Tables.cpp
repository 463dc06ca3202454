// The HTML5 writer's tables: rows, cells, header rows, shading and merged
// cells (their spans worked out by rtf/Cells.h; rowspans go in when the table
// ends).
#include "Writer.h"

#include <string>

namespace tarnock::html5 {

void THtml5Writer::TableStart(int) {
    if (FInParagraph) ParagraphEnd(FPara);
    CloseLists(FContainers.back());
    if (FDest != &FOut.Buffer()) return;  // tables in notes are not reported; be safe all the same
    FStyles.HasTables = true;
    TTable t;
    t.Start = FDest->size();
    FTables.push_back(std::move(t));
    FDest->append("<table>\n");
}

void THtml5Writer::TableEnd(int) {
    if (FTables.empty() || FDest != &FOut.Buffer()) return;
    if (FInParagraph) ParagraphEnd(FPara);
    EndRow();
    FDest->append("</table>\n");
    TTable t = std::move(FTables.back());
    FTables.pop_back();
    ApplyRowSpans(t);
    if (FCollecting && FTables.empty()) FDest->clear();
    MaybeFlush();
}

void THtml5Writer::RowStart(const rtf::TTableRow&) {
    if (FTables.empty() || FDest != &FOut.Buffer()) return;
    EndRow();
    FDest->append("<tr>");
    FTables.back().RowOpen = true;
}

void THtml5Writer::RowEnd(const rtf::TTableRow&) {
    if (FTables.empty() || FDest != &FOut.Buffer()) return;
    EndRow();
}

void THtml5Writer::CellStart(const rtf::TTableRow& Row, int Index) {
    if (FTables.empty() || FDest != &FOut.Buffer()) return;
    if (FInParagraph) ParagraphEnd(FPara);
    EndCell();
    TTable& t = FTables.back();
    TBuffer& d = *FDest;
    if (!t.RowOpen) {
        d.append("<tr>");
        t.RowOpen = true;
    }
    t.CellStart = d.size();
    t.CellParagraphs = 0;
    t.CellSkipped = false;
    const rtf::TCellDef* def = Index >= 0 && size_t(Index) < Row.Cells.size() ? &Row.Cells[size_t(Index)] : nullptr;
    t.CellClose = Row.Header ? "</th>" : "</td>";
    d.append(Row.Header ? "<th" : "<td");
    t.CellSpans = t.Merges.Count();
    if (def) {
        // A cell merged into the one above or to its left is drawn by that one.
        const rtf::TRowSpans::TPlace place = t.Merges.Cell(*def);
        if (place.MergedUp) t.CellSkipped = true;
        if (place.Starts) t.SpanAt.push_back(d.size());  // a first cell waits for the cells below it
        if (rtf::MergedLeft(Row, Index)) t.CellSkipped = true;
        const int span = rtf::ColumnSpan(Row, Index);
        if (span > 1) {
            d.append(" colspan=\"");
            d.append(std::to_string(span));
            d.push_back('"');
        }
        if (def->HasShading && FOptions.Styles != TStyles::None) {
            std::string css;
            AppendDeclaration(css, "background-color", HexColor(def->Shading));
            StyleAttribute(d, css);
        }
    }
    d.push_back('>');
    t.CellContent = d.size();
    t.CellOpen = true;
    FContainers.emplace_back();
}

void THtml5Writer::CellEnd(const rtf::TTableRow&, int) {
    if (FTables.empty() || FDest != &FOut.Buffer()) return;
    if (FInParagraph) ParagraphEnd(FPara);
    EndCell();
}

void THtml5Writer::EndCell() {
    TTable& t = FTables.back();
    if (!t.CellOpen) return;
    t.CellOpen = false;
    CloseLists(FContainers.back());
    if (FContainers.size() > 1) FContainers.pop_back();
    TBuffer& d = *FDest;
    // A cell merged into another writes nothing, unless it holds text.
    if (t.CellSkipped && d.size() == t.CellContent) {
        d.resize(t.CellStart);
        t.Merges.Truncate(t.CellSpans);
        t.SpanAt.resize(t.CellSpans);
        return;
    }
    // A cell of one plain paragraph holds its text without the <p>.
    if (t.CellParagraphs == 1 && t.FirstBare && t.FirstParagraph == t.CellContent && d.size() >= t.CellContent + 8 &&
        d.EndsWith("</p>\n")) {
        d.resize(d.size() - 5);
        d.erase(t.FirstParagraph, 3);
    }
    d.append(t.CellClose);
}

void THtml5Writer::EndRow() {
    EndCell();
    TTable& t = FTables.back();
    if (!t.RowOpen) return;
    t.RowOpen = false;
    FDest->append("</tr>\n");
}

void THtml5Writer::ApplyRowSpans(const TTable& T) {
    TBuffer& d = *FDest;
    bool any = false;
    for (size_t i = 0; i < T.SpanAt.size(); ++i) any = any || (T.Merges.Rows(i) > 1 && T.SpanAt[i] <= d.size());
    if (!any) return;
    const std::string tail(std::string_view(d).substr(T.Start));
    d.resize(T.Start);
    size_t from = T.Start;  // offset in the old output of what is not yet copied back
    for (size_t i = 0; i < T.SpanAt.size(); ++i) {
        const size_t at = T.SpanAt[i];
        const int rows = T.Merges.Rows(i);
        if (rows < 2 || at < from || at > T.Start + tail.size()) continue;
        d.append(std::string_view(tail).substr(from - T.Start, at - from));
        d.append(" rowspan=\"");
        d.append(std::to_string(rows));
        d.push_back('"');
        from = at;
    }
    d.append(std::string_view(tail).substr(from - T.Start));
}

}  // namespace tarnock::html5
