// The layer the writers share: list nesting and numbering, merged cells, and
// the flattening of tables and notes for paragraph-only writers.
#include "Cells.h"
#include "Flatten.h"
#include "Lists.h"
#include "RtfWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tarnock;

namespace {

// ---- lists ---------------------------------------------------------------------

// A paragraph of a list case: its kind ('-' no list item, 'b' bullet, 'd'
// decimal, 'a' lower alpha), list id, level, start and the number its marker
// text shows (0: none).
struct TItem {
    char Kind;
    int Id = 1, Level = 0, Start = 1, Number = 0;
};

rtf::TParaFormat Para(const TItem& I) {
    rtf::TParaFormat p;
    if (I.Kind == '-') return p;
    p.List = I.Kind == 'b'   ? rtf::TListKind::Bullet
             : I.Kind == 'a' ? rtf::TListKind::LowerAlpha
                             : rtf::TListKind::Decimal;
    p.ListId = I.Id;
    p.ListLevel = I.Level;
    p.ListStart = I.Start;
    p.ListNumber = I.Number;
    return p;
}

// Each paragraph's step, as "-N" for N lists ended, "+" for a list begun,
// and the item's number ("." for no list item), joined by spaces.
std::string Steps(const std::vector<TItem>& Items) {
    rtf::TListNesting nesting;
    std::string out;
    for (const TItem& item : Items) {
        const rtf::TListStep step = nesting.Item(Para(item));
        if (!out.empty()) out += ' ';
        if (step.Close) out += "-" + std::to_string(step.Close);
        if (step.Open) out += "+";
        out += step.Item ? std::to_string(nesting.Open().back().Number()) : ".";
    }
    return out;
}

TEST(ListNesting, OpensEndsAndNumbersListsByLevelIdAndKind) {
    struct TCase {
        const char* Name;
        std::vector<TItem> Items;
        const char* Steps;
    };
    const TCase cases[] = {
        {"one list", {{'d'}, {'d'}, {'d'}}, "+1 2 3"},
        {"a nested list, then the outer one goes on", {{'d'}, {'d', 1, 1}, {'d', 1, 1}, {'d'}}, "+1 +1 2 -12"},
        {"a list starting at 5", {{'d', 1, 0, 5}, {'d', 1, 0, 5}}, "+5 6"},
        {"another id at the same level", {{'d', 1}, {'d', 2}}, "+1 -1+1"},
        {"another kind at the same level", {{'d'}, {'a'}, {'b'}}, "+1 -1+1 -1+1"},
        {"a deeper list of another id nests in the item", {{'d', 1}, {'d', 2, 1}, {'d', 1}}, "+1 +1 -12"},
        {"deeper lists end at a shallower item", {{'b'}, {'b', 1, 1}, {'b', 1, 2}, {'b'}}, "+1 +1 +1 -22"},
        {"a skipped level opens one list", {{'d', 1, 2}, {'d', 1, 0}}, "+1 -1+1"},
        {"a paragraph that is no item ends them all; the numbers go on",
         {{'d'}, {'d', 1, 1}, {'-'}, {'d'}},
         "+1 +1 -2. +2"},
        {"numbers go on across another list", {{'d', 1}, {'d', 1}, {'d', 2}, {'d', 1}}, "+1 2 -1+1 -1+3"},
        {"a shallower item restarts the deeper level",
         {{'d'}, {'d', 1, 1}, {'d', 1, 1}, {'d'}, {'d', 1, 1}},
         "+1 +1 2 -12 +1"},
        {"another kind at a level restarts its numbers", {{'d'}, {'d'}, {'b'}, {'d'}}, "+1 2 -1+1 -1+1"},
        {"the marker's number wins; a jump starts a new list",
         {{'d', 1, 0, 1, 4}, {'d'}, {'d', 1, 0, 1, 9}, {'-'}, {'d'}},
         "+4 5 -1+9 -1. +10"},
        {"no items, no lists", {{'-'}, {'-'}}, ". ."},
    };
    for (const auto& c : cases) EXPECT_EQ(c.Steps, Steps(c.Items)) << c.Name;
}

// ---- merged cells --------------------------------------------------------------

rtf::TCellDef Cell(int RightEdge, rtf::TMerge Horizontal = rtf::TMerge::None,
                   rtf::TMerge Vertical = rtf::TMerge::None) {
    rtf::TCellDef c;
    c.RightEdge = RightEdge;
    c.HorizontalMerge = Horizontal;
    c.VerticalMerge = Vertical;
    return c;
}

TEST(Cells, ColumnSpansCountTheCellsMergedIntoAFirstCell) {
    using rtf::TMerge;
    rtf::TTableRow row;
    row.Cells = {Cell(1000, TMerge::First), Cell(2000, TMerge::Continue), Cell(3000, TMerge::Continue), Cell(4000),
                 Cell(5000, TMerge::Continue)};
    const int spans[] = {3, 1, 1, 1, 1};
    const bool merged[] = {false, true, true, false, true};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(spans[i], rtf::ColumnSpan(row, i)) << "cell " << i;
        EXPECT_EQ(merged[i], rtf::MergedLeft(row, i)) << "cell " << i;
    }
    // Cells past the definitions are plain cells.
    EXPECT_EQ(1, rtf::ColumnSpan(row, 7));
    EXPECT_FALSE(rtf::MergedLeft(row, 7));
    EXPECT_EQ(1, rtf::ColumnSpan(row, -1));
}

// Lays out rows of (left, right, horizontal, vertical, empty) cells; each
// place as "column+columns" with "xrows" when it spans rows, "-" when merged away.
std::vector<std::string> Layout(const std::vector<std::vector<rtf::TGridCell>>& Rows) {
    std::vector<rtf::TGridCell> cells;
    std::vector<size_t> starts;
    for (const auto& row : Rows) {
        starts.push_back(cells.size());
        cells.insert(cells.end(), row.begin(), row.end());
    }
    rtf::TTableGrid grid;
    grid.Build(cells);
    std::vector<rtf::TCellPlace> places;
    rtf::PlaceCells(grid, cells, starts, places);
    std::vector<std::string> out;
    for (const auto& p : places)
        out.push_back(!p.Drawn ? "-"
                               : std::to_string(p.Column) + "+" + std::to_string(p.Columns) +
                                     (p.Rows > 1 ? "x" + std::to_string(p.Rows) : ""));
    return out;
}

rtf::TGridCell G(int Left, int Right, rtf::TMerge H = rtf::TMerge::None, rtf::TMerge V = rtf::TMerge::None,
                 bool Empty = true) {
    rtf::TGridCell c;
    c.Left = Left;
    c.Right = Right;
    c.Horizontal = H;
    c.Vertical = V;
    c.Empty = Empty;
    return c;
}

TEST(Cells, TheGridComesFromEveryRowsEdgesAndPlacesMerges) {
    using rtf::TMerge;
    constexpr auto F = TMerge::First, C = TMerge::Continue, N = TMerge::None;
    struct TCase {
        const char* Name;
        std::vector<std::vector<rtf::TGridCell>> Rows;
        std::vector<std::string> Places;
    };
    const TCase cases[] = {
        {"uneven edges span the columns they cover; edges a few twips apart are one",
         {{G(0, 2000), G(2000, 4000), G(4000, 6000)}, {G(0, 4005), G(4005, 5998)}, {G(-50, 6000)}},
         {"0+1", "1+1", "2+1", "0+2", "2+1", "0+3"}},
        {"first and merged cells; a merged cell holding text is drawn",
         {{G(0, 1000, F), G(1000, 2000, C), G(2000, 3000, C, N, false)}},
         {"0+2", "-", "2+1"}},
        {"a vertical merge follows the grid columns, not the exact edge; an orphan continuation is a cell",
         {{G(0, 1000, N, F), G(1000, 2000, N, F)},
          {G(0, 1004, N, C), G(1004, 2000)},
          {G(0, 1000, N, C), G(1000, 2000, N, C)}},
         {"0+1x3", "1+1", "-", "1+1", "-", "1+1"}},
        {"a 2x2 block merged both ways",
         {{G(0, 1000, F, F), G(1000, 2000, C, F), G(2000, 3000)},
          {G(0, 1000, F, C), G(1000, 2000, C, C), G(2000, 3000)}},
         {"0+2x2", "-", "2+1", "-", "-", "2+1"}},
        {"a continuation holding text ends the merge; cells past the definitions take a column each",
         {{G(0, 1000, N, F)}, {G(0, 1000, N, C, false), rtf::TGridCell{}}, {G(0, 1000, N, C)}},
         {"0+1", "0+1", "1+1", "0+1"}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.Places, Layout(c.Rows)) << c.Name;
}

// Where a window of rows may be cut: before the first row of a merge still
// open, and no merge from above may run across the cut.
TEST(Cells, RowsAreCutWhereNoMergeCrossesOrIsOpen) {
    using rtf::TMerge;
    constexpr auto F = TMerge::First, C = TMerge::Continue, N = TMerge::None;
    const auto two = [&](TMerge A, TMerge B) {
        return std::vector<rtf::TGridCell>{G(0, 1000, N, A), G(1000, 2000, N, B)};
    };
    struct TCase {
        const char* Name;
        std::vector<std::vector<rtf::TGridCell>> Rows;
        size_t Cut;
    };
    const TCase cases[] = {
        {"no merge open: all rows", {two(F, N), two(C, N), two(N, N)}, 3},
        {"an open merge waits with its rows", {two(F, N), two(C, N), two(N, F), two(N, C)}, 2},
        {"a closed merge across the open one's first row moves the cut up",
         {two(F, N), two(C, F), two(C, C), two(N, C)},
         0},
    };
    for (const auto& c : cases) {
        std::vector<rtf::TGridCell> cells;
        std::vector<size_t> starts;
        for (const auto& row : c.Rows) {
            starts.push_back(cells.size());
            cells.insert(cells.end(), row.begin(), row.end());
        }
        rtf::TTableGrid grid;
        grid.Build(cells);
        std::vector<rtf::TCellPlace> places;
        EXPECT_EQ(c.Cut, rtf::PlaceCells(grid, cells, starts, places)) << c.Name;
    }
}

TEST(Cells, GridWidthsAndEdgesNearALine) {
    std::vector<rtf::TGridCell> cells = {G(0, 1000), G(1000, 4000), G(0, 4008)};
    rtf::TTableGrid grid;
    grid.Build(cells);
    EXPECT_EQ(2u, grid.Columns());
    EXPECT_EQ((std::vector<int>{250, 750}), grid.Permille());
    // An edge the grid was not built from lands on the nearest line within reach.
    EXPECT_EQ(1, grid.ColumnsUpTo(995));
    EXPECT_EQ(1, grid.ColumnsUpTo(1009));
    EXPECT_EQ(0, grid.ColumnsUpTo(900));
    EXPECT_EQ(2, grid.ColumnsUpTo(9000));
    // One column or no width: no widths.
    grid.Build(std::vector<rtf::TGridCell>{G(0, 1000)});
    EXPECT_TRUE(grid.Permille().empty());
}

// ---- flattening ----------------------------------------------------------------

// What a flat writer is handed, as text: runs as they are, "<tab>" for a
// cell's end, "|" for a paragraph's end, "<end>" for the text after the last
// mark.
struct TFlatLog : rtf::TFlattener {
    std::string Log;
    void FlatText(std::string_view Utf8, const rtf::TCharFormat&) override { Log += Utf8; }
    void CellTab() override { Log += "<tab>"; }
    void Paragraph(const rtf::TParaFormat&) override { Log += "|"; }
    void Unterminated(const rtf::TParaFormat&) override { Log += "<end>"; }
};

TEST(Flatten, TablesBecomeTabbedParagraphsAndNotesTheirNumbers) {
    struct TCase {
        const char* Name;
        const char* Rtf;
        const char* Flat;
    };
    const TCase cases[] = {
        {"a row is one paragraph",
         R"({\rtf1\ansi before\par\trowd\cellx1000\cellx2000\intbl a\cell b\cell\row\pard after\par})",
         "before|a<tab>b<tab>|after|"},
        {"a cell's paragraphs before its last one stay paragraphs",
         R"({\rtf1\ansi\trowd\cellx1000\cellx2000\intbl one\par two\cell three\cell\row})", "one|two<tab>three<tab>|"},
        {"a note leaves its number and nothing of its text",
         R"({\rtf1\ansi See{\super\chftn}{\footnote\pard\plain{\super\chftn} the note.\par} here.\par})",
         "See1 here.|"},
        {"a line break is U+2028", R"({\rtf1\ansi one\line two\par})", "one\xE2\x80\xA8two|"},
        {"text after the last mark", R"({\rtf1\ansi one\par tail})", "one|tail<end>"},
    };
    for (const auto& c : cases) {
        TFlatLog log;
        rtf::Read(c.Rtf, log);
        EXPECT_EQ(c.Flat, log.Log) << c.Name;
    }
}

// The rich-edit writer numbers an item within its list, so a nested list
// counts apart and the outer one goes on after it.
TEST(Flatten, TheRichEditWriterNumbersItemsWithinTheirList) {
    rtf::TWriter w;
    rtf::TCharFormat plain;
    plain.FontName = "Arial";
    const std::pair<const char*, int> items[] = {{"a", 0}, {"b", 1}, {"c", 1}, {"d", 0}};
    for (const auto& [text, level] : items) {
        rtf::TParaFormat p;
        p.List = rtf::TListKind::Decimal;
        p.ListLevel = level;
        w.Text(text, plain);
        w.ParagraphEnd(p);
    }
    w.DocumentEnd({});
    const std::string rtf = w.Result();
    std::vector<std::string> numbers;
    for (size_t at = rtf.find("{\\pntext\\f0 "); at != std::string::npos; at = rtf.find("{\\pntext\\f0 ", at + 1))
        numbers.push_back(rtf.substr(at + 12, rtf.find("\\tab", at) - at - 12));
    EXPECT_EQ((std::vector<std::string>{"1.", "1.", "2.", "2."}), numbers) << rtf;
}

}  // namespace
