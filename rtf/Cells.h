// Table layout, worked out once for every writer that draws tables.
//
// A table's rows may each have cells of their own widths: Word and most
// writers merge cells across columns by giving rows different right edges
// (\cellx), not only with \clmgf/\clmrg. A TTableGrid takes the distinct
// right edges of all the rows as its column lines (edges a few twips apart
// are one line), and PlaceCells says for each cell the grid columns it
// covers, the rows it spans and whether it is drawn at all:
// - a first cell (\clmgf) takes in the cells merged into it (\clmrg);
// - a cell that begins a vertical merge (\clvmgf) spans down the rows whose
//   cell at its first grid column continues the merge (\clvmrg); any other
//   cell over its columns ends it; a continuing cell that no span above
//   starts is an ordinary cell;
// - a merged cell that holds something is drawn as an ordinary cell, so
//   that nothing of its content is lost.
#pragma once

#include "RtfReader.h"

#include <cstddef>
#include <span>
#include <vector>

namespace tarnock::rtf {

// Right edges at most this many twips apart are one grid line: writers round
// positions differently from row to row (half a point, a quarter).
constexpr int kSameEdgeTwips = 10;

// The columns cell Index of Row spans by \clmgf/\clmrg alone: 1, or more for
// a first cell followed by cells merged into it.
int ColumnSpan(const TTableRow& Row, int Index);

// Whether cell Index of Row is merged into the cell to its left (\clmrg),
// which draws it.
bool MergedLeft(const TTableRow& Row, int Index);

// How a cell is drawn, from its own definition and its row's: each side's
// border is the cell's own where it gives one, else the row's (its outer
// line for the row's first cell's left and last cell's right side and the
// first row's top, else its line between cells or rows, else its outer
// line); padding likewise, \trgaph standing for the row's left and right.
struct TCellBox {
    std::array<TBorder, 4> Borders{};            // by TSide; Unset where neither says
    std::array<int, 4> Padding{-1, -1, -1, -1};  // twips by TSide; -1 where neither says
    TVerticalAlign VerticalAlign = TVerticalAlign::Top;
    bool operator==(const TCellBox&) const = default;
};

// The box of cell Index of Row (past the row's definitions: the row's
// alone); FirstRow: the row is its table's first.
TCellBox CellBox(const TTableRow& Row, int Index, bool FirstRow);

// Whether Row says anything of borders, for its cells or as its own.
bool HasBorders(const TTableRow& Row);

// One cell as the layout sees it.
struct TGridCell {
    static constexpr int kNoEdge = -0x7FFFFFFF;
    int Left = 0;         // twips; the row's left edge for its first cell
    int Right = kNoEdge;  // \cellx; kNoEdge for a cell past the row's definitions
    TMerge Horizontal = TMerge::None;
    TMerge Vertical = TMerge::None;
    bool Empty = true;  // holds nothing
};

// Cell Index of Row (Index may be past its definitions, or -1 for a cell the
// writer makes up).
TGridCell GridCell(const TTableRow& Row, int Index);

// A table's column lines.
class TTableGrid {
public:
    // The lines from the right edges of Cells.
    void Build(std::span<const TGridCell> Cells);
    size_t Columns() const { return FLines.size(); }
    // The grid columns that end at or before Edge (an edge near a line counts
    // as on it, so that a grid built from some rows places the others too).
    int ColumnsUpTo(int Edge) const;
    // Each column's width in thousandths of the table's; empty when the grid
    // has no width.
    std::vector<int> Permille() const;

private:
    std::vector<int> FLines;  // ascending, more than kSameEdgeTwips apart
    int FLeft = 0;            // the leftmost row's left edge
};

// Where a cell goes.
struct TCellPlace {
    int Column = 0;     // its first grid column
    int Columns = 1;    // the grid columns it covers
    int Rows = 1;       // the rows it spans
    bool Drawn = true;  // false: merged into another cell, which draws it
};

// Places Cells (row after row; RowStarts holds the index of each row's
// first cell, ascending) on Grid. Out gets one place per cell. Returns the
// last row before which the rows may be cut with no vertical merge across
// the cut and none open below it (rows to come may add to an open one):
// RowStarts.size() when no merge is open.
size_t PlaceCells(const TTableGrid& Grid, std::span<const TGridCell> Cells, std::span<const size_t> RowStarts,
                  std::vector<TCellPlace>& Out);

}  // namespace tarnock::rtf
