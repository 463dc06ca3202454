// Merged table cells, worked out once for every writer that draws tables.
//
// Horizontal merges are a row's own business: ColumnSpan counts the cells a
// first cell (\clmgf) takes in. Vertical merges run down the rows of one
// table: a TRowSpans per table follows them cell by cell. A cell whose
// definition begins a vertical merge (\clvmgf) opens a span at its right
// edge; a cell below it at the same right edge that continues the merge
// (\clvmrg) adds a row to that span and is drawn by it; any other cell at
// that edge ends the span. A continuing cell with no span open above it is
// drawn as a cell of its own.
#pragma once

#include "RtfReader.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace tarnock::rtf {

// The columns cell Index of Row spans: 1, or more for a first cell followed
// by cells merged into it (\clmrg).
int ColumnSpan(const TTableRow& Row, int Index);

// Whether cell Index of Row is merged into the cell to its left (\clmrg),
// which draws it.
bool MergedLeft(const TTableRow& Row, int Index);

class TRowSpans {
public:
    // Where a cell stands in the vertical merges.
    struct TPlace {
        bool MergedUp = false;  // drawn by the span above: it adds a row to it
        bool Starts = false;    // it begins span number Span
        size_t Span = 0;
    };

    // A cell with definition Def begins.
    TPlace Cell(const TCellDef& Def);
    // The rows span number Span takes so far (1 while nothing is merged into it).
    int Rows(size_t Span) const { return FRows[Span]; }
    // How many spans have begun.
    size_t Count() const { return FRows.size(); }
    // Forgets the spans numbered Count and up, as if their cells had not been
    // read (a writer that drops a cell after all).
    void Truncate(size_t Count);

private:
    std::vector<int> FRows;                        // by span number
    std::vector<std::pair<int, size_t>> FGrowing;  // (right edge, span number) still open
};

}  // namespace tarnock::rtf
