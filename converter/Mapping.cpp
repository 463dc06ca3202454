// Characters, strings and point sizes mapped to HTML.
#include "cTarnock.h"

namespace tarnock {

namespace {

// HTML 4 names of the Latin-1 characters 160..255. 168 is "uml".
// clang-format off
constexpr const char* kLatin1Entities[96] = {
    "&nbsp;",   "&iexcl;",  "&cent;",   "&pound;",  "&curren;", "&yen;",    "&brvbar;", "&sect;",
    "&uml;",    "&copy;",   "&ordf;",   "&laquo;",  "&not;",    "&shy;",    "&reg;",    "&macr;",
    "&deg;",    "&plusmn;", "&sup2;",   "&sup3;",   "&acute;",  "&micro;",  "&para;",   "&middot;",
    "&cedil;",  "&sup1;",   "&ordm;",   "&raquo;",  "&frac14;", "&frac12;", "&frac34;", "&iquest;",
    "&Agrave;", "&Aacute;", "&Acirc;",  "&Atilde;", "&Auml;",   "&Aring;",  "&AElig;",  "&Ccedil;",
    "&Egrave;", "&Eacute;", "&Ecirc;",  "&Euml;",   "&Igrave;", "&Iacute;", "&Icirc;",  "&Iuml;",
    "&ETH;",    "&Ntilde;", "&Ograve;", "&Oacute;", "&Ocirc;",  "&Otilde;", "&Ouml;",   "&times;",
    "&Oslash;", "&Ugrave;", "&Uacute;", "&Ucirc;",  "&Uuml;",   "&Yacute;", "&THORN;",  "&szlig;",
    "&agrave;", "&aacute;", "&acirc;",  "&atilde;", "&auml;",   "&aring;",  "&aelig;",  "&ccedil;",
    "&egrave;", "&eacute;", "&ecirc;",  "&euml;",   "&igrave;", "&iacute;", "&icirc;",  "&iuml;",
    "&eth;",    "&ntilde;", "&ograve;", "&oacute;", "&ocirc;",  "&otilde;", "&ouml;",   "&divide;",
    "&oslash;", "&ugrave;", "&uacute;", "&ucirc;",  "&uuml;",   "&yacute;", "&thorn;",  "&yuml;",
};
// clang-format on

constexpr int32_t kMiddleDot = 183;  // the bullet character of list-item text

}  // namespace

void TTarnock::CharToHTML(int32_t Code, bool InList, std::string& HTML) {
    // Inside a list the middle dot is the bullet of the item text, which the
    // list markup already shows.
    if (Code == kMiddleDot && InList) {
        HTML.clear();
    } else if (!Flag(toNoISOCodes) && Code >= 160 && Code <= 255) {
        HTML = kLatin1Entities[Code - 160];
    } else {
        HTML.assign(1, char(uint8_t(Code & 0xFF)));
    }
}

void TTarnock::TextToHTML(const std::string& Text, std::string& HTML) {
    std::string result, one;
    result.reserve(Text.size());
    for (unsigned char c : Text) {
        CharToHTML(c, false, one);
        result += one;
    }
    HTML = std::move(result);
}

int32_t TTarnock::MapFontSize(int32_t RTFFontSize) {
    // Upper bound in points of each HTML size 1..6; larger and negative sizes give 7.
    static constexpr int32_t kUpperBound[] = {8, 10, 12, 14, 18, 27};
    int32_t size = 7;
    if (RTFFontSize >= 0) {
        for (int i = 0; i < 6; ++i) {
            if (RTFFontSize <= kUpperBound[i]) {
                size = i + 1;
                break;
            }
        }
    }
    if (OnGetFontSize) OnGetFontSize(RTFFontSize, size);
    return size;
}

}  // namespace tarnock
