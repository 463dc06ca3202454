// Which lists a document's paragraphs open and close, decided once for every
// writer: the HTML5 page nests <ul>/<ol> by it, the Qt document builder makes
// its QTextLists by it, and the rich-edit writer numbers its items by it, so
// one document lists the same way everywhere.
//
// The writer hands each paragraph's format over in document order (Item);
// the nesting answers with a step:
//   - a paragraph that is no list item (List None) ends every open list;
//   - a list item ends the lists nested deeper than its level, and the list
//     at its level when that one is of another list (ListId) or another
//     marker kind (List); it ends every open list when the list around it
//     is of another ListId (a list never nests in another list's item);
//   - it then continues the list at its level, or opens a new one nested in
//     the innermost list kept, numbered from the item's ListStart.
// Levels need not be consecutive: an item at level 2 with nothing open opens
// one list. The writer applies the step's ends (innermost first) to its own
// output before it calls Apply, while the ending lists are still in Open().
#pragma once

#include "RtfReader.h"

#include <cstddef>
#include <string>
#include <vector>

namespace tarnock::rtf {

// A list open around the current paragraph.
struct TOpenList {
    int Id = 0;     // TParaFormat::ListId of its items
    int Level = 0;  // 0..kMaxListLevel
    TListKind Kind = TListKind::None;
    int Start = 1;  // the number of its first item
    int Items = 0;  // items so far
    // The number of its current item: Start, Start + 1, ...
    int Number() const { return Start + Items - 1; }
};

// What one paragraph does to the open lists.
struct TListStep {
    size_t Close = 0;   // how many lists end, innermost first
    bool Open = false;  // a new list begins (after those ends), nested in the innermost one left
    bool Item = false;  // the paragraph is a list item (of the new list, or of the innermost one left)
};

class TListNesting {
public:
    // The step Format makes; changes nothing.
    TListStep Plan(const TParaFormat& Format) const;
    // Carries Step out: the lists end, the new one begins, the item is counted.
    void Apply(const TListStep& Step, const TParaFormat& Format);
    // Plan and Apply in one, for writers that need not see the ending lists.
    TListStep Item(const TParaFormat& Format) {
        const TListStep step = Plan(Format);
        Apply(step, Format);
        return step;
    }
    // Ends every open list (a table, a cell, a note begins or ends).
    void Clear() { FOpen.clear(); }

    // Outermost first.
    const std::vector<TOpenList>& Open() const { return FOpen; }
    bool Empty() const { return FOpen.empty(); }

private:
    std::vector<TOpenList> FOpen;
};

// Roman numbers are written up to this; larger ones in digits, as browsers
// draw them, so that a marker stays short whatever \levelstartat says.
constexpr int kMaxRomanNumber = 3999;

// The number of item N of a list of Kind as a reader sees it: "12", "iv",
// "C", "ab" (in digits for a kind that shows no number, and for numbers
// below 1, which have no letters).
std::string ItemNumber(TListKind Kind, int N);

// The whole marker of that item, set off by Punct: "1.", "a)", "(iv)", "3",
// "\u2022" for a bullet; empty for NoMarker and None.
std::string ItemMarker(TListKind Kind, TListPunct Punct, int N);

}  // namespace tarnock::rtf
