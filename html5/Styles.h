// The generated style sheet: one class for each distinct list of CSS
// declarations, named in order of first use (s1, s2, ...) and written once.
// Class names are made here, never taken from the document.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarnock::html5 {

class TStyleRegistry {
public:
    // The class for Declarations ("color:#c00000;font-size:14pt"), made on
    // first use.
    const std::string& ClassOf(const std::string& Declarations);
    // A class whose rule applies to what Selector picks inside an element of
    // it (">li::marker"): ".s4>li::marker{...}". Selector starts with a
    // character no declaration starts with, so the two kinds never share a key.
    const std::string& ClassOf(std::string_view Selector, std::string_view Declarations);
    // ".s1{...}" lines in order of first use.
    void WriteSheet(std::string& Out) const;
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
