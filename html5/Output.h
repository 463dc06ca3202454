// The output of one conversion: markup and escaped text appended in runs to a
// buffer, which goes to the caller's sink in chunks of about kChunkBytes when
// the converter says a chunk may go (FlushIfFull), or is kept whole for the
// string form of Convert.
//
// Every byte of document text passes through one 256-entry table: characters
// that HTML gives a meaning to become references, characters that an HTML
// parser reports as errors are dropped, and anything that is not valid UTF-8
// becomes U+FFFD, so the output is valid UTF-8 whatever the caller hands in.
#pragma once

#include "Html5.h"
#include "OutBuffer.h"
#include "ShortBytes.h"

#include <cstddef>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <memory>
#include <string>
#include <string_view>

namespace tarnock::html5 {

// Output is handed to a sink in pieces of about this size: large enough that
// a sink writing to a file makes few system calls, small enough to be
// nothing next to the input.
constexpr size_t kChunkBytes = 64 * 1024;

// Copies N bytes; short copies (most of them: tags, words) inline.
using rtf::CopyShort;

// The page and its side buffers (notes, headers) are built in the shared
// output buffer.
using TBuffer = rtf::TOutBuffer;

// Appends Utf8 to Out escaped as TOutput::Text or TOutput::Attribute does,
// for text built apart from the main output (a head, a tag).
void AppendEscaped(TBuffer& Out, std::string_view Utf8, bool InAttribute);
void AppendEscaped(std::string& Out, std::string_view Utf8, bool InAttribute);

#if defined(__SSE2__)
// The bytes of V that are no plain ASCII text to copy, as 0xFF: a signed
// compare with 0x20 finds the control characters and every byte of 0x80 or
// more at once, (V | 2) == '>' finds '<' and '>'; tab and line feed are
// found too. What AppendEscaped would change is among them.
[[gnu::always_inline]] inline __m128i SpecialBytes(__m128i V) {
    const __m128i low = _mm_cmplt_epi8(V, _mm_set1_epi8(0x20));
    const __m128i angle = _mm_cmpeq_epi8(_mm_or_si128(V, _mm_set1_epi8(2)), _mm_set1_epi8('>'));
    const __m128i other = _mm_or_si128(_mm_cmpeq_epi8(V, _mm_set1_epi8('&')), _mm_cmpeq_epi8(V, _mm_set1_epi8(0x7F)));
    return _mm_or_si128(_mm_or_si128(low, angle), other);
}

// Whether the bytes of V that SpecialBytes finds are all the two bytes of
// letters from U+00C0 to U+07FF (a lead byte C3..DF followed by a
// continuation byte, both in V), which AppendEscaped keeps as they are: most
// accented letters of the Latin alphabets.
[[gnu::always_inline]] inline bool OnlyLetters(__m128i V) {
    const __m128i high = _mm_cmplt_epi8(V, _mm_setzero_si128());
    if (_mm_movemask_epi8(_mm_andnot_si128(high, SpecialBytes(V))) != 0) return false;
    // Signed, C3..DF are -61..-33 and 80..BF are -128..-65.
    const __m128i lead = _mm_and_si128(_mm_cmpgt_epi8(V, _mm_set1_epi8(-62)), _mm_cmplt_epi8(V, _mm_set1_epi8(-32)));
    const unsigned leads = unsigned(_mm_movemask_epi8(lead));
    const unsigned pairs = leads & unsigned(_mm_movemask_epi8(_mm_cmplt_epi8(V, _mm_set1_epi8(-64)))) >> 1;
    return unsigned(_mm_movemask_epi8(high)) == (pairs | pairs << 1);
}
#endif

// Document text between elements, escaped as AppendEscaped does. Most runs
// of text are a few words with nothing to escape but perhaps an accented
// letter: one of up to 32 bytes is tested and copied as one or two blocks of
// 16 here, without a call; the rest go to AppendEscaped. (A letter cut by
// the edge of a block goes there too.)
inline void AppendText(TBuffer& Out, std::string_view Utf8) {
#if defined(__SSE2__)
    const size_t n = Utf8.size();
    if (n < 16) {
        // Through a block of letters, which need no escaping; all 16 bytes
        // are stored, and the buffer is cut back to the piece's end.
        alignas(16) char block[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(block), _mm_set1_epi8('a'));
        const char* from = Utf8.data();
        if (n >= 8) {  // the first and the last eight, which may overlap
            std::memcpy(block, from, 8);
            std::memcpy(block + n - 8, from + n - 8, 8);
        } else if (n >= 4) {
            std::memcpy(block, from, 4);
            std::memcpy(block + n - 4, from + n - 4, 4);
        } else if (n > 0) {
            block[0] = from[0];
            block[n / 2] = from[n / 2];
            block[n - 1] = from[n - 1];
        }
        const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(block));
        if (_mm_movemask_epi8(SpecialBytes(v)) == 0 || OnlyLetters(v)) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(Out.Extend(16)), v);
            Out.resize(Out.size() - (16 - n));
            return;
        }
    } else if (n <= 32) {
        // The first and the last 16 bytes, which may overlap.
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Utf8.data()));
        const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Utf8.data() + n - 16));
        if (_mm_movemask_epi8(_mm_or_si128(SpecialBytes(first), SpecialBytes(last))) == 0 ||
            (OnlyLetters(first) && OnlyLetters(last))) {
            char* to = Out.Extend(n);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to), first);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + n - 16), last);
            return;
        }
    }
#endif
    AppendEscaped(Out, Utf8, false);
}

class TOutput {
public:
    // Sink null: everything is kept and Take() returns it.
    explicit TOutput(const TSink* Sink) : FSink(Sink) {}

    // Markup this converter built itself, written as it is.
    void Raw(std::string_view Markup) { FBuffer.append(Markup); }
    void Raw(char C) { FBuffer.push_back(C); }
    // Document text between elements: & < > escaped.
    void Text(std::string_view Utf8) { AppendEscaped(FBuffer, Utf8, false); }
    // Document text inside a double-quoted attribute value: " ' escaped too.
    void Attribute(std::string_view Utf8) { AppendEscaped(FBuffer, Utf8, true); }

    // Room for Bytes more bytes, for callers that know their size.
    void Reserve(size_t Bytes) { FBuffer.reserve(FBuffer.size() + Bytes); }
    // Hands what is buffered to the sink once there is a chunk's worth.
    void FlushIfFull() {
        if (FSink && FBuffer.size() >= kChunkBytes) Flush();
    }
    // Hands the first Bytes of what is buffered to the sink once they are a
    // chunk's worth, keeping the rest; returns how many went (0 or Bytes).
    size_t FlushPartIfFull(size_t Bytes) {
        if (!FSink || Bytes < kChunkBytes || Bytes > FBuffer.size()) return 0;
        FFlushed += Bytes;
        (*FSink)(std::string_view(FBuffer).substr(0, Bytes));
        FBuffer.erase(0, Bytes);
        return Bytes;
    }
    // Hands what is buffered to the sink.
    void Flush() {
        if (FSink && !FBuffer.empty()) {
            FFlushed += FBuffer.size();
            (*FSink)(std::string_view(FBuffer));
            FBuffer.clear();
        }
    }
    // Everything written (no sink only).
    std::string Take() { return std::string(std::string_view(FBuffer)); }
    TBuffer& Buffer() { return FBuffer; }
    // Bytes made so far: handed to the sink or buffered.
    size_t Written() const { return FFlushed + FBuffer.size(); }

private:
    TBuffer FBuffer;
    size_t FFlushed = 0;
    const TSink* FSink;
};

// Whether Bytes is valid UTF-8 (used by tests and the fuzz target).
bool IsValidUtf8(std::string_view Bytes);

}  // namespace tarnock::html5
