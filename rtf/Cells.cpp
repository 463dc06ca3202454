// Merged table cells; see Cells.h.
#include "Cells.h"

#include <algorithm>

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

TRowSpans::TPlace TRowSpans::Cell(const TCellDef& Def) {
    TPlace place;
    auto open = std::find_if(FGrowing.begin(), FGrowing.end(), [&](const auto& S) { return S.first == Def.RightEdge; });
    if (Def.VerticalMerge == TMerge::Continue && open != FGrowing.end()) {
        ++FRows[open->second];
        place.MergedUp = true;
        place.Span = open->second;
        return place;
    }
    if (open != FGrowing.end()) FGrowing.erase(open);
    if (Def.VerticalMerge == TMerge::First) {
        FRows.push_back(1);
        FGrowing.emplace_back(Def.RightEdge, FRows.size() - 1);
        place.Starts = true;
        place.Span = FRows.size() - 1;
    }
    return place;
}

void TRowSpans::Truncate(size_t Count) {
    if (Count >= FRows.size()) return;
    FRows.resize(Count);
    std::erase_if(FGrowing, [&](const auto& S) { return S.second >= Count; });
}

}  // namespace tarnock::rtf
