// The generated style sheet: one class for each distinct CSS declaration
// (a run's span names one class per declaration), named in order of first
// use (s1, s2, ...) and written once. Class names are made here, never taken
// from the document; the writer puts its prefix in front of them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarnock::html5 {

class TStyleRegistry {
public:
    // The class for Declarations ("color:#c00000"), made on first use.
    const std::string& ClassOf(const std::string& Declarations);
    // A class whose rule applies to what Selector picks inside an element of
    // it (">li::marker"): ".s4>li::marker{...}". Selector starts with a
    // character no declaration starts with, so the two kinds never share a key.
    const std::string& ClassOf(std::string_view Selector, std::string_view Declarations);
    // ".t-s1{...}" lines (Prefix "t-") in order of first use.
    void WriteSheet(std::string& Out, std::string_view Prefix) const;
    bool Empty() const { return FOrder.empty(); }

    // The document has tables: the sheet gets the rules for them.
    bool HasTables = false;
    size_t Size() const { return FOrder.size(); }

private:
    struct TEntry {
        std::string Class;
        uint32_t Order;
        uint32_t SelectorLength = 0;  // the key's first bytes that are the selector
    };
    std::unordered_map<std::string, TEntry> FByDeclarations;
    std::vector<const std::string*> FOrder;  // keys of FByDeclarations, stable in an unordered_map
};

}  // namespace tarnock::html5
