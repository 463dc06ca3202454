// The list nesting rule; see Lists.h.
#include "Lists.h"

#include <algorithm>

namespace tarnock::rtf {

TListNesting::TCounters* TListNesting::Counters(int Id) const {
    if (FLast && FLastId == Id) return FLast;
    auto it = FCounters.find(Id);
    if (it == FCounters.end()) return nullptr;
    FLastId = Id;
    FLast = &it->second;  // nodes stay put until the map is cleared
    return FLast;
}

int TListNesting::NumberOf(const TParaFormat& F, int Level) const {
    if (F.ListNumber > 0) return F.ListNumber;
    // A count made for another kind is passed over: after roman items up to 4, a decimal item of
    // the same list and level gets ListStart, not 5.
    if (const TCounters* c = Counters(F.ListId))
        if (c->Next[size_t(Level)] > 0 && c->Kind[size_t(Level)] == F.List) return c->Next[size_t(Level)];
    return F.ListStart;
}

TListStep TListNesting::Plan(const TParaFormat& F) const {
    TListStep step;
    if (F.List == TListKind::None) {
        step.Close = FOpen.size();
        return step;
    }
    step.Item = true;
    const int level = std::clamp(F.ListLevel, 0, kMaxListLevel);
    // Bounded before the loop compares it and before Apply stores Number + 1, which thus still
    // fits an int.
    step.Number = std::clamp(NumberOf(F, level), 0, kMaxListNumber);
    size_t kept = FOpen.size();
    // Lists deeper than the item end; so does the one at its level when it is
    // another list or another kind, or its numbers would not follow.
    while (kept > 0) {
        const TOpenList& l = FOpen[kept - 1];
        // An open list whose current number is 3 is continued by item 4, while item 1 or 5 closes
        // it and starts another at the same level.
        if (l.Level > level ||
            (l.Level == level && (l.Id != F.ListId || l.Kind != F.List || step.Number != l.Number() + 1)))
            --kept;
        else
            break;
    }
    step.Close = FOpen.size() - kept;
    // A list kept at the item's own level is the one continued. With levels 0 and 2 open, an item
    // at level 1 closes the deeper list and opens its own inside level 0.
    step.Open = kept == 0 || FOpen[kept - 1].Level < level;
    return step;
}

void TListNesting::Apply(const TListStep& Step, const TParaFormat& F) {
    FOpen.resize(FOpen.size() - std::min(Step.Close, FOpen.size()));
    if (!Step.Item) return;
    const int level = std::clamp(F.ListLevel, 0, kMaxListLevel);
    // Items starts at 0 because the next line counts this item, after which Number() equals Start.
    if (Step.Open) FOpen.push_back({F.ListId, level, F.List, Step.Number, 0});
    if (!FOpen.empty()) ++FOpen.back().Items;
    TCounters* found = Counters(F.ListId);
    if (!found) {
        // Clearing frees the node that FLast may point to, hence both cache fields are set again
        // below.
        if (FCounters.size() >= kMaxCountedLists) FCounters.clear();
        found = &FCounters[F.ListId];
        FLastId = F.ListId;
        FLast = found;
    }
    TCounters& c = *found;
    c.Next[size_t(level)] = Step.Number + 1;
    c.Kind[size_t(level)] = F.List;
    for (size_t l = size_t(level) + 1; l < c.Next.size(); ++l) c.Next[l] = 0;
}

namespace {

// Takes the largest value that fits, over and over; the subtractive pairs stand in the table, so
// 1994 becomes m, cm, xc, iv.
std::string RomanNumber(int N, bool Upper) {
    static constexpr struct {
        int Value;
        const char* Digits;
    } kDigits[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
                   {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
    std::string out;
    for (const auto& d : kDigits)
        for (; N >= d.Value; N -= d.Value) out += d.Digits;
    if (Upper)
        for (char& c : out) c = char(c - 'a' + 'A');
    return out;
}

// a..z, aa..az, ...: a number written in letters as spreadsheets name columns.
std::string LetterNumber(int N, bool Upper) {
    std::string out;
    while (N > 0) {
        // Letters have no zero, so one is taken off before each division: 28 gives 27, the letter
        // b and a rest of 1, then 0 and the letter a, making "ab".
        --N;
        out.insert(out.begin(), char((Upper ? 'A' : 'a') + N % 26));
        N /= 26;
    }
    return out;
}

}  // namespace

std::string ItemNumber(TListKind Kind, int N) {
    if (N < 1) return std::to_string(N);
    switch (Kind) {
        case TListKind::LowerAlpha: return LetterNumber(N, false);
        case TListKind::UpperAlpha: return LetterNumber(N, true);
        case TListKind::LowerRoman: return N <= kMaxRomanNumber ? RomanNumber(N, false) : std::to_string(N);
        case TListKind::UpperRoman: return N <= kMaxRomanNumber ? RomanNumber(N, true) : std::to_string(N);
        default: return std::to_string(N);
    }
}

std::string ItemMarker(TListKind Kind, TListPunct Punct, int N) {
    if (Kind == TListKind::None || Kind == TListKind::NoMarker) return {};
    if (Kind == TListKind::Bullet) return "\u2022";
    // The text before and after the number, by TListPunct.
    static constexpr const char* kBefore[] = {"", "", "(", ""};
    static constexpr const char* kAfter[] = {".", ")", ")", ""};
    // Punct indexes both tables, so they must keep the order of TListPunct's values; at index 2,
    // item 4 in LowerRoman reads "(iv)".
    return kBefore[int(Punct)] + ItemNumber(Kind, N) + kAfter[int(Punct)];
}

}  // namespace tarnock::rtf
