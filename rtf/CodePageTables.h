// Code pages kept as tables of code points, beside the Windows ones of
// CodePages.cpp: the single-byte Mac pages (MacCodePages.cpp) and the fonts
// that draw symbols (SymbolFonts.cpp). Internal to the code page unit.
#pragma once

#include "CodePages.h"

#include <string_view>

namespace tarnock::codepage::tables {

// The upper half (0x80..0xFF) of a single-byte Mac code page, or null for
// any other code page.
const char16_t* MacHighHalf(int CodePage);

// The character of a single byte of Mac Japanese (10001) that Shift-JIS
// lacks, or 0 for any other byte.
char16_t MacJapaneseSingle(unsigned char Byte);

// The character a byte stands for in a font that draws symbols (CodePage
// kSymbolFont, kWingdingsFont or kWebdingsFont); control bytes stay as they
// are.
char32_t SymbolFontChar(int CodePage, unsigned char Byte);

}  // namespace tarnock::codepage::tables
