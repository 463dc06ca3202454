// Whether HTML is safe to show, as the HTML5 converter's output is: no
// script or other active elements, no event attributes, and link and
// picture addresses only of the kinds rtf::SafeUrl lets through (plus
// pictures as data: URLs of image types). For HTML that came from another
// renderer (Markdown through cmark-gfm), whose attributes the converter did
// not write itself. Shared by the tests and the fuzz target.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace tarnock::test {

namespace safety {

inline std::string Lower(std::string_view S) {
    std::string s(S);
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// An attribute value as a browser reads it: the few references a renderer
// writes decoded, spaces and control characters left out.
inline std::string Decoded(std::string_view Value) {
    std::string s;
    for (size_t i = 0; i < Value.size(); ++i) {
        if (Value[i] == '&') {
            const size_t end = Value.find(';', i);
            const std::string_view ref = Value.substr(i, end == std::string_view::npos ? 1 : end - i + 1);
            if (ref == "&amp;")
                s.push_back('&');
            else if (ref == "&quot;")
                s.push_back('"');
            else if (ref == "&lt;")
                s.push_back('<');
            else if (ref == "&gt;")
                s.push_back('>');
            else if (ref == "&#39;")
                s.push_back('\'');
            else {
                s.push_back('&');  // any other reference: kept, and judged as written
                continue;
            }
            i += ref.size() - 1;
            continue;
        }
        if (static_cast<unsigned char>(Value[i]) > 0x20) s.push_back(Value[i]);
    }
    return s;
}

inline bool SafeAddress(std::string_view Value, bool Picture) {
    const std::string v = Lower(Decoded(Value));
    const size_t colon = v.find(':');
    if (colon == std::string::npos || v.find_first_of("/?#") < colon) return true;  // relative
    const std::string scheme = v.substr(0, colon);
    for (const char* ok : {"http", "https", "mailto", "ftp", "tel"})
        if (scheme == ok) return true;
    if (Picture)
        for (const char* type : {"data:image/png;", "data:image/jpeg;", "data:image/gif;", "data:image/svg+xml;"})
            if (v.rfind(type, 0) == 0) return true;
    return false;
}

}  // namespace safety

// "" when Html is safe; else what is not, and where.
inline std::string UnsafeMarkup(std::string_view Html) {
    static constexpr std::string_view kActive[] = {"script", "iframe", "object", "embed", "frame", "base",
                                                   "form",   "meta",   "link",   "style", "svg",   "math"};
    for (size_t i = 0; (i = Html.find('<', i)) != std::string_view::npos; ++i) {
        if (Html.compare(i, 4, "<!--") == 0) {
            const size_t end = Html.find("-->", i);
            if (end == std::string_view::npos) return "unterminated comment at byte " + std::to_string(i);
            i = end;
            continue;
        }
        size_t end = i + 1;
        char quote = 0;
        for (; end < Html.size(); ++end) {
            const char c = Html[end];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            }
        }
        const std::string tag = std::string(Html.substr(i + 1, end - i - 1));
        const std::string where = " at byte " + std::to_string(i) + ": <" + tag.substr(0, 80) + ">";
        size_t at = tag[0] == '/' ? 1 : 0;
        const size_t nameEnd = tag.find_first_of(" \t\n/", at);
        const std::string name = safety::Lower(tag.substr(at, nameEnd - at));
        for (auto active : kActive)
            if (name == active) return "active element" + where;
        // Attributes: name, optional "=" and value.
        at = nameEnd == std::string::npos ? tag.size() : nameEnd;
        while (at < tag.size()) {
            while (at < tag.size() && (std::isspace(static_cast<unsigned char>(tag[at])) || tag[at] == '/')) ++at;
            size_t e = at;
            while (e < tag.size() && !std::isspace(static_cast<unsigned char>(tag[e])) && tag[e] != '=' &&
                   tag[e] != '/')
                ++e;
            const std::string attribute = safety::Lower(tag.substr(at, e - at));
            std::string value;
            at = e;
            if (at < tag.size() && tag[at] == '=') {
                ++at;
                if (at < tag.size() && (tag[at] == '"' || tag[at] == '\'')) {
                    const size_t close = tag.find(tag[at], at + 1);
                    value = tag.substr(at + 1, close - at - 1);
                    at = close == std::string::npos ? tag.size() : close + 1;
                } else {
                    const size_t close = std::min(tag.find_first_of(" \t\n", at), tag.size());
                    value = tag.substr(at, close - at);
                    at = close;
                }
            }
            if (attribute.rfind("on", 0) == 0 && attribute.size() > 2) return "event attribute" + where;
            if (attribute == "style" && safety::Lower(value).find("url(") != std::string::npos)
                return "a remote load in a style" + where;
            if ((attribute == "href" || attribute == "src" || attribute == "action" || attribute == "formaction" ||
                 attribute == "srcset" || attribute == "poster" || attribute == "xlink:href") &&
                !safety::SafeAddress(value, attribute == "src" && name == "img"))
                return "unsafe address" + where;
        }
        i = end;
    }
    return {};
}

}  // namespace tarnock::test
