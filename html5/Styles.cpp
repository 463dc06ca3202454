/*
 * Keeps one class for each distinct key text in a hash map, and writes the rules from a separate
 * list of pointers to those keys, because the map has no order of first use.
 */
#include "Styles.h"

namespace tarnock::html5 {

const std::string& TStyleRegistry::ClassOf(const std::string& Declarations) {
    auto [it, added] = FByDeclarations.try_emplace(Declarations);
    if (added) {
        // Both numbers are taken before the push below: the first key gets Order 0 and class s1.
        it->second.Order = uint32_t(FOrder.size());
        it->second.Class = "s" + std::to_string(FOrder.size() + 1);
        FOrder.push_back(&it->first);
    }
    return it->second.Class;
}

const std::string& TStyleRegistry::ClassOf(std::string_view Selector, std::string_view Declarations) {
    std::string key;
    key.reserve(Selector.size() + Declarations.size());
    key.append(Selector).append(Declarations);
    const std::string& name = ClassOf(key);
    // The plain overload leaves this 0, so it is set once the entry exists.
    FByDeclarations.at(key).SelectorLength = uint32_t(Selector.size());
    return name;
}

void TStyleRegistry::WriteSheet(std::string& Out, std::string_view Prefix) const {
    for (const std::string* key : FOrder) {
        const TEntry& e = FByDeclarations.at(*key);
        Out.push_back('.');
        Out.append(Prefix);
        Out.append(e.Class);
        // With SelectorLength 11, ">li::marker" goes before the brace and the rest inside; with 0,
        // the whole key goes inside.
        Out.append(*key, 0, e.SelectorLength);
        Out.push_back('{');
        Out.append(*key, e.SelectorLength);
        Out.append("}\n");
    }
}

}  // namespace tarnock::html5
