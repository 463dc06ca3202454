#include "Scanner.h"

#include <array>
#include <cstdint>
#include <limits>

namespace tarnock {

namespace {

// Character classes of control mode.
// clang-format off
enum TCharClass : uint8_t {
    ccOther,      // capitals, LF, TAB, punctuation, bytes above 127
    ccStarter,    // \ { }
    ccLetter,     // a..z and *
    ccDigit,      // 0..9
    ccMinus,      // -
    ccCloser,     // ~ : collected, then text mode
    ccHex,        // ' : a hex escape
    ccDelimiter,  // space, CR
};
// clang-format on

constexpr std::array<TCharClass, 256> MakeClasses() {
    std::array<TCharClass, 256> t{};
    for (int c = 'a'; c <= 'z'; ++c) t[c] = ccLetter;
    t['*'] = ccLetter;
    for (int c = '0'; c <= '9'; ++c) t[c] = ccDigit;
    t['-'] = ccMinus;
    t['~'] = ccCloser;
    t['\''] = ccHex;
    t[' '] = ccDelimiter;
    t['\r'] = ccDelimiter;
    t['\\'] = ccStarter;
    t['{'] = ccStarter;
    t['}'] = ccStarter;
    return t;
}
constexpr auto kClass = MakeClasses();

// A font name keeps its first 255 bytes. Face names in real documents are at
// most 31 characters long, and a name is written again at every use of its
// font: unbounded, a small document could grow into an enormous page.
constexpr size_t kMaxFontNameLength = 255;

inline TCharClass ClassOf(char C) { return kClass[uint8_t(C)]; }
inline bool IsStarter(char C) { return ClassOf(C) == ccStarter; }

// Body text characters that come out as they are and need no other care: not
// a starter, not a line break, not one of & < > (escaped, or a marker), and not
// a space while the font is monospaced. One table per value of Monospace.
constexpr std::array<bool, 256> MakePlain(bool Monospace) {
    std::array<bool, 256> t{};
    for (int c = 0; c < 256; ++c) t[c] = true;
    for (char c : {'\\', '{', '}', '\r', '\n', '&', '<', '>'}) t[uint8_t(c)] = false;
    if (Monospace) t[' '] = false;
    return t;
}
constexpr auto kPlain = MakePlain(false);
constexpr auto kPlainMonospace = MakePlain(true);

// Rounds Length / 10 to the nearest integer, an exact half to the even one.
size_t TenthRoundedEven(size_t Length) {
    size_t q = Length / 10;
    const size_t r = Length % 10;
    if (r > 5 || (r == 5 && (q & 1))) ++q;
    return q;
}

}  // namespace

TScanner::TScanner(TTarnock& Converter, const std::string& Source)
    : T(Converter), FSource(Source), FLength(Source.size()) {
    ProgressStep = TenthRoundedEven(FLength);
    Ch = CharAt(0);
    // Reserve the output once: about as long as the text, or about three times
    // as long with CSS spans, which repeat every declaration. Pages that are
    // never written cost no memory.
    Output.reserve(T.Flag(toUseCSS) ? 3 * FLength : FLength + FLength / 4);
}

// ---- Both phases ------------------------------------------------------------

void TScanner::AdvanceChar() {
    const char previous = Ch;
    ++Pos;
    Ch = CharAt(Pos);
    if (!IsStarter(Ch)) return;
    InToken = true;
    if (previous == '\\') {
        // An escaped "\", "{" or "}": written as text in either phase. The
        // character after it never completes another escape.
        InToken = false;
        MarkerConsumed = false;
        EmitTextChar(Ch);
        ++Pos;
        Ch = CharAt(Pos);
        if (IsStarter(Ch)) InToken = true;
    }
}

bool TScanner::AfterBackslash() const {
    // In control mode a backslash before Ch started a word: an escaped one
    // ("\\\\") leaves the scanner in text mode for the character after it.
    return Pos > 0 && FSource[Pos - 1] == '\\';
}

void TScanner::CheckHexEscape() const {
    // Ch is the quote; the two characters after it are the hex digits.
    if (Pos + 2 >= FLength)
        RaiseRangeError("the hex escape at offset " + std::to_string(Pos) + " runs past the end of the text");
}

char TScanner::HexEscapeChar() {
    CheckHexEscape();
    const char digits[3] = {'$', FSource[Pos + 1], FSource[Pos + 2]};
    Pos += 2;
    return char(uint8_t(StrToInt(std::string_view(digits, 3))));
}

// ---- Header phase -------------------------------------------------------------

void TScanner::HeaderPhase() {
    while (!T.HeaderDone) {
        if (Pos >= FLength) {
            // The end of the text finishes a word still being collected.
            if (InToken) ScanHeaderChar();
            break;
        }
        if (InToken)
            ScanHeaderChar();
        else if (T.FontInfo->CollectFonts)
            AppendFontText(Ch);
        if (Ch == '}') InToken = false;
        AdvanceChar();
    }
    if (!T.HeaderDone) throw Exception("Tarnock: RTF header is not terminated. Conversion aborted.");
}

void TScanner::ScanHeaderChar() {
    switch (ClassOf(Ch)) {
        case ccHex:
            if (!AfterBackslash()) {
                // A quote that ends a word is text, as in text mode.
                FinishHeaderWord();
                if (T.FontInfo->CollectFonts) AppendFontText(Ch);
                InToken = false;
                break;
            }
            if (T.FontInfo->CollectFonts)
                AppendFontText(HexEscapeChar());
            else
                Pos += 2;
            InToken = false;
            break;
        case ccLetter:
        case ccDigit:
        case ccMinus: TokenBuf += Ch; break;
        case ccCloser:
            TokenBuf += Ch;
            InToken = false;
            break;
        case ccDelimiter:
            FinishHeaderWord();
            InToken = false;
            break;
        case ccOther:
        case ccStarter: FinishHeaderWord(); break;
    }
}

void TScanner::FinishHeaderWord() {
    if (TokenBuf.empty()) return;
    T.ProcessHeaderToken(TokenBuf);
    TokenBuf.clear();
    // The empty first colour of a table that starts with ";" (or a space) right
    // after "colortbl" is black.
    TStringList& colors = T.ColorTable;
    if (T.FontInfo->InColorTable && (Ch == ';' || Ch == ' ') && colors.Count() > 0 && colors[0].empty()) {
        colors.Put(0, "000000");
        colors.Add(std::string());
    }
}

void TScanner::AppendFontText(char C) {
    TStringList& fonts = T.FontTable;
    const int32_t index = T.FontInfo->FontIndex;
    // A negative font number selects no entry; a number further ahead than
    // the next entry drops the text.
    if (index < 0) return;
    if (fonts.Count() == index) fonts.Add(std::string());
    // The entry holds the name, its ";" and what follows until the next font:
    // keeping its first bytes keeps the first bytes of the name.
    if (fonts.Count() > index && fonts[index].size() < kMaxFontNameLength) fonts[index] += C;
}

// ---- Body phase ---------------------------------------------------------------

void TScanner::BodyPhase() {
    while (Pos < FLength) {
        size_t handled;
        if (InToken) {
            handled = ScanBodyControlChar();
        } else {
            CheckHTMLMarker();
            handled = ScanBodyText();
        }
        if (Ch == '}') InToken = false;
        AdvanceChar();
        ProcessMessages();
        if (T.OnProgress) {
            ProgressCount += handled;
            if (ProgressCount > ProgressStep) {
                ProgressCount = 0;
                ProgressPos += 10;
                T.OnProgress(&T, ProgressPos, KeepRunning);
                if (!KeepRunning) return;
            }
        }
        if (LineHasBreak) FinishLine();
        // Plain text passes no line through the hyperlink step.
        if (T.Flag(toTextOnly)) LineStart = Output.size();
    }
    // The end of the text finishes a word still being collected.
    if (InToken) FinishBodyWord();
}

size_t TScanner::RunLimit() const {
    // A step takes a run of characters that need no other care (the letters
    // of a control word, or plain text). The host's messages run between
    // steps, so an option it switches applies from the next step on; a run
    // never crosses a progress report.
    if (T.OnProgress) return ProgressStep + 1 - ProgressCount;
    return std::numeric_limits<size_t>::max();
}

size_t TScanner::ScanBodyControlChar() {
    switch (ClassOf(Ch)) {
        case ccHex:
            if (!AfterBackslash()) {
                // A quote that ends a word (an apostrophe right after a Unicode
                // word such as "u8217") is text, written after the word's HTML.
                FinishBodyWord();
                InToken = false;
                MarkerConsumed = false;
                EmitTextChar(Ch);
                break;
            }
            CheckHexEscape();
            AppendStyle();
            T.ProcessToken(std::string{'\'', FSource[Pos + 1], FSource[Pos + 2]}, Scratch);
            Pos += 2;
            AppendHTML(Scratch);
            InToken = false;
            break;
        case ccLetter:
        case ccDigit: {
            // Collect the rest of the word in one go.
            const size_t room = RunLimit();
            const size_t limit = room < FLength - Pos ? Pos + room : FLength;
            bool digits = ClassOf(Ch) == ccDigit;
            size_t end = Pos + 1;
            for (; end < limit; ++end) {
                const TCharClass c = ClassOf(FSource[end]);
                if (c == ccDigit)
                    digits = true;
                else if (c != ccLetter)
                    break;
            }
            if (digits) T.NumberSeen = true;
            TokenBuf.append(FSource, Pos, end - Pos);
            size_t count = end - Pos;
            Pos = end - 1;
            Ch = FSource[Pos];
            // The character that ends the word is most often a delimiter or the
            // next backslash; finishing the word here saves a step and changes
            // nothing: a delimiter is consumed, a starter finds no word pending.
            if (end < limit) {
                const TCharClass next = ClassOf(FSource[end]);
                if (next == ccDelimiter) {
                    FinishBodyWord();
                    InToken = false;
                    Pos = end;
                    Ch = FSource[end];
                    ++count;
                } else if (next == ccStarter) {
                    FinishBodyWord();
                }
            }
            return count;
        }
        case ccMinus:
            if (!T.NumberSeen) {
                T.NumberSeen = true;
                TokenBuf += '-';
            } else {
                // A minus after the number is text; the word stays pending.
                AppendStyle();
                Output += '-';
                InToken = false;
            }
            break;
        case ccCloser:
            TokenBuf += '~';
            InToken = false;
            break;
        case ccDelimiter:
            FinishBodyWord();
            InToken = false;
            break;
        case ccOther:
        case ccStarter: FinishBodyWord(); break;
    }
    return 1;
}

void TScanner::FinishBodyWord() {
    if (TokenBuf.empty()) return;
    T.ProcessToken(TokenBuf, Scratch);
    AppendHTML(Scratch);
    TokenBuf.clear();
}

void TScanner::CheckHTMLMarker() {
    MarkerConsumed = false;
    if (!T.Flag(toEmbeddedHTML) || Ch != '<') return;
    // A marker counts only when at least one more character follows it.
    auto markerAt = [&](std::string_view Marker) {
        if (Pos + Marker.size() >= FLength) return false;
        for (size_t i = 0; i < Marker.size(); ++i)
            if (UpperAscii(FSource[Pos + i]) != Marker[i]) return false;
        return true;
    };
    if (markerAt("<HTML>")) {
        T.InEmbeddedHTML = true;
        Pos += 5;
        Ch = FSource[Pos];
        MarkerConsumed = true;
    }
    if (T.InEmbeddedHTML && Ch == '<' && markerAt("</HTML>")) {
        T.InEmbeddedHTML = false;
        Pos += 6;
        Ch = FSource[Pos];
        MarkerConsumed = true;
    }
}

size_t TScanner::ScanBodyText() {
    EmitTextChar(Ch);
    if (MarkerConsumed || T.StyleChanged) return 1;
    // The characters that follow and come out unchanged go in one append.
    const auto& plain = T.Monospace ? kPlainMonospace : kPlain;
    const size_t start = Pos + 1;
    const size_t room = RunLimit() - 1;
    const size_t limit = room < FLength - start ? start + room : FLength;
    size_t end = start;
    while (end < limit && plain[uint8_t(FSource[end])]) ++end;
    if (end == start) return 1;
    Output.append(FSource, start, end - start);
    Pos = end - 1;
    Ch = FSource[Pos];
    return 1 + (end - start);
}

void TScanner::EmitTextChar(char C) {
    if (MarkerConsumed) return;
    const bool raw = T.Flag(toTextOnly) || T.InEmbeddedHTML;
    switch (C) {
        case '\n':
        case '\r': return;
        case ' ':
            if (T.Monospace) {
                Output += "&nbsp;";
                return;
            }
            AppendStyle();
            Output += ' ';
            return;
        case '&':
        case '<':
        case '>':
            if (raw) {
                Output += C;
                return;
            }
            AppendStyle();
            Output += C == '&' ? "&amp;" : C == '<' ? "&lt;" : "&gt;";
            return;
        default:
            if (!raw) AppendStyle();
            Output += C;
    }
}

void TScanner::AppendStyle() {
    if (!T.StyleChanged) return;
    T.FlushStyle(Scratch);
    Output += Scratch;
}

void TScanner::AppendHTML(const std::string& HTML) {
    Output += HTML;
    if (!LineHasBreak && HTML.find('\r') != std::string::npos) LineHasBreak = true;
}

void TScanner::FinishLine() {
    if (T.Flag(toHyperlinks) && HoldsTypedTags(Output, LineStart)) {
        const std::string line = RestoreHyperlinks(Output.substr(LineStart));
        Output.replace(LineStart, std::string::npos, line);
    }
    LineStart = Output.size();
    LineHasBreak = false;
}

}  // namespace tarnock
