// Body control words (ProcessToken and its tag helpers) and the inline style
// state: font-size tags (TFontInfo::SetSize) and CSS spans (FlushStyle).
#include "cTarnock.h"

#include <array>
#include <string_view>
#include <vector>

namespace tarnock {

namespace {

bool IsDigit(char C) { return C >= '0' && C <= '9'; }

// The control words with a fixed spelling. Words with a number (fs, f, cf) and
// hex escapes are recognised by their first characters instead.
// clang-format off
enum class TWord {
    None, Par, Pard, Ul, UlOff, B, B0, I, I0, Strike, Strike0, Qr, Qc, PnLvlBlt, PnText,
    Page, Plain, Sub, Super, NoSuperSub, Tab, RdblQuote, RQuote, LdblQuote, LQuote, Tilde,
};
// clang-format on

struct TWordEntry {
    std::string_view Text;
    TWord Word;
};

// clang-format off
constexpr TWordEntry kWords[] = {
    {"par", TWord::Par},         {"pard", TWord::Pard},         {"ul", TWord::Ul},
    {"ul0", TWord::UlOff},       {"ulnone", TWord::UlOff},      {"b", TWord::B},
    {"b0", TWord::B0},           {"i", TWord::I},               {"i0", TWord::I0},
    {"strike", TWord::Strike},   {"strike0", TWord::Strike0},   {"qr", TWord::Qr},
    {"qc", TWord::Qc},           {"pnlvlblt", TWord::PnLvlBlt}, {"pntext", TWord::PnText},
    {"page", TWord::Page},       {"plain", TWord::Plain},       {"sub", TWord::Sub},
    {"super", TWord::Super},     {"nosupersub", TWord::NoSuperSub}, {"tab", TWord::Tab},
    // RTF spells the double quotes "rdblquote" and "ldblquote"; the short
    // forms are accepted as well.
    {"rdblquote", TWord::RdblQuote}, {"rdblquot", TWord::RdblQuote}, {"rquote", TWord::RQuote},
    {"ldblquote", TWord::LdblQuote}, {"ldblquot", TWord::LdblQuote},
    {"lquote", TWord::LQuote},   {"~", TWord::Tilde},
};
// clang-format on

TWord LookupWord(std::string_view Token) {
    // Most words of a document are outside the vocabulary: only the few
    // entries that share the first letter are compared.
    static const auto kByFirst = [] {
        std::array<std::vector<TWordEntry>, 128> t{};
        for (const auto& e : kWords) t[size_t(e.Text[0])].push_back(e);
        return t;
    }();
    if (Token.empty() || uint8_t(Token[0]) >= 128) return TWord::None;
    for (const auto& e : kByFirst[size_t(Token[0])])
        if (e.Text == Token) return e.Word;
    return TWord::None;
}

// The code of a hex escape token: the characters after the quote read as hex.
// A malformed escape is an error of the run.
int HexDigitValue(char C) {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    return -1;
}

int32_t HexEscapeCode(const std::string& Token) {
    if (Token.size() == 3) {
        const int high = HexDigitValue(Token[1]), low = HexDigitValue(Token[2]);
        if (high >= 0 && low >= 0) return high * 16 + low;
    }
    // Anything else reads (or fails, with its message) as the integer reading does.
    std::string text = "$";
    text.append(Token, 1, std::string::npos);
    return StrToInt(text);
}

// The entity of a character that would start or end markup, or nullptr.
const char* MarkupEntity(int32_t Code) {
    switch (Code) {
        case '&': return "&amp;";
        case '<': return "&lt;";
        case '>': return "&gt;";
        default: return nullptr;
    }
}

// How the bytes of a font name go into a quoted attribute (FACE="..." or
// style="..."): those that could end the attribute or the element become
// entities; in a CSS declaration those that would end it or its rule, or
// start an escape, are left out. Every other byte is copied.
struct TNameChar {
    std::string_view Entity;  // empty: the byte itself
    bool DroppedInCSS = false;
};

constexpr std::array<TNameChar, 256> MakeNameChars() {
    std::array<TNameChar, 256> t{};
    t[uint8_t('"')].Entity = "&quot;";
    t[uint8_t('&')].Entity = "&amp;";
    t[uint8_t('<')].Entity = "&lt;";
    t[uint8_t('>')].Entity = "&gt;";
    for (char c : {';', '{', '}', '\\'}) t[uint8_t(c)].DroppedInCSS = true;
    return t;
}
constexpr auto kNameChars = MakeNameChars();

// Appends Name by the table above, runs of copied bytes in one append.
void AppendFontName(std::string& Out, const std::string& Name, bool CSS) {
    size_t from = 0;
    for (size_t i = 0; i < Name.size(); ++i) {
        const TNameChar& c = kNameChars[uint8_t(Name[i])];
        const bool dropped = CSS && c.DroppedInCSS;
        if (!dropped && c.Entity.empty()) continue;
        Out.append(Name, from, i - from);
        if (!dropped) Out += c.Entity;
        from = i + 1;
    }
    Out.append(Name, from, std::string::npos);
}

// The number after a prefix, or Default when it does not read.
int32_t NumberAfter(const std::string& Token, size_t Prefix, int32_t Default) {
    int32_t value = 0;
    return TryStrToInt(std::string_view(Token).substr(Prefix), value) ? value : Default;
}

}  // namespace

void TTarnock::ProcessToken(const std::string& Token, std::string& HTML) {
    HTML.clear();
    bool handled = false;
    NumberSeen = false;
    const bool isPar = Token == "par";

    if (OnBeforeProcessToken) {
        OnBeforeProcessToken(this, Token, HTML, handled);
        // A "par" keeps its line break even when the handler took over.
        if (isPar) HTML += "\r\n";
    }

    if (!handled) {
        if (Flag(toTextOnly)) {
            TextOnlyToken(Token, HTML);
        } else if (Token.size() >= 3 && Token[0] == 'f' && Token[1] == 's' && IsDigit(Token[2])) {
            if (Flag(toProcessFontSize)) FontSizeRule(Token, HTML);
        } else if (Token.size() >= 2 && Token[0] == 'f' && IsDigit(Token[1])) {
            if (Flag(toProcessFontFace)) FontRule(Token, HTML);
        } else if (Token.size() >= 3 && Token[0] == 'c' && Token[1] == 'f' && IsDigit(Token[2])) {
            if (Flag(toUseColors)) ColorRule(Token, HTML);
        } else if (!Token.empty() && Token[0] == '\'') {
            const int32_t code = HexEscapeCode(Token);
            // An escaped & < > is markup only where a typed one is: between
            // the embedded-HTML markers.
            const char* entity = InEmbeddedHTML ? nullptr : MarkupEntity(code);
            if (entity)
                HTML = entity;
            else
                CharToHTML(code, InList, HTML);
        } else {
            switch (LookupWord(Token)) {
                case TWord::Par:
                    if (InList) {
                        HTML = "</LI>\r\n";
                    } else {
                        HTML = Flag(toUsePar) ? "<P>\r\n" : "<BR>\r\n";
                        if (Flag(toUseCSS)) {
                            std::string span;
                            FlushStyle(span);
                            HTML += span;
                        }
                    }
                    break;
                case TWord::Pard: ResetPard(HTML); break;
                case TWord::Ul:
                    if (!IsUnderline) {
                        HTML = "<U>";
                        IsUnderline = true;
                        ++OpenU;
                    }
                    break;
                case TWord::UlOff:
                    if (IsUnderline) {
                        HTML = "</U>";
                        IsUnderline = false;
                        --OpenU;
                    }
                    break;
                case TWord::B:
                    if (!IsBold) {
                        BoldTag(true, HTML);
                        ++OpenB;
                        IsBold = true;
                    }
                    break;
                case TWord::B0:
                    if (IsBold) {
                        BoldTag(false, HTML);
                        --OpenB;
                        IsBold = false;
                    }
                    break;
                // Italic and strike-through act every time, without a guard.
                case TWord::I:
                    HTML = "<I>";
                    IsItalic = true;
                    ++OpenI;
                    break;
                case TWord::I0:
                    HTML = "</I>";
                    IsItalic = false;
                    --OpenI;
                    break;
                case TWord::Strike:
                    HTML = "<STRIKE>";
                    IsStrike = true;
                    ++OpenStrike;
                    break;
                case TWord::Strike0:
                    HTML = "</STRIKE>";
                    IsStrike = false;
                    --OpenStrike;
                    break;
                case TWord::Qr:
                    HTML = "\r\n<P ALIGN=RIGHT>\r\n";
                    ParaAlign = 1;
                    ++OpenP;
                    break;
                case TWord::Qc:
                    HTML = "\r\n<P ALIGN=CENTER>\r\n";
                    ParaAlign = 2;
                    ++OpenP;
                    break;
                case TWord::PnLvlBlt:
                    // Guarded by the counter, not by InList.
                    if (OpenUL == 0) {
                        HTML = "\r\n<UL>\r\n";
                        InList = true;
                        ++OpenUL;
                    }
                    break;
                case TWord::PnText:
                    HTML = "<LI>";
                    if (OpenUL == 0) {
                        std::string open;
                        ProcessToken("pnlvlblt", open);
                        HTML.insert(0, open);
                    }
                    InListText = true;
                    break;
                case TWord::Page: HTML = "<HR>\r\n"; break;
                case TWord::Plain: ResetPlain(HTML); break;
                case TWord::Sub:
                    HTML = "<sub>";
                    IsSub = true;
                    break;
                case TWord::Super:
                    HTML = "<sup>";
                    IsSuper = true;
                    break;
                case TWord::NoSuperSub:
                    if (IsSub) {
                        HTML = "</sub>";
                        IsSub = false;
                    } else if (IsSuper) {
                        HTML = "</sup>";
                        IsSuper = false;
                    }
                    break;
                case TWord::Tab:
                    if (TabWidth == 0)
                        HTML = "\t";
                    else
                        for (int32_t n = 0; n < TabWidth; ++n) HTML += "&nbsp;";
                    break;
                case TWord::RdblQuote:
                case TWord::LdblQuote: HTML = "\""; break;
                case TWord::RQuote:
                case TWord::LQuote: HTML = "'"; break;
                case TWord::Tilde: HTML = "&nbsp;"; break;
                case TWord::None: break;
            }
        }
    }

    if (OnAfterProcessToken) {
        OnAfterProcessToken(this, Token, HTML);
        if (isPar) HTML += "\r\n";
    }
}

void TTarnock::TextOnlyToken(const std::string& Token, std::string& HTML) {
    // Plain text keeps the characters the words stand for, and no formatting.
    if (!Token.empty() && Token[0] == '\'') {
        HTML.assign(1, char(uint8_t(HexEscapeCode(Token))));
        return;
    }
    switch (LookupWord(Token)) {
        case TWord::Par: HTML = "\r\n"; break;
        case TWord::Tab: HTML = " "; break;
        case TWord::PnText: HTML = "* "; break;
        case TWord::RdblQuote:
        case TWord::LdblQuote: HTML = "\""; break;
        case TWord::RQuote:
        case TWord::LQuote: HTML = "'"; break;
        case TWord::Tilde: HTML = " "; break;
        default: break;
    }
}

void TTarnock::FontSizeRule(const std::string& Token, std::string& HTML) {
    // RTF sizes are half-points; SetSize takes points.
    int32_t halfPoints = 0;
    const int32_t points = TryStrToInt(std::string_view(Token).substr(2), halfPoints) ? halfPoints / 2 : 10;
    FontInfo->SetSize(points, HTML);
}

void TTarnock::FontRule(const std::string& Token, std::string& HTML) {
    FontInfo->FontIndex = NumberAfter(Token, 1, 0);
    // Without a colour table the header never stopped collecting font names:
    // then only the number is recorded.
    if (FontInfo->CollectFonts) return;
    if (FontInfo->FontIndex >= FontTable.Count()) FontInfo->FontIndex = 0;
    std::string name;
    GetFontName(FontInfo->FontIndex, name);
    Monospace = name.compare(0, 7, "Courier") == 0;
    // The bullet font of a list item writes no face.
    if (name == "Symbol" && InListText) {
        InListText = false;
        return;
    }
    FaceTag(name, HTML);
}

void TTarnock::ColorRule(const std::string& Token, std::string& HTML) {
    CurrentColor = NumberAfter(Token, 2, 0);
    if (CurrentColor < 0 || CurrentColor >= ColorTable.Count()) CurrentColor = 0;
    ColorTag("#" + ColorTable[CurrentColor], HTML);
}

void TTarnock::ColorTag(const std::string& Color, std::string& Text) {
    Text.clear();
    if (Flag(toUseCSS)) {
        std::string s = "color:" + Color + "; ";
        if (s != CSSColor) {
            CSSColor = std::move(s);
            StyleChanged = true;
        }
    } else {
        // The tag writes the table entry itself, without "#".
        Text.assign("<FONT COLOR=\"").append(ColorTable[CurrentColor]).append("\">");
        ++OpenFont;
    }
}

void TTarnock::FaceTag(const std::string& Name, std::string& Text) {
    Text.clear();
    if (Flag(toUseCSS)) {
        std::string s = "font-family:";
        AppendFontName(s, Name, true);
        s += "; ";
        if (s != CSSFontFamily) {
            CSSFontFamily = std::move(s);
            StyleChanged = true;
        }
    } else {
        Text.assign("<FONT FACE=\"");
        AppendFontName(Text, Name, false);
        Text += "\">";
        ++OpenFont;
    }
}

void TTarnock::BoldTag(bool Bold, std::string& Text) {
    Text.clear();
    if (Flag(toUseCSS)) {
        const char* s = Bold ? "font-weight:bold" : "font-weight:normal";
        if (CSSFontWeight != s) {
            StyleChanged = true;
            CSSFontWeight = s;
        }
    } else {
        Text = Bold ? "<B>" : "</B>";
    }
}

void TTarnock::ResetPlain(std::string& HTML) {
    if (IsStrike) {
        HTML += "</STRIKE>";
        IsStrike = false;
        --OpenStrike;
    }
    if (IsUnderline) {
        HTML += "</U>";
        IsUnderline = false;
        --OpenU;
    }
    if (IsItalic) {
        HTML += "</I>";
        IsItalic = false;
        --OpenI;
    }
    if (IsBold) {
        std::string tag;
        BoldTag(false, tag);
        HTML += tag;
        IsBold = false;
        --OpenB;
    }
    if (CurrentColor > 0 && !Flag(toUseCSS)) {
        HTML += "</FONT>";
        CurrentColor = 0;
        --OpenFont;
    }
    if (Flag(toProcessFontSize)) {
        // Back to the size the run started with.
        std::string tag;
        FontInfo->SetSize(Flag(toUseDefaultFont) ? DefaultFontSize : 10, tag);
        HTML += tag;
    }
}

void TTarnock::ResetPard(std::string& HTML) {
    FontInfo->FontIndex = 0;
    if (InList) {
        HTML += "</UL>\r\n\r\n";
        InList = false;
        --OpenUL;
    }
    if (ParaAlign != 0) {
        HTML += "</P>";
        ParaAlign = 0;
        --OpenP;
    }
}

void TFontInfo::SetSize(int32_t Size, std::string& HTML) {
    HTML.clear();
    TTarnock& owner = *Owner;
    if (owner.Flag(toUseCSS)) {
        std::string s = "font-size:" + std::to_string(Size) + "pt; ";
        if (s != owner.CSSFontSize) {
            owner.CSSFontSize = std::move(s);
            owner.StyleChanged = true;
        }
        return;
    }
    const int32_t n = owner.MapFontSize(Size);
    if (n != HTMLSize) {
        HTMLSize = n;
        HTML.assign("<FONT SIZE=").append(std::to_string(n)).append(">");
        ++owner.OpenFont;
    }
}

void TTarnock::FlushStyle(std::string& HTML) {
    if (!StyleChanged) {
        HTML.clear();
        return;
    }
    const char* prefix = SpanOpen ? "</span>" : "";
    StyleChanged = false;
    SpanOpen = true;
    HTML = prefix;
    HTML += "<span style=\"";
    HTML += CSSFontFamily;
    HTML += CSSFontSize;
    HTML += CSSColor;
    HTML += CSSFontWeight;
    HTML += "\">";
}

}  // namespace tarnock
