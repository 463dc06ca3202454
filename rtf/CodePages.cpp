/*
 * Turns bytes of a numbered code page into UTF-16 or UTF-8, and checks and converts UTF-8 itself.
 * A code page goes one of three ways: by a table of code points, by iconv, or, when iconv has no
 * converter for it, as Windows-1252. Decode makes the choice for UTF-16; DecodeToUtf8 takes the
 * table pages itself and sends the rest through Decode, then passes each character to AppendText,
 * which drops control characters. ByteTable runs DecodeToUtf8 once for each byte value and keeps
 * the results. The iconv converters and the tables made on demand are shared by all callers and
 * guarded by mutexes.
 */
#include "CodePages.h"

#include "CodePageTables.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <map>
#include <mutex>

namespace tarnock::codepage {

namespace {

// Upper halves (0x80..0xFF) of the three code pages kept as tables. Bytes that
// Windows leaves undefined in 1252 map to the C1 control of the same number,
// as MultiByteToWideChar does; in 1250 and 1251 they are U+FFFD.
// clang-format off
const char16_t kCp1250[128] = {
    0x20AC, 0xFFFD, 0x201A, 0xFFFD, 0x201E, 0x2026, 0x2020, 0x2021,
    0xFFFD, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};
// clang-format on

// clang-format off
const char16_t kCp1251[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};
// clang-format on

// 0x80..0x9F of Windows-1252; 0xA0..0xFF equal Latin-1.
// clang-format off
const char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
// clang-format on

// The Windows code page a Mac double-byte page is read as: the same
// characters but for a few single bytes. Any other code page is itself.
int Counterpart(int CodePage) {
    // A result here is a number that kIconvNames and the lead byte ranges know, so Mac pages need
    // no entries of their own there. Applying this twice changes nothing: 10001 gives 932, and 932
    // gives 932.
    switch (CodePage) {
        case 10001: return 932;  // Japanese
        case 10002: return 950;  // Traditional Chinese
        case 10003: return 949;  // Korean
        case 10008: return 936;  // Simplified Chinese
        case 10021: return 874;  // Thai: close to TIS-620, which iconv reads
        default: return CodePage;
    }
}

// The character of byte B in a code page kept as a table, or -1 when the
// code page is not one.
int32_t TableChar(int CodePage, unsigned char B) {
    // The symbol fonts go past this line because they give their own characters to bytes below
    // 0x80 too. For the other pages it also keeps the index B - 0x80 below from going negative.
    if (B < 0x80 && !IsSymbolFont(CodePage)) return B;
    switch (CodePage) {
        case 1250: return kCp1250[B - 0x80];
        case 1251: return kCp1251[B - 0x80];
        case 1252:
        case 0: return FromWindows1252(B);
        case kSymbolFont:
        case kWingdingsFont:
        case kWebdingsFont: return int32_t(tables::SymbolFontChar(CodePage, B));
        default:
            // Mac pages with a table are found by asking for it; null means the page is not kept
            // as a table, and the caller sees -1.
            if (const char16_t* high = tables::MacHighHalf(CodePage)) return high[B - 0x80];
            return -1;
    }
}

// The probe byte must be 0x80 or above: TableChar answers a lower byte with the byte itself for
// any page that is not a symbol font, so even 932 would look like a table page.
bool IsTablePage(int CodePage) { return TableChar(CodePage, 0x80) >= 0; }

// High has 128 entries, the first for byte 0x80; bytes below that are ASCII and are copied. The
// result is added to what Out already holds.
void DecodeTable(const char16_t* High, std::string_view Bytes, std::u16string& Out) {
    for (unsigned char b : Bytes) Out.push_back(b < 0x80 ? char16_t(b) : High[b - 0x80]);
}

// Gives exactly one UTF-16 unit per byte and cannot fail, which is why it serves as the fallback
// for pages that iconv does not know.
void Decode1252(std::string_view Bytes, std::u16string& Out) {
    for (unsigned char b : Bytes) Out.push_back(FromWindows1252(b));
}

// iconv names to try for a code page, most specific first.
struct TIconvNames {
    int CodePage;
    // Tried from the left until one opens. A null ends a shorter list; a full one, as for 949,
    // ends with the array.
    const char* Names[3];
};
// clang-format off
const TIconvNames kIconvNames[] = {
    {932, {"CP932", "SHIFT_JIS", nullptr}},  {936, {"CP936", "GBK", nullptr}},
    {949, {"CP949", "UHC", "EUC-KR"}},       {950, {"CP950", "BIG5", nullptr}},
    {1361, {"JOHAB", nullptr, nullptr}},     {874, {"CP874", "TIS-620", nullptr}},
    {10000, {"MACINTOSH", nullptr, nullptr}}, {1253, {"CP1253", nullptr, nullptr}},
    {1254, {"CP1254", nullptr, nullptr}},    {1255, {"CP1255", nullptr, nullptr}},
    {1256, {"CP1256", nullptr, nullptr}},    {1257, {"CP1257", nullptr, nullptr}},
    {1258, {"CP1258", nullptr, nullptr}},    {437, {"CP437", nullptr, nullptr}},
    {850, {"CP850", nullptr, nullptr}},      {852, {"CP852", nullptr, nullptr}},
    {866, {"CP866", nullptr, nullptr}},
};
// clang-format on

// One converter per code page, opened on first use and kept; (iconv_t)-1 when
// the C library does not know the code page.
struct TConverters {
    // Guards the map alone. Using a converter found in it needs the separate lock in DecodeIconv.
    std::mutex Lock;
    std::map<int, iconv_t> Open;
    ~TConverters() {
        // Failed opens are kept in the map as well, and those must not be passed to iconv_close.
        for (auto& [cp, cd] : Open)
            if (cd != iconv_t(-1)) iconv_close(cd);
    }
};

// Returns a converter owned by the cache, which the caller must not close, or (iconv_t)-1 when the
// page is not in kIconvNames or none of its names opens.
iconv_t ConverterFor(int CodePage) {
    static TConverters cache;
    std::lock_guard<std::mutex> guard(cache.Lock);
    auto& converters = cache.Open;
    auto it = converters.find(CodePage);
    if (it != converters.end()) return it->second;
    iconv_t cd = iconv_t(-1);
    for (const auto& entry : kIconvNames) {
        if (entry.CodePage != CodePage) continue;
        for (const char* name : entry.Names) {
            if (!name) break;
            // UTF-16LE, with the byte order named, makes iconv write no byte order mark, which
            // would otherwise turn up as a character in the text.
            cd = iconv_open("UTF-16LE", name);
            if (cd != iconv_t(-1)) break;
        }
    }
    // A failure is stored too, so that an unknown page costs one round of iconv_open and not one
    // per call.
    converters.emplace(CodePage, cd);
    return cd;
}

// Appends the decoded bytes to Out. Returns false, with Out untouched, when there is no converter,
// so that the caller can decode the same bytes another way; malformed input still returns true,
// with U+FFFD in the places that could not be read.
bool DecodeIconv(int CodePage, std::string_view Bytes, std::u16string& Out) {
    iconv_t cd = ConverterFor(CodePage);
    if (cd == iconv_t(-1)) return false;
    // A single lock for all code pages, held for the whole conversion, so two threads decoding
    // different pages also wait for each other.
    static std::mutex lock;  // a converter keeps shift state: one user at a time
    std::lock_guard<std::mutex> guard(lock);
    // Null input and output put the converter back in its initial state, whatever an earlier call
    // left in it.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char buffer[1024];
    const char* in = Bytes.data();
    size_t inLeft = Bytes.size();
    const bool dbcs = IsDoubleByte(CodePage);
    while (inLeft > 0) {
        char* out = buffer;
        size_t outLeft = sizeof buffer;
        // iconv moves in, inLeft, out and outLeft forward itself, so after an error in points at
        // the first byte not converted, and out marks the end of what was written.
        size_t r = iconv(cd, const_cast<char**>(&in), &inLeft, &out, &outLeft);
        // What was written before an error is good and must be taken first, to stay ahead of any
        // U+FFFD. The two bytes are joined low byte first, which holds on a host of either byte
        // order.
        for (char* p = buffer; p + 1 < out; p += 2)
            Out.push_back(char16_t((unsigned char)p[0] | ((unsigned char)p[1] << 8)));
        if (r != size_t(-1)) break;
        // The buffer was full, at most 512 units; it has just been emptied, so the next round goes
        // on from in.
        if (errno == E2BIG) continue;
        // An invalid or incomplete sequence: one replacement character for the
        // lead byte and its trail byte (or the single byte), then go on.
        Out.push_back(u'\uFFFD');
        // In 932 the bytes 0x81 0x20 are a lead byte with a bad trail byte: both are skipped and
        // give one U+FFFD. A lone 0x81 at the end has inLeft 1, so one byte is skipped and the
        // loop still ends.
        size_t skip = (dbcs && inLeft >= 2 && IsLeadByte(CodePage, (unsigned char)*in)) ? 2 : 1;
        in += skip;
        inLeft -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    // Hebrew and Vietnamese converters hold the last character back, waiting
    // for a combining mark: let it out.
    char* out = buffer;
    size_t outLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &out, &outLeft);
    for (char* p = buffer; p + 1 < out; p += 2)
        Out.push_back(char16_t((unsigned char)p[0] | ((unsigned char)p[1] << 8)));
    return true;
}

// Mac Japanese: Shift-JIS (932), with the Mac's own single bytes taken out
// of the runs handed to iconv.
void DecodeMacJapanese(std::string_view Bytes, std::u16string& Out) {
    size_t run = 0;  // start of the bytes not yet decoded
    // Decodes the bytes from run up to End and appends them, as Windows-1252 if 932 has no
    // converter. It does not move run; the caller does. An empty run, as between two adjacent Mac
    // single bytes, does nothing.
    auto flush = [&](size_t End) {
        if (End > run && !DecodeIconv(932, Bytes.substr(run, End - run), Out))
            Decode1252(Bytes.substr(run, End - run), Out);
    };
    for (size_t i = 0; i < Bytes.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(Bytes[i]);
        if (IsLeadByte(932, b)) {
            // A trail byte may have the same value as one of the Mac's single bytes; stepping over
            // it keeps a double-byte character from being cut in two.
            ++i;  // its trail byte, whatever it is
        } else if (const char16_t c = tables::MacJapaneseSingle(b)) {
            // The pending bytes go out first, so that the characters stay in the order of the
            // input.
            flush(i);
            Out.push_back(c);
            run = i + 1;
        }
    }
    // Uses the size and not i, which is one past the end when the last byte is a lead byte without
    // its trail.
    flush(Bytes.size());
}

}  // namespace

// Maps an RTF font charset number to a code page. A result of 0 means that the charset names none;
// Decode, DecodeToUtf8 and ByteTable read 0 as Windows-1252.
int FromCharset(int Charset) {
    switch (Charset) {
        case 0: return 1252;
        case 77: return 10000;  // the Mac's character sets, 77..89
        case 78: return 10001;
        case 79: return 10003;
        case 80: return 10008;
        case 81: return 10002;
        case 82: return 1361;  // Johab
        case 83: return 10005;
        case 84: return 10004;
        case 85: return 10006;
        case 86: return 10081;
        case 87: return 10021;
        case 88: return 10029;
        case 89: return 10007;
        case 128: return 932;
        case 129: return 949;
        case 130: return 1361;
        case 134: return 936;
        case 136: return 950;
        case 161: return 1253;
        case 162: return 1254;
        case 163: return 1258;
        case 177: return 1255;
        case 178: return 1256;
        case 186: return 1257;
        case 204: return 1251;
        case 222: return 874;
        case 238: return 1250;
        case 254: return 437;
        case 255: return 850;
        default: return 0;  // 1 default, 2 Symbol and the rest
    }
}

bool IsDoubleByte(int CodePage) {
    // Mapped first, so that the Mac pages 10001, 10002, 10003 and 10008 count as double-byte too.
    CodePage = Counterpart(CodePage);
    return CodePage == 932 || CodePage == 936 || CodePage == 949 || CodePage == 950 || CodePage == 1361;
}

bool IsLeadByte(int CodePage, unsigned char Byte) {
    switch (Counterpart(CodePage)) {
        // The gap from 0xA0 to 0xDF is left out because Shift-JIS has its single-byte katakana
        // there; taking those as lead bytes would swallow the character after them.
        case 932: return (Byte >= 0x81 && Byte <= 0x9F) || (Byte >= 0xE0 && Byte <= 0xFC);
        case 936:
        case 949:
        case 950: return Byte >= 0x81 && Byte <= 0xFE;
        case 1361: return (Byte >= 0x84 && Byte <= 0xD3) || (Byte >= 0xD8 && Byte <= 0xF9);
        default: return false;
    }
}

char16_t FromWindows1252(unsigned char Byte) {
    if (Byte >= 0x80 && Byte < 0xA0) return kCp1252High[Byte - 0x80];
    return char16_t(Byte);
}

// The reverse of FromWindows1252, or -1 when the page lacks the character. U+20AC is found at
// index 0 and gives 0x80; U+0081 gives 0x81, as the table maps that byte to itself; U+0080 gives
// -1, since no byte decodes to it.
int ToWindows1252(char16_t C) {
    if (C < 0x80 || (C >= 0xA0 && C <= 0xFF)) return int(C);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == C) return 0x80 + i;
    return -1;
}

// Appends to Out without clearing it. Control characters are kept here, unlike in DecodeToUtf8.
void Decode(int CodePage, std::string_view Bytes, std::u16string& Out) {
    switch (CodePage) {
        case 1250: DecodeTable(kCp1250, Bytes, Out); return;
        case 1251: DecodeTable(kCp1251, Bytes, Out); return;
        case 1252:
        case 0: Decode1252(Bytes, Out); return;
        case 65001: Out += FromUtf8(Bytes); return;
        default:
            if (IsTablePage(CodePage)) {
                for (unsigned char b : Bytes) {
                    const char32_t c = char32_t(TableChar(CodePage, b));
                    if (c < 0x10000) {
                        Out.push_back(char16_t(c));
                    } else {
                        // A symbol font may give a character above U+FFFF, which takes a surrogate
                        // pair: for U+1F600 the offset is 0xF600, its top bits 0x3D give 0xD83D
                        // and its low ten bits 0x200 give 0xDE00.
                        Out.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
                        Out.push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
                    }
                }
                return;
            }
            // Must come before the general case, where Counterpart would make this plain 932 and
            // the Mac's own single bytes would go to iconv.
            if (CodePage == 10001) {
                DecodeMacJapanese(Bytes, Out);
                return;
            }
            if (!DecodeIconv(Counterpart(CodePage), Bytes, Out)) Decode1252(Bytes, Out);
    }
}

std::string ToUtf8(std::u16string_view Text) {
    std::string out;
    out.reserve(Text.size());
    for (size_t i = 0; i < Text.size(); ++i) {
        char32_t c = Text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < Text.size() && Text[i + 1] >= 0xDC00 && Text[i + 1] <= 0xDFFF) {
            // 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written below as F0 9F 98
            // 80. The extra step of i passes over the second half of the pair.
            c = 0x10000 + ((c - 0xD800) << 10) + (Text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // Half a pair, with no partner beside it, has no UTF-8 form and becomes U+FFFD.
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::u16string FromUtf8(std::string_view Text) {
    std::u16string out;
    out.reserve(Text.size());
    size_t i = 0;
    while (i < Text.size()) {
        unsigned char b = Text[i];
        char32_t c;
        int extra;
        if (b < 0x80) {
            c = b;
            extra = 0;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F;
            extra = 2;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07;
            extra = 3;
        } else {
            // A continuation byte with no lead before it, or a byte from 0xF8 up, stands for
            // nothing by itself.
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            if (i + size_t(k) >= Text.size() || (Text[i + k] & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            c = (c << 6) | (Text[i + k] & 0x3F);
        }
        if (!ok) {
            out.push_back(u'\uFFFD');
            // One byte is skipped, not the whole broken sequence, so that a good character after
            // it survives: E2 82 41 gives U+FFFD for E2, U+FFFD for 82, then the letter A.
            ++i;
            continue;
        }
        // The sequence is well formed by now and is passed over whole, so a value above U+10FFFF,
        // such as F4 90 80 80, gives one U+FFFD and not four.
        i += size_t(extra) + 1;
        if (c >= 0x10000 && c <= 0x10FFFF) {
            c -= 0x10000;
            out.push_back(char16_t(0xD800 + (c >> 10)));
            out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
        } else if (c > 0x10FFFF) {
            out.push_back(u'\uFFFD');
        } else {
            out.push_back(char16_t(c));
        }
    }
    return out;
}

namespace {

// The controls that AppendText leaves out: those below 0x20 except tab, so line breaks too, then
// DEL and the C1 range.
bool IsDroppedControl(char32_t C) { return (C < 0x20 && C != u'\t') || (C >= 0x7F && C <= 0x9F); }

// Writes c as one to four bytes with no checks; c must be neither a surrogate nor above U+10FFFF,
// which AppendText sees to.
void AppendRaw(char32_t c, std::string& out) {
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        out.push_back(char(0xC0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (c >> 18)));
        out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

}  // namespace

void AppendText(char32_t C, std::string& Out) {
    // Dropped before anything is written, so the bytes Windows-1252 leaves undefined, which decode
    // to C1 controls, add nothing to the output.
    if (IsDroppedControl(C)) return;
    if ((C >= 0xD800 && C <= 0xDFFF) || C > 0x10FFFF) C = 0xFFFD;
    AppendRaw(C, Out);
}

void DecodeToUtf8(int CodePage, std::string_view Bytes, std::string& Out) {
    // The table code pages byte by byte, without a UTF-16 copy: the common case.
    if (IsTablePage(CodePage)) {
        for (unsigned char b : Bytes) AppendText(char32_t(TableChar(CodePage, b)), Out);
        return;
    }
    std::u16string wide;
    Decode(CodePage, Bytes, wide);
    for (size_t i = 0; i < wide.size(); ++i) {
        char32_t c = wide[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
            ++i;
        }
        // A surrogate that was not joined to a partner arrives here as it is, and AppendText turns
        // it into U+FFFD.
        AppendText(c, Out);
    }
}

// Returns the UTF-8 text of each byte value of a table page, or null for a page that cannot be
// decoded byte by byte. The table is static and belongs to this function; the caller must not free
// it.
const TByteTable* ByteTable(int CodePage) {
    auto make = [](int Cp) {
        TByteTable t;
        for (int b = 0; b < 256; ++b) {
            std::string one;
            const char byte = char(b);
            DecodeToUtf8(Cp, std::string_view(&byte, 1), one);
            // One byte decodes to at most one character here, so an entry needs room for up to
            // four UTF-8 bytes. Dropped controls get length 0.
            std::copy(one.begin(), one.end(), t.Bytes[size_t(b)].begin());
            t.Length[size_t(b)] = uint8_t(one.size());
        }
        return t;
    };
    // Made together on the first call, whatever page it asks for; C++ runs the initialization of a
    // static local once even when threads race. These pages are then served without taking the
    // lock below.
    static const TByteTable t1250 = make(1250), t1251 = make(1251), t1252 = make(1252);
    switch (CodePage) {
        case 1250: return &t1250;
        case 1251: return &t1251;
        case 1252:
        case 0: return &t1252;
        default: break;
    }
    if (!IsTablePage(CodePage)) return nullptr;
    // The other table pages are few and rarely met: each is made on first use.
    static std::mutex lock;
    // A std::map does not move its elements when others are added, so a pointer returned earlier
    // stays good after the lock is released. A container that relocates its elements would break
    // that.
    static std::map<int, TByteTable> made;
    std::lock_guard<std::mutex> guard(lock);
    auto it = made.find(CodePage);
    if (it == made.end()) it = made.emplace(CodePage, make(CodePage)).first;
    return &it->second;
}

// Strict check, with nothing repaired: the first bad sequence makes the whole text invalid. Empty
// text is valid.
bool IsValidUtf8(std::string_view Text) {
    size_t i = 0;
    const size_t n = Text.size();
    while (i < n) {
        unsigned char b = Text[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        int extra;
        // min is the least value that needs this many bytes. It rejects overlong forms: C0 AF
        // decodes to 0x2F, which is below 0x80 and should have been one byte.
        char32_t c, min;
        if ((b & 0xE0) == 0xC0) {
            extra = 1;
            c = b & 0x1F;
            min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2;
            c = b & 0x0F;
            min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3;
            c = b & 0x07;
            min = 0x10000;
        } else
            return false;
        // The last continuation byte is at i + extra and must lie inside the text; this makes the
        // reads in the loop below stay in range.
        if (i + size_t(extra) >= n) return false;
        for (int k = 1; k <= extra; ++k) {
            unsigned char t = Text[i + size_t(k)];
            if ((t & 0xC0) != 0x80) return false;
            c = (c << 6) | (t & 0x3F);
        }
        // Surrogates are rejected as well as overlong and too large values: ED A0 80 is well
        // formed by its bits but decodes to 0xD800.
        if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        i += size_t(extra) + 1;
    }
    return true;
}

}  // namespace tarnock::codepage
