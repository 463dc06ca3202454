// The safety check of the SVG the picture converter writes, shared by the
// tests and the fuzz target: only the elements it draws with (svg, path,
// text, image), no event attribute, no reference but a PNG data: URL, no
// style sheet, entity or processing instruction. The converter escapes "<"
// and ">" in text, so a tag ends at the first ">".
#pragma once

#include <string>
#include <string_view>

namespace tarnock::test {

// "" when Svg is safe; else what is wrong and where.
inline std::string UnsafeSvg(std::string_view Svg) {
    static constexpr std::string_view kElements[] = {"svg", "path", "text", "image"};
    static constexpr std::string_view kNamespace = "http://www.w3.org/2000/svg";
    static constexpr std::string_view kPng = "data:image/png;base64,";
    if (Svg.substr(0, 4) != "<svg") return "does not start with <svg";
    size_t i = 0;
    while ((i = Svg.find('<', i)) != std::string_view::npos) {
        const size_t at = i;
        const size_t end = Svg.find('>', i);
        if (end == std::string_view::npos) return "unterminated tag at byte " + std::to_string(at);
        std::string_view tag = Svg.substr(i + 1, end - i - 1);
        i = end + 1;
        if (!tag.empty() && tag[0] == '/') continue;
        const size_t nameEnd = tag.find_first_of(" /");
        const std::string_view name = tag.substr(0, nameEnd);
        bool known = false;
        for (std::string_view e : kElements) known = known || name == e;
        if (!known) return "element <" + std::string(name) + "> at byte " + std::to_string(at);
        // Attributes: name="value", values without quotes inside.
        size_t a = nameEnd == std::string_view::npos ? tag.size() : nameEnd;
        while (a < tag.size()) {
            while (a < tag.size() && (tag[a] == ' ' || tag[a] == '/')) ++a;
            if (a >= tag.size()) break;
            const size_t eq = tag.find("=\"", a);
            if (eq == std::string_view::npos) return "attribute without value at byte " + std::to_string(at);
            const std::string_view attr = tag.substr(a, eq - a);
            const size_t close = tag.find('"', eq + 2);
            if (close == std::string_view::npos) return "unterminated value at byte " + std::to_string(at);
            const std::string_view value = tag.substr(eq + 2, close - eq - 2);
            a = close + 1;
            if (attr.size() >= 2 && (attr[0] == 'o' || attr[0] == 'O') && (attr[1] == 'n' || attr[1] == 'N'))
                return "event attribute " + std::string(attr) + " at byte " + std::to_string(at);
            if (attr == "style" || (attr.find(':') != std::string_view::npos && attr != "xlink:href"))
                return "attribute " + std::string(attr) + " at byte " + std::to_string(at);
            if (attr == "href" || attr == "xlink:href") {
                if (name != "image" || value.substr(0, kPng.size()) != kPng)
                    return "reference " + std::string(value.substr(0, 40)) + " at byte " + std::to_string(at);
            } else if (attr == "xmlns") {
                if (value != kNamespace) return "namespace " + std::string(value) + " at byte " + std::to_string(at);
            } else if (value.find("url(") != std::string_view::npos || value.find(':') != std::string_view::npos) {
                return "value " + std::string(value) + " at byte " + std::to_string(at);
            }
        }
    }
    return {};
}

}  // namespace tarnock::test
