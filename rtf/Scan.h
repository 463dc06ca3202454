// The loops that look at every byte of a document, as a small set of kernels
// in several forms: scalar, SSE2 (every x86-64 processor), AVX2 (chosen at
// run time where the processor has it), NEON (every AArch64 processor) and
// WebAssembly SIMD128 (in a module built with -msimd128). Every form gives the same results; the reader takes
// the set chosen for the process when it starts a document.
//
// The choice is made once, at the first document: the best form this build
// and processor run, or the one the environment variable TARNOCK_SIMD names
// ("scalar", "sse2", "avx2", "neon", "simd128"; a form not available here falls back
// to the best that is). SetScanPath changes it for the documents read after
// it, so that tests can compare the forms.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarnock::rtf {

enum class TScanPath : uint8_t { Scalar, Sse2, Avx2, Simd128, Neon };

struct TScanKernels {
    TScanPath Path;
    const char* Name;  // as TARNOCK_SIMD names it
    // Sets bit I % 64 of Bits[I / 64] for each byte P[I] (I < N) that ends
    // plain text (IsStop) and clears it for the others; the bits from N up to
    // the next multiple of 64 are set, so that a search for the next stop
    // byte ends at N. Writes (N + 63) / 64 words.
    void (*StopBits)(const unsigned char* P, size_t N, uint64_t* Bits);
    // Decodes the pairs of hex digits that begin the N bytes at P into Out,
    // up to the first pair that is not two hex digits. Returns the pairs
    // decoded (at most N / 2).
    size_t (*HexPairs)(const unsigned char* P, size_t N, unsigned char* Out);
};

// The set of kernels for the next document.
const TScanKernels& ScanKernels();
// The forms this build and processor run, scalar first.
std::vector<TScanPath> AvailableScanPaths();
// Makes Path the form of the documents read after the call. False (and
// nothing changed) when this build or processor does not run it.
bool SetScanPath(TScanPath Path);

// Byte classes of the text loop: which bytes a run of plain text may hold.
enum TByteClass : uint8_t { cPlain, cSpecial, cHigh, cDropped };

constexpr std::array<uint8_t, 256> MakeClasses() {
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) {
        if (c == '{' || c == '}' || c == '\\')
            t[c] = cSpecial;
        else if (c >= 0x80)
            t[c] = cHigh;
        else if (c == '\t' || (c >= 0x20 && c < 0x7F))
            t[c] = cPlain;
        else
            t[c] = cDropped;  // CR and LF mean nothing in RTF; other controls are dropped
    }
    return t;
}
constexpr std::array<uint8_t, 256> kClass = MakeClasses();

// A byte that ends plain text: any but printable ASCII and tab.
constexpr bool IsStop(unsigned char C) { return kClass[C] != cPlain; }

}  // namespace tarnock::rtf
