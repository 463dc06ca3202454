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
    step.Number = std::clamp(NumberOf(F, level), 0, kMaxListNumber);
    size_t kept = FOpen.size();
    // Lists deeper than the item end; so does the one at its level when it is
    // another list or another kind, or its numbers would not follow.
    while (kept > 0) {
        const TOpenList& l = FOpen[kept - 1];
        if (l.Level > level ||
            (l.Level == level && (l.Id != F.ListId || l.Kind != F.List || step.Number != l.Number() + 1)))
            --kept;
        else
            break;
    }
    step.Close = FOpen.size() - kept;
    step.Open = kept == 0 || FOpen[kept - 1].Level < level;
    return step;
}

void TListNesting::Apply(const TListStep& Step, const TParaFormat& F) {
    FOpen.resize(FOpen.size() - std::min(Step.Close, FOpen.size()));
    if (!Step.Item) return;
    const int level = std::clamp(F.ListLevel, 0, kMaxListLevel);
    if (Step.Open) FOpen.push_back({F.ListId, level, F.List, Step.Number, 0});
    if (!FOpen.empty()) ++FOpen.back().Items;
    TCounters* found = Counters(F.ListId);
    if (!found) {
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

}  // namespace tarnock::rtf
