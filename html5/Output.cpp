#include "Output.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarnock::html5 {
namespace {

// What the escaping loop does with a byte.
// clang-format off
enum TByteClass : uint8_t {
    kCopy,   // copied as part of the current run
    kAmp,    // &amp;
    kLess,   // &lt;
    kMore,   // &gt;
    kQuote,  // &quot; (attributes only)
    kApos,   // &#39; (attributes only)
    kDrop,   // a control character an HTML parser reports as an error
    kLead,   // the first byte of a multi-byte sequence: checked in full
    kLead2,  // C3..DF: a two-byte letter whenever a continuation byte follows
    kLeadC2, // C2: a sign from U+00A0 to U+00BF whenever A0..BF follows (80..9F: a C1 control)
    kLead3,  // E1..EC: a three-byte letter whenever two continuation bytes follow
    kBad,    // never valid in UTF-8: U+FFFD
};

// The lead bytes of kLead2 and kLead3 can start no overlong form, surrogate,
// C1 control or noncharacter (those need C2 followed by 80..9F, or E0, ED or
// EF), so their letters are checked without decoding.
constexpr bool IsLead(uint8_t What) { return What == kLead || What == kLead2 || What == kLeadC2 || What == kLead3; }
// clang-format on

constexpr std::array<uint8_t, 256> MakeTable(bool InAttribute) {
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 0x20; ++c) t[c] = kDrop;
    t['\t'] = t['\n'] = kCopy;
    t[0x7F] = kDrop;
    t['&'] = kAmp;
    t['<'] = kLess;
    t['>'] = kMore;
    if (InAttribute) {
        t['"'] = kQuote;
        t['\''] = kApos;
    }
    for (int c = 0x80; c < 0xC2; ++c) t[c] = kBad;  // continuation bytes and overlong leads
    for (int c = 0xC2; c < 0xF5; ++c) t[c] = kLead;
    t[0xC2] = kLeadC2;
    for (int c = 0xC3; c < 0xE0; ++c) t[c] = kLead2;
    for (int c = 0xE1; c <= 0xEC; ++c) t[c] = kLead3;
    for (int c = 0xF5; c < 0x100; ++c) t[c] = kBad;
    return t;
}

constexpr std::array<uint8_t, 256> kTextTable = MakeTable(false);
constexpr std::array<uint8_t, 256> kAttributeTable = MakeTable(true);

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The length of the valid UTF-8 sequence at S (whose first byte is a lead
// byte), and its code point; 0 when it is not valid.
size_t SequenceAt(const unsigned char* S, size_t Left, uint32_t& Code) {
    const unsigned char c = S[0];
    const size_t len = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    if (Left < len) return 0;
    uint32_t cp = c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
    for (size_t k = 1; k < len; ++k) {
        if ((S[k] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (S[k] & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    Code = cp;
    return len;
}

// Code points that are valid UTF-8 but that an HTML parser reports: the C1
// controls and the noncharacters.
bool IsParseError(uint32_t Code) {
    return (Code >= 0x80 && Code <= 0x9F) || (Code >= 0xFDD0 && Code <= 0xFDEF) || (Code & 0xFFFE) == 0xFFFE;
}

#if defined(__SSE2__)
// The offset of the first of 16 bytes at S that is not plain ASCII text to
// copy (16 when there is none): a signed compare with 0x20 finds the control
// characters and every byte of 0x80 or more at once. Tab and line feed are
// found too and passed by the caller's table.
template <bool InAttribute>
unsigned FirstSpecial16(const unsigned char* S) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(S));
    __m128i special = _mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(0x20)), _mm_cmpeq_epi8(v, _mm_set1_epi8(0x7F)));
    special = _mm_or_si128(special, _mm_cmpeq_epi8(v, _mm_set1_epi8('&')));
    special = _mm_or_si128(special, _mm_cmpeq_epi8(v, _mm_set1_epi8('<')));
    special = _mm_or_si128(special, _mm_cmpeq_epi8(v, _mm_set1_epi8('>')));
    if (InAttribute) {
        special = _mm_or_si128(special, _mm_cmpeq_epi8(v, _mm_set1_epi8('"')));
        special = _mm_or_si128(special, _mm_cmpeq_epi8(v, _mm_set1_epi8('\'')));
    }
    return unsigned(std::countr_zero(unsigned(_mm_movemask_epi8(special)) | 0x10000u));
}
#endif

template <bool InAttribute, class TOut>
void Escape(TOut& Out, std::string_view Utf8) {
    const auto& table = InAttribute ? kAttributeTable : kTextTable;
    const auto* s = reinterpret_cast<const unsigned char*>(Utf8.data());
    const size_t n = Utf8.size();
    size_t run = 0;  // start of the bytes not yet appended
    size_t i = 0;
    for (;;) {
        // Most text is ASCII that stays as it is: sixteen bytes a step where
        // SSE2 is there, else four while none of them needs a look of its own
        // (kCopy is 0), then byte by byte.
#if defined(__SSE2__)
        while (i + 16 <= n) {
            const unsigned at = FirstSpecial16<InAttribute>(s + i);
            i += at;
            if (at < 16) break;
        }
#endif
        while (i + 4 <= n && (table[s[i]] | table[s[i + 1]] | table[s[i + 2]] | table[s[i + 3]]) == kCopy) i += 4;
        while (i < n && table[s[i]] == kCopy) ++i;
        if (i >= n) break;
        const uint8_t what = table[s[i]];
        if (what == kLead2 && i + 1 < n && (s[i + 1] & 0xC0) == 0x80) {
            i += 2;
            continue;
        }
        if (what == kLeadC2 && i + 1 < n && (s[i + 1] & 0xE0) == 0xA0) {
            i += 2;
            continue;
        }
        if (what == kLead3 && i + 2 < n && (s[i + 1] & 0xC0) == 0x80 && (s[i + 2] & 0xC0) == 0x80) {
            i += 3;
            continue;
        }
        uint32_t code = 0;
        size_t len = 0;
        if (IsLead(what) && (len = SequenceAt(s + i, n - i, code)) != 0 && !IsParseError(code)) {
            i += len;  // valid: stays in the run
            continue;
        }
        Out.append(std::string_view(Utf8.data() + run, i - run));
        switch (what) {
            case kAmp: Out.append("&amp;"); break;
            case kLess: Out.append("&lt;"); break;
            case kMore: Out.append("&gt;"); break;
            case kQuote: Out.append("&quot;"); break;
            case kApos: Out.append("&#39;"); break;
            case kDrop: break;
            case kLead:
            case kLead2:
            case kLeadC2:
            case kLead3:
                // A C1 control is dropped like a C0 one; a noncharacter or a
                // broken sequence becomes U+FFFD, one for each bad lead byte.
                if (len != 0 && code <= 0x9F) {
                    i += len;
                    run = i;
                    continue;
                }
                Out.append(kReplacement);
                if (len != 0) {
                    i += len;
                    run = i;
                    continue;
                }
                break;
            default: Out.append(kReplacement); break;
        }
        ++i;
        run = i;
    }
    Out.append(std::string_view(Utf8.data() + run, n - run));
}

}  // namespace

void AppendEscaped(TBuffer& Out, std::string_view Utf8, bool InAttribute) {
    if (InAttribute)
        Escape<true>(Out, Utf8);
    else
        Escape<false>(Out, Utf8);
}
void AppendEscaped(std::string& Out, std::string_view Utf8, bool InAttribute) {
    if (InAttribute)
        Escape<true>(Out, Utf8);
    else
        Escape<false>(Out, Utf8);
}

bool IsValidUtf8(std::string_view Bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(Bytes.data());
    for (size_t i = 0; i < Bytes.size();) {
        if (s[i] < 0x80) {
            ++i;
            continue;
        }
        uint32_t code = 0;
        const size_t len = IsLead(kTextTable[s[i]]) ? SequenceAt(s + i, Bytes.size() - i, code) : 0;
        if (len == 0) return false;
        i += len;
    }
    return true;
}

}  // namespace tarnock::html5
