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

}  // namespace tarnock::rtf
