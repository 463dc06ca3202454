// Structural checks of HTML5 output, shared by the tests and the fuzz target:
// every element opened is closed, in order, and nothing is left open. The
// converter escapes ">" in attribute values, so a tag ends at the first ">".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarnock::test {

// "" when every element of Html is closed in order; else what went wrong and
// where.
inline std::string UnclosedElements(std::string_view Html) {
    static constexpr std::string_view kVoid[] = {"area",  "base", "br",   "col",    "embed", "hr", "img",
                                                 "input", "link", "meta", "source", "track", "wbr"};
    std::vector<std::string> open;
    size_t i = 0;
    auto where = [&](size_t At) { return " at byte " + std::to_string(At); };
    while ((i = Html.find('<', i)) != std::string_view::npos) {
        const size_t at = i;
        if (Html.compare(i, 4, "<!--") == 0) {
            const size_t end = Html.find("-->", i + 4);
            if (end == std::string_view::npos) return "unterminated comment" + where(at);
            i = end + 3;
            continue;
        }
        const size_t end = Html.find('>', i);
        if (end == std::string_view::npos) return "unterminated tag" + where(at);
        std::string_view tag = Html.substr(i + 1, end - i - 1);
        i = end + 1;
        if (!tag.empty() && tag[0] == '!') continue;  // <!DOCTYPE html>
        const bool closing = !tag.empty() && tag[0] == '/';
        if (closing) tag.remove_prefix(1);
        const std::string name(tag.substr(0, tag.find_first_of(" \t\n/")));
        if (name.empty()) return "empty tag name" + where(at);
        if (closing) {
            if (open.empty() || open.back() != name)
                return "</" + name + "> closes " + (open.empty() ? std::string("nothing") : "<" + open.back() + ">") +
                       where(at);
            open.pop_back();
            continue;
        }
        bool isVoid = false;
        for (auto v : kVoid) isVoid = isVoid || name == v;
        if (isVoid) continue;
        if (name == "style" || name == "script" || name == "title") {
            // Raw text: up to the matching end tag.
            const size_t close = Html.find("</" + name + ">", i);
            if (close == std::string_view::npos) return "<" + name + "> never closed" + where(at);
            i = close + name.size() + 3;
            continue;
        }
        open.push_back(name);
    }
    if (!open.empty()) return "<" + open.back() + "> never closed";
    return {};
}

}  // namespace tarnock::test
