// Table layout; see Cells.h.
#include "Cells.h"

#include <algorithm>
#include <cstdint>

namespace tarnock::rtf {

int ColumnSpan(const TTableRow& Row, int Index) {
    if (Index < 0 || size_t(Index) >= Row.Cells.size() || Row.Cells[size_t(Index)].HorizontalMerge != TMerge::First)
        return 1;
    int span = 1;
    for (size_t k = size_t(Index) + 1; k < Row.Cells.size() && Row.Cells[k].HorizontalMerge == TMerge::Continue; ++k)
        ++span;
    return span;
}

bool MergedLeft(const TTableRow& Row, int Index) {
    return Index >= 0 && size_t(Index) < Row.Cells.size() &&
           Row.Cells[size_t(Index)].HorizontalMerge == TMerge::Continue;
}

TCellBox CellBox(const TTableRow& Row, int Index, bool FirstRow) {
    TCellBox box;
    const bool defined = Index >= 0 && size_t(Index) < Row.Cells.size();
    const size_t last = Row.Cells.empty() ? 0 : Row.Cells.size() - 1;
    auto given = [](const TBorder& B) { return B.Style != TBorderStyle::Unset; };
    // The row's line for each side of this cell: outer or between.
    constexpr size_t kBetweenRows = 4, kBetweenCells = 5;
    const TBorder& betweenRows = given(Row.Borders[kBetweenRows]) ? Row.Borders[kBetweenRows] : Row.Borders[kBottom];
    const TBorder* row[4] = {
        FirstRow ? &Row.Borders[kTop] : &Row.Borders[kBetweenRows],
        Index <= 0 ? &Row.Borders[kLeft] : &Row.Borders[kBetweenCells],
        &betweenRows,
        Index < 0 || size_t(Index) >= last ? &Row.Borders[kRight] : &Row.Borders[kBetweenCells],
    };
    for (size_t s = 0; s < 4; ++s) {
        const TBorder* own = defined ? &Row.Cells[size_t(Index)].Borders[s] : nullptr;
        box.Borders[s] = own && given(*own) ? *own : *row[s];
        int pad = defined ? Row.Cells[size_t(Index)].Padding[s] : -1;
        if (pad < 0) pad = Row.Padding[s];
        if (pad < 0 && (s == kLeft || s == kRight)) pad = Row.Gap;
        box.Padding[s] = pad;
    }
    if (defined) box.VerticalAlign = Row.Cells[size_t(Index)].VerticalAlign;
    return box;
}

bool HasBorders(const TTableRow& Row) {
    auto given = [](const TBorder& B) { return B.Style != TBorderStyle::Unset; };
    if (std::any_of(Row.Borders.begin(), Row.Borders.end(), given)) return true;
    for (const TCellDef& c : Row.Cells)
        if (std::any_of(c.Borders.begin(), c.Borders.end(), given)) return true;
    return false;
}

TGridCell GridCell(const TTableRow& Row, int Index) {
    TGridCell c;
    if (Index < 0 || size_t(Index) >= Row.Cells.size()) return c;
    const TCellDef& def = Row.Cells[size_t(Index)];
    c.Left = Index == 0 ? Row.LeftEdge : Row.Cells[size_t(Index) - 1].RightEdge;
    c.Right = def.RightEdge;
    c.Horizontal = def.HorizontalMerge;
    c.Vertical = def.VerticalMerge;
    return c;
}

void TTableGrid::Build(std::span<const TGridCell> Cells) {
    std::vector<int> edges;
    edges.reserve(Cells.size());
    bool any = false;
    for (const TGridCell& c : Cells) {
        if (c.Right == TGridCell::kNoEdge) continue;
        edges.push_back(c.Right);
        FLeft = any ? std::min(FLeft, c.Left) : c.Left;
        any = true;
    }
    std::sort(edges.begin(), edges.end());
    FLines.clear();
    // A line is the least edge of its cluster; the cluster takes the edges up
    // to kSameEdgeTwips past it (anchored there, so that a chain of close
    // edges does not grow into one wide line).
    for (int e : edges)
        if (FLines.empty() || int64_t(e) - FLines.back() > kSameEdgeTwips) FLines.push_back(e);
    if (any && !FLines.empty()) FLeft = std::min(FLeft, FLines.front());
}

int TTableGrid::ColumnsUpTo(int Edge) const {
    size_t n = size_t(std::upper_bound(FLines.begin(), FLines.end(), Edge) - FLines.begin());
    // An edge just short of a line (one the grid was not built from) is on it.
    if (n < FLines.size() && int64_t(FLines[n]) - Edge <= kSameEdgeTwips &&
        (n == 0 || int64_t(Edge) - FLines[n - 1] > kSameEdgeTwips))
        ++n;
    return int(n);
}

std::vector<int> TTableGrid::Permille() const {
    std::vector<int> out;
    if (FLines.size() < 2) return out;
    const int64_t total = int64_t(FLines.back()) - FLeft;
    if (total <= 0) return out;
    int64_t from = FLeft;
    for (int line : FLines) {
        out.push_back(int(((int64_t(line) - from) * 1000 + total / 2) / total));
        from = line;
    }
    return out;
}

size_t PlaceCells(const TTableGrid& Grid, std::span<const TGridCell> Cells, std::span<const size_t> RowStarts,
                  std::vector<TCellPlace>& Out) {
    Out.assign(Cells.size(), TCellPlace{});
    // Vertical merges begun above and not yet ended: their columns and first cell.
    struct TOpen {
        int From, To;
        size_t Cell, Span;
    };
    std::vector<TOpen> open;
    std::vector<std::pair<size_t, size_t>> reach;  // by span: its first and last rows
    const auto endOver = [&](int From, int To, size_t Except) {
        std::erase_if(open, [&](const TOpen& S) { return S.Cell != Except && S.From < To && S.To > From; });
    };
    for (size_t r = 0; r < RowStarts.size(); ++r) {
        const size_t begin = RowStarts[r], end = r + 1 < RowStarts.size() ? RowStarts[r + 1] : Cells.size();
        int column = 0;              // the first column the row has not covered yet
        size_t head = Cells.size();  // the first cell (\clmgf) cells to its right merge into
        for (size_t i = begin; i < end && i < Cells.size(); ++i) {
            const TGridCell& c = Cells[i];
            TCellPlace& p = Out[i];
            const int right =
                c.Right == TGridCell::kNoEdge ? column + 1 : std::max(column + 1, Grid.ColumnsUpTo(c.Right));
            p.Column = column;
            p.Columns = right - column;
            column = right;
            if (c.Horizontal == TMerge::Continue && c.Empty && head < Cells.size()) {
                p.Drawn = false;
                TCellPlace& h = Out[head];
                const int from = h.Column + h.Columns;
                h.Columns = right - h.Column;
                if (h.Drawn) {
                    endOver(from, right, head);
                    for (TOpen& s : open)
                        if (s.Cell == head) s.To = right;
                }
                continue;
            }
            head = c.Horizontal == TMerge::First ? i : Cells.size();
            if (c.Vertical == TMerge::Continue && c.Empty) {
                auto above = std::find_if(open.begin(), open.end(), [&](const TOpen& S) { return S.From == p.Column; });
                if (above != open.end()) {
                    ++Out[above->Cell].Rows;
                    reach[above->Span].second = r;
                    p.Drawn = false;
                    continue;
                }
            }
            endOver(p.Column, right, Cells.size());
            if (c.Vertical == TMerge::First) {
                open.push_back({p.Column, right, i, reach.size()});
                reach.emplace_back(r, r);
            }
        }
    }
    // The last row a cut before row k may not fall in: the furthest any span
    // begun above row k reaches (plus one, 0 for none).
    size_t cut = RowStarts.size();
    for (const TOpen& s : open) cut = std::min(cut, reach[s.Span].first);
    std::vector<size_t> reached(RowStarts.size() + 1, 0);
    for (const auto& [first, last] : reach)
        if (first + 1 < reached.size()) reached[first + 1] = std::max(reached[first + 1], last + 1);
    for (size_t k = 1; k < reached.size(); ++k) reached[k] = std::max(reached[k], reached[k - 1]);
    while (cut > 0 && reached[cut] > cut) --cut;
    return cut;
}

}  // namespace tarnock::rtf
