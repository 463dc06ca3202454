// Windows code pages to Unicode and back, for the RTF reader and writer.
// Windows-1250, -1251 and -1252, the single-byte Mac pages and the fonts that
// draw symbols come from tables in this unit; the other code pages (Greek,
// Turkish, Hebrew, Arabic, Baltic, Vietnamese, Thai, the OEM pages and the
// double-byte pages 932, 936, 949 and 950, which also stand for the Mac's
// Japanese, Chinese and Korean pages) go through the C library's iconv when
// it knows them, and decode to "?" otherwise. Standard C++ and POSIX.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarnock::codepage {

constexpr int kDefault = 1252;

// Not code pages of Windows, but of fonts that draw symbols in place of
// letters: a byte in such a font stands for the character drawn (Symbol's
// "a" is U+03B1). Negative, so that they never meet a real code page.
constexpr int kSymbolFont = -42;
constexpr int kWingdingsFont = -43;
constexpr int kWebdingsFont = -44;

// The code page of an RTF font character set (\fcharset), or 0 when the
// character set gives none (default, Symbol): the document's code page
// applies then. ANSI (0) is Windows-1252.
int FromCharset(int Charset);

// kSymbolFont, kWingdingsFont or kWebdingsFont for a font of that name (in
// any letter case), else 0.
int SymbolFontCodePage(std::string_view FontName);
inline bool IsSymbolFont(int CodePage) {
    return CodePage == kSymbolFont || CodePage == kWingdingsFont || CodePage == kWebdingsFont;
}
// Whether the code page is one of the Mac's (10000 and up).
inline bool IsMac(int CodePage) { return CodePage >= 10000 && CodePage < 10100; }

// Whether the code page is a double-byte one (932, 936, 949, 950, 1361), and
// whether Byte starts a two-byte character in it.
bool IsDoubleByte(int CodePage);
bool IsLeadByte(int CodePage, unsigned char Byte);

// Appends the UTF-16 text of Bytes in CodePage to Out. Bytes that do not
// decode become U+FFFD; an unknown code page decodes as Windows-1252.
void Decode(int CodePage, std::string_view Bytes, std::u16string& Out);

// The Windows-1252 byte of a UTF-16 code unit, or -1 when it has none. ASCII
// and the printable Latin-1 range map to themselves.
int ToWindows1252(char16_t C);
// The UTF-16 code unit of a Windows-1252 byte (undefined bytes map to C1
// controls, as Windows does).
char16_t FromWindows1252(unsigned char Byte);

// Appends the UTF-8 text of Bytes in CodePage to Out, as the reader hands
// text over: what does not decode becomes U+FFFD, and control characters
// other than the tab (C0, DEL, C1: Windows-1252's undefined bytes decode to
// C1 controls) are dropped. An unknown code page decodes as Windows-1252.
void DecodeToUtf8(int CodePage, std::string_view Bytes, std::string& Out);

// The UTF-8 of each byte of a code page kept as a table (1250, 1251, 1252,
// 0 for 1252, the single-byte Mac pages, the symbol fonts), ready made: Length 0 for a dropped control. Null for other
// code pages, whose bytes go through DecodeToUtf8.
struct TByteTable {
    std::array<std::array<char, 4>, 256> Bytes{};
    std::array<uint8_t, 256> Length{};
};
const TByteTable* ByteTable(int CodePage);

// Appends the character C as UTF-8, the same way: controls other than the tab
// are dropped; surrogates and values past U+10FFFF become U+FFFD.
void AppendText(char32_t C, std::string& Out);

// The UTF-8 of a character that AppendText writes unchanged and that needs no
// pairing: a tab, printable ASCII or U+00A0..U+D7FF (quotes, dashes, spaces,
// most scripts). Writes it to Out and returns its length, 1 to 3; 0, with
// nothing written, for any other character, which takes AppendText's rules.
inline size_t PlainUtf8(char32_t C, char* Out) {
    if (C == '\t' || (C >= 0x20 && C < 0x7F)) {
        Out[0] = char(C);
        return 1;
    }
    if (C >= 0xA0 && C < 0x800) {
        Out[0] = char(0xC0 | (C >> 6));
        Out[1] = char(0x80 | (C & 0x3F));
        return 2;
    }
    if (C >= 0x800 && C < 0xD800) {
        Out[0] = char(0xE0 | (C >> 12));
        Out[1] = char(0x80 | ((C >> 6) & 0x3F));
        Out[2] = char(0x80 | (C & 0x3F));
        return 3;
    }
    return 0;
}

// Whether Text is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view Text);

// UTF-16 to UTF-8 and back (lone surrogates become U+FFFD).
std::string ToUtf8(std::u16string_view Text);
std::u16string FromUtf8(std::string_view Text);

}  // namespace tarnock::codepage
