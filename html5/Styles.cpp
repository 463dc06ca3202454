#include "Styles.h"

namespace tarnock::html5 {

const std::string& TStyleRegistry::ClassOf(const std::string& Declarations) {
    auto [it, added] = FByDeclarations.try_emplace(Declarations);
    if (added) {
        it->second.Order = uint32_t(FOrder.size());
        it->second.Class = "s" + std::to_string(FOrder.size() + 1);
        FOrder.push_back(&it->first);
    }
    return it->second.Class;
}

void TStyleRegistry::WriteSheet(std::string& Out) const {
    for (const std::string* declarations : FOrder) {
        const TEntry& e = FByDeclarations.at(*declarations);
        Out.push_back('.');
        Out.append(e.Class);
        Out.push_back('{');
        Out.append(*declarations);
        Out.append("}\n");
    }
}

}  // namespace tarnock::html5
