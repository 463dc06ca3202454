// Checked CSS of a message (Css.h).
#include "Css.h"

#include "Safe.h"

#include <algorithm>

namespace tarnock::mail {
namespace {

// A value longer than this is no colour, length or list of fonts.
constexpr size_t kMaxValueLength = 256;
// The longest property name kept ("border-bottom-color"), with room to spare.
constexpr size_t kMaxNameLength = 32;
// A style attribute is read up to this many declarations.
constexpr size_t kMaxDeclarations = 64;

// The properties a message keeps, sorted for the look-up.
constexpr std::string_view kProperties[] = {
    "background-color",
    "border",
    "border-bottom",
    "border-bottom-color",
    "border-bottom-style",
    "border-bottom-width",
    "border-collapse",
    "border-color",
    "border-left",
    "border-left-color",
    "border-left-style",
    "border-left-width",
    "border-right",
    "border-right-color",
    "border-right-style",
    "border-right-width",
    "border-spacing",
    "border-style",
    "border-top",
    "border-top-color",
    "border-top-style",
    "border-top-width",
    "border-width",
    "color",
    "font-family",
    "font-size",
    "font-style",
    "font-variant",
    "font-weight",
    "height",
    "letter-spacing",
    "line-height",
    "list-style-type",
    "margin",
    "margin-bottom",
    "margin-left",
    "margin-right",
    "margin-top",
    "max-width",
    "min-width",
    "padding",
    "padding-bottom",
    "padding-left",
    "padding-right",
    "padding-top",
    "text-align",
    "text-decoration",
    "text-indent",
    "text-transform",
    "vertical-align",
    "white-space",
    "width",
    "word-spacing",
};

bool Known(std::string_view Name) { return std::binary_search(std::begin(kProperties), std::end(kProperties), Name); }

std::string_view Trim(std::string_view S) {
    while (!S.empty() &&
           (S.front() == ' ' || S.front() == '\t' || S.front() == '\n' || S.front() == '\r' || S.front() == '\f'))
        S.remove_prefix(1);
    while (!S.empty() &&
           (S.back() == ' ' || S.back() == '\t' || S.back() == '\n' || S.back() == '\r' || S.back() == '\f'))
        S.remove_suffix(1);
    return S;
}

char ToLower(char C) { return C >= 'A' && C <= 'Z' ? char(C - 'A' + 'a') : C; }

bool EqualsNoCase(std::string_view S, std::string_view Lower) {
    if (S.size() != Lower.size()) return false;
    for (size_t i = 0; i < S.size(); ++i)
        if (ToLower(S[i]) != Lower[i]) return false;
    return true;
}

// A value of words, numbers, lengths, percentages and colours: letters,
// digits, spaces, "#", ".", ",", "%", "-", and parentheses only for the
// colour functions. No quotes, backslashes, "url(", "expression(", "@" or
// anything that could end the declaration.
bool PlainValue(std::string_view Value) {
    if (Value.empty() || Value.size() > kMaxValueLength) return false;
    int depth = 0;
    for (size_t i = 0; i < Value.size(); ++i) {
        const char c = ToLower(Value[i]);
        const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '#' || c == '.' ||
                        c == ',' || c == '%' || c == '-';
        if (ok) continue;
        if (c == '(') {
            // Only rgb(), rgba(), hsl() and hsla(), never nested.
            size_t start = i;
            while (start > 0 && ToLower(Value[start - 1]) >= 'a' && ToLower(Value[start - 1]) <= 'z') --start;
            const std::string_view fn = Value.substr(start, i - start);
            if (depth > 0 || !(EqualsNoCase(fn, "rgb") || EqualsNoCase(fn, "rgba") || EqualsNoCase(fn, "hsl") ||
                               EqualsNoCase(fn, "hsla")))
                return false;
            ++depth;
            continue;
        }
        if (c == ')' && depth > 0) {
            --depth;
            continue;
        }
        return false;
    }
    return depth == 0;
}

// A font-family list: each family a CSS string made safe by rtf::CssFontFamily.
std::string FontFamilies(std::string_view Value) {
    std::string out;
    size_t start = 0;
    while (start <= Value.size()) {
        size_t comma = Value.find(',', start);
        if (comma == std::string_view::npos) comma = Value.size();
        std::string_view name = Trim(Value.substr(start, comma - start));
        if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') && name.back() == name.front())
            name = name.substr(1, name.size() - 2);
        const std::string family = rtf::CssFontFamily(name);
        if (!family.empty()) {
            if (!out.empty()) out.push_back(',');
            out += family;
        }
        start = comma + 1;
    }
    return out;
}

}  // namespace

bool AppendCheckedDeclaration(std::string_view Name, std::string_view Value, std::string& Out) {
    // The name in lower case, in place: no property known is longer.
    Name = Trim(Name);
    char lowered[kMaxNameLength];
    if (Name.size() > kMaxNameLength) return false;
    for (size_t i = 0; i < Name.size(); ++i) lowered[i] = ToLower(Name[i]);
    const std::string_view name(lowered, Name.size());
    if (!Known(name)) return false;
    std::string_view value = Trim(Value);
    // "!important" says nothing once the page's own rules are gone.
    const size_t bang = value.find('!');
    if (bang != std::string_view::npos && EqualsNoCase(Trim(value.substr(bang + 1)), "important"))
        value = Trim(value.substr(0, bang));
    if (value.size() > kMaxValueLength) return false;
    const size_t mark = Out.size();
    if (!Out.empty()) Out.push_back(';');
    Out += name;
    Out.push_back(':');
    if (name == "font-family") {
        const std::string families = FontFamilies(value);
        if (families.empty()) {
            Out.resize(mark);
            return false;
        }
        Out += families;
    } else if (PlainValue(value)) {
        for (char c : value) Out.push_back(ToLower(c));
    } else {
        Out.resize(mark);
        return false;
    }
    return true;
}

void AppendCheckedStyle(std::string_view Style, std::string& Out) {
    size_t count = 0;
    size_t start = 0;
    while (start < Style.size() && count < kMaxDeclarations) {
        size_t end = Style.find(';', start);
        if (end == std::string_view::npos) end = Style.size();
        const std::string_view decl = Style.substr(start, end - start);
        const size_t colon = decl.find(':');
        if (colon != std::string_view::npos) {
            AppendCheckedDeclaration(decl.substr(0, colon), decl.substr(colon + 1), Out);
            ++count;
        }
        start = end + 1;
    }
}

}  // namespace tarnock::mail
