#include "Safe.h"

#include "CodePages.h"

#include <algorithm>
#include <cstdint>

namespace tarnock::rtf {
namespace {

// Schemes a link may keep, in lower case.
constexpr std::string_view kAllowedSchemes[] = {"http", "https", "mailto", "ftp", "tel"};

// Names of character references are read up to this length: the longest one
// looked up ("newline") is far shorter.
constexpr size_t kMaxReference = 32;

// Named references that can spell the characters a scheme hides behind.
struct TNamed {
    std::string_view Name;
    char Char;
};
// clang-format off
constexpr TNamed kNamedReferences[] = {
    {"colon", ':'}, {"tab", '\t'}, {"newline", '\n'}, {"sol", '/'}, {"num", '#'},
    {"quest", '?'}, {"nbsp", ' '}, {"amp", '&'},      {"period", '.'},
};
// clang-format on

int HexValue(char C) {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    return -1;
}

char Lower(char C) { return C >= 'A' && C <= 'Z' ? char(C - 'A' + 'a') : C; }

// Decodes one character reference at S (which starts with '&'); returns the
// bytes it used, 0 when it is not one. The ';' is optional, as browsers read
// many references without it. Code points past ASCII become a placeholder
// byte: only the ASCII a scheme is made of matters here.
size_t DecodeReference(std::string_view S, char& Out) {
    if (S.size() > 1 && S[1] == '#') {
        size_t i = 2;
        const bool hex = i < S.size() && Lower(S[i]) == 'x';
        if (hex) ++i;
        const size_t digits = i;
        uint32_t value = 0;
        for (; i < S.size(); ++i) {  // any number of leading zeros, as browsers read them
            const int d = hex ? HexValue(S[i]) : (S[i] >= '0' && S[i] <= '9' ? S[i] - '0' : -1);
            if (d < 0) break;
            value = std::min<uint32_t>(value * (hex ? 16 : 10) + uint32_t(d), 0x110000);
        }
        if (i == digits) return 0;
        if (i < S.size() && S[i] == ';') ++i;
        Out = value < 0x80 ? char(value) : '\x80';
        return i;
    }
    std::string name;
    size_t i = 1;
    for (; i < S.size() && i < kMaxReference && ((Lower(S[i]) >= 'a' && Lower(S[i]) <= 'z')); ++i)
        name.push_back(Lower(S[i]));
    for (const auto& n : kNamedReferences)
        if (name == n.Name) {
            Out = n.Char;
            return i < S.size() && S[i] == ';' ? i + 1 : i;
        }
    return 0;
}

// Target as a browser's URL parser would look at its scheme, and then some:
// references and percent-escapes decoded, letters lowered, and every space and
// control character removed (a browser removes tabs and newlines anywhere and
// other controls and spaces at the ends; removing them everywhere also refuses
// "java script:", which no browser runs but no document needs).
std::string SchemeView(std::string_view Target) {
    std::string s;
    s.reserve(Target.size());
    for (size_t i = 0; i < Target.size(); ++i) {
        char c = Target[i];
        if (c == '&') {
            char decoded;
            if (const size_t used = DecodeReference(Target.substr(i), decoded)) {
                c = decoded;
                i += used - 1;
            }
        } else if (c == '%' && i + 2 < Target.size() && HexValue(Target[i + 1]) >= 0 && HexValue(Target[i + 2]) >= 0) {
            c = char(HexValue(Target[i + 1]) * 16 + HexValue(Target[i + 2]));
            i += 2;
        }
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) continue;
        s.push_back(Lower(c));
    }
    return s;
}

// Whether View starts with a scheme (letters, digits, "+", "-", "." before a
// ":" that comes before any "/", "?" or "#"), and which.
bool SchemeOf(std::string_view View, std::string_view& Scheme) {
    for (size_t i = 0; i < View.size(); ++i) {
        const char c = View[i];
        if (c == ':') {
            Scheme = View.substr(0, i);
            return true;
        }
        if (c == '/' || c == '?' || c == '#') return false;
    }
    return false;
}

}  // namespace

std::optional<std::string> SafeUrl(std::string_view Target) {
    // Decoding can reveal a second layer ("%26%2358;" is "&#58;"): look twice.
    const std::string once = SchemeView(Target);
    const std::string twice = SchemeView(once);
    for (const std::string* view : {&once, &twice}) {
        std::string_view scheme;
        if (!SchemeOf(*view, scheme)) continue;
        bool allowed = false;
        for (auto s : kAllowedSchemes) allowed = allowed || scheme == s;
        if (!allowed) return std::nullopt;
    }
    // What is written is the text itself, without controls and with its
    // spaces encoded; attribute escaping comes later.
    std::string url;
    url.reserve(Target.size());
    for (char c : Target) {
        const auto u = static_cast<unsigned char>(c);
        if (u == ' ') {
            if (!url.empty()) url.append("%20");
        } else if (u > ' ' && u != 0x7F) {
            url.push_back(c);
        }
    }
    while (url.size() >= 3 && url.compare(url.size() - 3, 3, "%20") == 0) url.resize(url.size() - 3);
    if (url.empty()) return std::nullopt;
    return url;
}

std::string_view LinkedBookmark(const TField& F) {
    if (!F.AnchorFound) return {};
    switch (F.Kind) {
        case TFieldKind::Hyperlink: return F.Url.empty() ? std::string_view(F.Anchor) : std::string_view();
        case TFieldKind::Ref:
        case TFieldKind::PageRef:
        case TFieldKind::NoteRef: return F.Anchor;
        default: return {};
    }
}

std::string SafeId(std::string_view Name) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id;
    id.reserve(Name.size());
    for (char c : Name) {
        const auto u = static_cast<unsigned char>(c);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') {
            id.push_back(c);
        } else {
            id.push_back('-');
            id.push_back(kHex[u >> 4]);
            id.push_back(kHex[u & 15]);
        }
    }
    if (id.empty()) id = "-";
    return id;
}

std::string CssFontFamily(std::string_view Name) {
    // The reader gives a symbol font's text as the Unicode characters it
    // draws: in that font they would show as other glyphs, or none.
    if (codepage::SymbolFontCodePage(Name)) return {};
    std::string kept;
    for (char c : Name) {
        const auto u = static_cast<unsigned char>(c);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' ||
            c == '_' || c == '.' || u >= 0x80)
            kept.push_back(c);
    }
    size_t b = kept.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    const size_t e = kept.find_last_not_of(' ');
    kept = kept.substr(b, e - b + 1);
    return "\"" + kept + "\"";
}

}  // namespace tarnock::rtf
