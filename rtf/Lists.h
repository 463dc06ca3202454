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
//     marker kind (List), or when the item's number does not follow that
//     list's last one; a deeper item of another list nests in the open item
//     (LibreOffice and others chain a list override for each level);
//   - it then continues the list at its level, or opens a new one nested in
//     the innermost list kept, starting at the item's number.
// An item's number is the one its marker text shows (ListNumber), else the
// next of its list and level: each list's numbers go on across whatever
// comes between its items (paragraphs, tables, other lists), as a word
// processor numbers them, and an item restarts the numbers of the levels
// below its own. A level's numbers also restart when its marker kind
// changes (an old document's \pn lists all share one ListId).
// Levels need not be consecutive: an item at level 2 with nothing open opens
// one list. The writer applies the step's ends (innermost first) to its own
// output before it calls Apply, while the ending lists are still in Open().
#pragma once

#include "RtfReader.h"

#include <array>
#include <cstddef>
#include <string>
#include <unordered_map>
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
    int Number = 0;     // the item's number (numbered kinds; counted for the others too)
};

// Lists whose numbers are remembered: past this many distinct ListIds the
// memory starts afresh, so that a hostile document's many \ls values keep it
// bounded (a real document has a few dozen lists).
constexpr size_t kMaxCountedLists = 4096;
// Item numbers are kept within this, so that counting on from a document's
// absurd start number never overflows.
constexpr int kMaxListNumber = 1 << 30;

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
    // Ends every open list (a table, a cell, a note begins or ends); the
    // lists' numbers go on when their items come back.
    void Clear() { FOpen.clear(); }

    // Outermost first.
    const std::vector<TOpenList>& Open() const { return FOpen; }
    bool Empty() const { return FOpen.empty(); }

private:
    // The number the next item of each level of a list gets (0: its start),
    // and the kind it was counted for.
    struct TCounters {
        std::array<int, kMaxListLevel + 1> Next{};
        std::array<TListKind, kMaxListLevel + 1> Kind{};
    };
    int NumberOf(const TParaFormat& Format, int Level) const;
    // The counters of list Id, null before its first item. Items come in
    // runs of one list: the last one found is kept at hand.
    TCounters* Counters(int Id) const;

    std::vector<TOpenList> FOpen;
    mutable std::unordered_map<int, TCounters> FCounters;
    mutable int FLastId = 0;
    mutable TCounters* FLast = nullptr;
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
