#include "Baseline.h"

namespace tarnock::bench {

namespace {

bool IsWordChar(unsigned char C) {
    return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '-';
}

int HexValue(unsigned char C) {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    return 0;
}

// Inlined, so that the measured loop is the switch and the appends alone.
inline __attribute__((always_inline)) void AppendEscaped(unsigned char C, std::string& HTML) {
    switch (C) {
        case '&': HTML += "&amp;"; break;
        case '<': HTML += "&lt;"; break;
        case '>': HTML += "&gt;"; break;
        default: HTML.push_back(char(C)); break;
    }
}

}  // namespace

void BaselineScan(std::string_view RTF, std::string& HTML) {
    HTML.clear();
    HTML.reserve(RTF.size());
    const size_t n = RTF.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(RTF[i++]);
        switch (c) {
            case '\\': {
                if (i >= n) break;
                const unsigned char d = static_cast<unsigned char>(RTF[i]);
                if (IsWordChar(d)) {
                    // A control word with its parameter, and the space that ends it.
                    while (i < n && IsWordChar(static_cast<unsigned char>(RTF[i]))) ++i;
                    if (i < n && RTF[i] == ' ') ++i;
                } else if (d == '\'') {
                    // \'hh: the character with that code.
                    const unsigned char h1 = i + 1 < n ? static_cast<unsigned char>(RTF[i + 1]) : '0';
                    const unsigned char h2 = i + 2 < n ? static_cast<unsigned char>(RTF[i + 2]) : '0';
                    AppendEscaped(static_cast<unsigned char>(HexValue(h1) * 16 + HexValue(h2)), HTML);
                    i += 3;
                } else {
                    // \\, \{, \} and the other control symbols stand for themselves.
                    AppendEscaped(d, HTML);
                    ++i;
                }
                break;
            }
            case '{':
            case '}':
            case '\r':
            case '\n': break;
            default: AppendEscaped(c, HTML); break;
        }
    }
}

}  // namespace tarnock::bench
