// Copying and comparing short byte strings without a call. The reader and
// the writers move and compare pieces of a few bytes (a word of text, a tag,
// a font name) hundreds of thousands of times per megabyte, and a call into
// the C library costs more than the bytes: up to 16 bytes, the first and the
// last word of the piece, which may overlap, cover every length between
// without a loop. Internal to the libraries; not installed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tarnock::rtf {

// The longest copy CopyShort makes with a few loads and stores, not memcpy.
constexpr size_t kMaxShortCopy = 16;

// Copies N bytes from From to To (which do not overlap).
[[gnu::always_inline]] inline void CopyShort(char* To, const char* From, size_t N) {
    if (N >= 8 && N <= 16) {
        std::memcpy(To, From, 8);
        std::memcpy(To + N - 8, From + N - 8, 8);
    } else if (N >= 4 && N < 8) {
        std::memcpy(To, From, 4);
        std::memcpy(To + N - 4, From + N - 4, 4);
    } else if (N > 0 && N < 4) {
        To[0] = From[0];
        To[N / 2] = From[N / 2];
        To[N - 1] = From[N - 1];
    } else if (N > 16) {
        std::memcpy(To, From, N);
    }
}

// Whether the N bytes at A and at B are equal.
[[gnu::always_inline]] inline bool SameShort(const char* A, const char* B, size_t N) {
    if (N > 16) return std::memcmp(A, B, N) == 0;
    if (N >= 8) {
        uint64_t a1, a2, b1, b2;
        std::memcpy(&a1, A, 8);
        std::memcpy(&b1, B, 8);
        std::memcpy(&a2, A + N - 8, 8);
        std::memcpy(&b2, B + N - 8, 8);
        return a1 == b1 && a2 == b2;
    }
    if (N >= 4) {
        uint32_t a1, a2, b1, b2;
        std::memcpy(&a1, A, 4);
        std::memcpy(&b1, B, 4);
        std::memcpy(&a2, A + N - 4, 4);
        std::memcpy(&b2, B + N - 4, 4);
        return a1 == b1 && a2 == b2;
    }
    for (size_t i = 0; i < N; ++i)
        if (A[i] != B[i]) return false;
    return true;
}

}  // namespace tarnock::rtf
