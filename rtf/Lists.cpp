// The list nesting rule; see Lists.h.
#include "Lists.h"

#include <algorithm>

namespace tarnock::rtf {

TListStep TListNesting::Plan(const TParaFormat& F) const {
    TListStep step;
    if (F.List == TListKind::None) {
        step.Close = FOpen.size();
        return step;
    }
    step.Item = true;
    const int level = std::max(0, F.ListLevel);
    size_t kept = FOpen.size();
    // Lists deeper than the item end; so does the one at its level when it is
    // another list or another kind.
    while (kept > 0) {
        const TOpenList& l = FOpen[kept - 1];
        if (l.Level > level || (l.Level == level && (l.Id != F.ListId || l.Kind != F.List)))
            --kept;
        else
            break;
    }
    // A list of another id around the item ends with everything it holds.
    if (kept > 0 && FOpen[kept - 1].Level < level && FOpen[kept - 1].Id != F.ListId) kept = 0;
    step.Close = FOpen.size() - kept;
    step.Open = kept == 0 || FOpen[kept - 1].Level < level;
    return step;
}

void TListNesting::Apply(const TListStep& Step, const TParaFormat& F) {
    FOpen.resize(FOpen.size() - std::min(Step.Close, FOpen.size()));
    if (Step.Open) FOpen.push_back({F.ListId, std::max(0, F.ListLevel), F.List, F.ListStart, 0});
    if (Step.Item && !FOpen.empty()) ++FOpen.back().Items;
}

namespace {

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
    return kBefore[int(Punct)] + ItemNumber(Kind, N) + kAfter[int(Punct)];
}

}  // namespace tarnock::rtf
