// The header's font and colour tables, and the end of the header.
#include "cTarnock.h"

#include <cstdio>

namespace tarnock {

namespace {

constexpr const char* kFallbackFont = "Arial,Helvetica";

// A colour entry keeps its first 24 characters: three components of at most
// eight hex digits (real tables write two each). Repeated "green" words would
// otherwise grow it without end, and it is written again at every use.
constexpr size_t kMaxColorEntryLength = 24;

// Appends a component to the colour entry being built, within the limit.
void AppendComponent(std::string& Entry, const std::string& Component) {
    Entry += Component;
    if (Entry.size() > kMaxColorEntryLength) Entry.resize(kMaxColorEntryLength);
}

bool StartsWith(const std::string& S, std::string_view Prefix) { return S.compare(0, Prefix.size(), Prefix) == 0; }

bool IsDigit(char C) { return C >= '0' && C <= '9'; }

// One colour component as upper-case hex, at least two digits. A number that
// does not read gives "00"; a negative one its 32-bit two's complement.
std::string ColorComponent(std::string_view Rest) {
    int32_t value = 0;
    if (!TryStrToInt(Rest, value)) return "00";
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02X", unsigned(uint32_t(value)));
    return buf;
}

}  // namespace

void TTarnock::ProcessHeaderToken(const std::string& Token) {
    if (Token == "colortbl") {
        FontInfo->CollectFonts = false;
        FontInfo->InColorTable = true;
        NormalizeFontTable();
    } else if (Token == "pard") {
        NormalizeFontTable();
        HeaderDone = true;
    } else if (Flag(toHTMLTables) && Token == "trowd") {
        HeaderDone = true;
    } else if (Token.size() >= 2 && Token[0] == 'f' && IsDigit(Token[1])) {
        int32_t index = 0;
        FontInfo->FontIndex = TryStrToInt(std::string_view(Token).substr(1), index) ? index : 0;
    } else if (StartsWith(Token, "red")) {
        if (ColorTable.Count() > 0)
            ColorTable[ColorTable.Count() - 1] = ColorComponent(std::string_view(Token).substr(3));
    } else if (StartsWith(Token, "green")) {
        if (ColorTable.Count() > 0)
            AppendComponent(ColorTable[ColorTable.Count() - 1], ColorComponent(std::string_view(Token).substr(5)));
    } else if (StartsWith(Token, "blue")) {
        if (ColorTable.Count() > 0) {
            AppendComponent(ColorTable[ColorTable.Count() - 1], ColorComponent(std::string_view(Token).substr(4)));
            ColorTable.Add(std::string());
        }
    } else if (Token == "plain") {
        HeaderDone = true;
    }
}

void TTarnock::NormalizeFontTable() {
    const bool compatible = Flag(toMoreCompatible);
    for (int i = 0, n = FontTable.Count(); i < n; ++i) {
        std::string name = FontTable[i];
        const size_t semicolon = name.find(';');
        if (semicolon != std::string::npos) name.erase(semicolon);
        if (compatible) {
            if (name == "Arial")
                name = "Arial,Helvetica";
            else if (StartsWith(name, "Courier"))
                name = "Courier";
            else if (StartsWith(name, "Times"))
                name = "Times";
        }
        FontTable[i] = std::move(name);
    }
}

void TTarnock::GetFontName(int32_t Index, std::string& Name) {
    if (Index >= 0 && Index < FontTable.Count())
        Name = FontTable[Index];
    else
        Name = kFallbackFont;
    if (OnGetFontName) OnGetFontName(Name);
}

}  // namespace tarnock
