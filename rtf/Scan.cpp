// The scanning kernels in each form, and the choice among them. The SIMD
// forms classify 16 or 32 bytes with a few compares and turn the result into
// bits with one movemask; what they cannot do in blocks (the last bytes of a
// stretch, the pair where hex digits stop) the scalar code does, so that every
// form gives the same bits and bytes.
#include "Scan.h"

#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <string_view>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TARNOCK_SCAN_X86 1
#endif
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif
#if defined(__aarch64__)
#include <arm_neon.h>
#endif

namespace tarnock::rtf {

namespace {

constexpr std::array<int8_t, 256> MakeHexValues() {
    std::array<int8_t, 256> t{};
    for (int c = 0; c < 256; ++c) t[c] = -1;
    for (int c = '0'; c <= '9'; ++c) t[c] = int8_t(c - '0');
    for (int c = 'a'; c <= 'f'; ++c) t[c] = int8_t(c - 'a' + 10);
    for (int c = 'A'; c <= 'F'; ++c) t[c] = int8_t(c - 'A' + 10);
    return t;
}
constexpr std::array<int8_t, 256> kHexValue = MakeHexValues();

// The stop bits of one block of 64 bytes, each form's own.
using TBlockBits = uint64_t (*)(const unsigned char* P);

// Whole blocks where the bytes have them; the last bytes are copied into a
// block padded with a stop byte, so that the bits past N come out set.
template <class TBlock>
inline void StopBitsBy(TBlock Block, const unsigned char* P, size_t N, uint64_t* Bits) {
    size_t i = 0;
    for (; i + 64 <= N; i += 64) *Bits++ = Block(P + i);
    if (i < N) {
        unsigned char last[64];
        std::memset(last, 0, sizeof last);  // NUL is a stop byte
        std::memcpy(last, P + i, N - i);
        *Bits = Block(last);
    }
}

// Hex pairs one at a time, from pair Done on: where the blocks stop.
inline size_t HexPairsFrom(size_t Done, const unsigned char* P, size_t N, unsigned char* Out) {
    size_t k = Done;
    for (; 2 * k + 1 < N; ++k) {
        const int hi = kHexValue[P[2 * k]], lo = kHexValue[P[2 * k + 1]];
        if ((hi | lo) < 0) break;
        Out[k] = static_cast<unsigned char>(hi << 4 | lo);
    }
    return k;
}

// ---- scalar ----------------------------------------------------------------------

// Eight bytes at a time in one machine word (read little-endian, so that the
// first byte is the lowest): each test leaves a byte's high bit set where it
// holds. Bytes are compared exactly, with their high bits cleared before an
// add so that no sum carries into the next byte.
constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;

// The high bit of each byte of X that is zero.
inline uint64_t ZeroBytes(uint64_t X) { return ~(((X & ~kHigh) + ~kHigh) | X) & kHigh; }

inline uint64_t StopBytes(uint64_t W) {
    const uint64_t low = W & ~kHigh;
    const uint64_t control = ~(low + 0x60 * kOnes) & ~ZeroBytes(W ^ '\t' * kOnes);  // below 0x20, not tab
    const uint64_t highOrDel = (low + kOnes) | W;                                   // 0x7F and above
    const uint64_t specials = ZeroBytes(W ^ '{' * kOnes) | ZeroBytes(W ^ '}' * kOnes) | ZeroBytes(W ^ '\\' * kOnes);
    return (control | highOrDel | specials) & kHigh;
}

uint64_t ScalarBlock(const unsigned char* P) {
    uint64_t bits = 0;
    for (int j = 0; j < 8; ++j) {
        uint64_t w;
        std::memcpy(&w, P + 8 * j, sizeof w);
        if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
        // The high bits gathered into the top byte, the first byte's lowest.
        bits |= ((StopBytes(w) >> 7) * 0x0102040810204080ull >> 56) << (8 * j);
    }
    return bits;
}

void ScalarStopBits(const unsigned char* P, size_t N, uint64_t* Bits) { StopBitsBy(ScalarBlock, P, N, Bits); }

size_t ScalarHexPairs(const unsigned char* P, size_t N, unsigned char* Out) { return HexPairsFrom(0, P, N, Out); }

// ---- SSE2 --------------------------------------------------------------------------

#if defined(TARNOCK_SCAN_X86)
// A stop byte is a control byte but tab or one of 0x80..0xFF (all below 0x20
// compared as signed bytes), "}" or DEL (0x7D and 0x7F: 0x7F once 2 is or-ed
// in, which no other byte is), "{" or a backslash.
[[gnu::target("sse2")]] inline unsigned Sse2Stops16(__m128i V) {
    const __m128i control =
        _mm_andnot_si128(_mm_cmpeq_epi8(V, _mm_set1_epi8('\t')), _mm_cmplt_epi8(V, _mm_set1_epi8(0x20)));
    const __m128i closeOrDel = _mm_cmpeq_epi8(_mm_or_si128(V, _mm_set1_epi8(2)), _mm_set1_epi8(0x7F));
    const __m128i open = _mm_cmpeq_epi8(V, _mm_set1_epi8('{'));
    const __m128i backslash = _mm_cmpeq_epi8(V, _mm_set1_epi8('\\'));
    return unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(control, closeOrDel), _mm_or_si128(open, backslash))));
}

[[gnu::target("sse2")]] uint64_t Sse2Block(const unsigned char* P) {
    uint64_t bits = 0;
    for (int j = 0; j < 4; ++j)
        bits |= uint64_t(Sse2Stops16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(P + 16 * j)))) << (16 * j);
    return bits;
}

[[gnu::target("sse2")]] void Sse2StopBits(const unsigned char* P, size_t N, uint64_t* Bits) {
    StopBitsBy(Sse2Block, P, N, Bits);
}

// Sixteen hex digits to their nibbles, and which of them are hex digits.
// Digits and letters are found by signed compares, in which the bytes
// 0x80..0xFF are below every digit and letter.
[[gnu::target("sse2")]] inline __m128i Sse2Nibbles(__m128i V, unsigned& Valid) {
    const __m128i lower = _mm_or_si128(V, _mm_set1_epi8(0x20));
    const __m128i digit =
        _mm_and_si128(_mm_cmpgt_epi8(V, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(V, _mm_set1_epi8('9' + 1)));
    const __m128i letter =
        _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)), _mm_cmplt_epi8(lower, _mm_set1_epi8('f' + 1)));
    Valid = unsigned(_mm_movemask_epi8(_mm_or_si128(digit, letter)));
    return _mm_or_si128(_mm_and_si128(digit, _mm_sub_epi8(V, _mm_set1_epi8('0'))),
                        _mm_and_si128(letter, _mm_sub_epi8(lower, _mm_set1_epi8('a' - 10))));
}

// Nibble pairs (the first of each pair the high one) to bytes, in the low
// byte of each 16-bit lane.
[[gnu::target("sse2")]] inline __m128i Sse2PairUp(__m128i Nibbles) {
    return _mm_or_si128(_mm_slli_epi16(_mm_and_si128(Nibbles, _mm_set1_epi16(0x0F)), 4), _mm_srli_epi16(Nibbles, 8));
}

[[gnu::target("sse2")]] size_t Sse2HexPairs(const unsigned char* P, size_t N, unsigned char* Out) {
    size_t k = 0;
    for (; 2 * k + 16 <= N; k += 8) {
        unsigned valid;
        const __m128i nibbles = Sse2Nibbles(_mm_loadu_si128(reinterpret_cast<const __m128i*>(P + 2 * k)), valid);
        if (valid != 0xFFFF) break;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(Out + k),
                         _mm_packus_epi16(Sse2PairUp(nibbles), _mm_setzero_si128()));
    }
    return HexPairsFrom(k, P, N, Out);
}

// ---- AVX2 --------------------------------------------------------------------------

[[gnu::target("avx2")]] inline uint32_t Avx2Stops32(__m256i V) {
    const __m256i control =
        _mm256_andnot_si256(_mm256_cmpeq_epi8(V, _mm256_set1_epi8('\t')), _mm256_cmpgt_epi8(_mm256_set1_epi8(0x20), V));
    const __m256i closeOrDel = _mm256_cmpeq_epi8(_mm256_or_si256(V, _mm256_set1_epi8(2)), _mm256_set1_epi8(0x7F));
    const __m256i open = _mm256_cmpeq_epi8(V, _mm256_set1_epi8('{'));
    const __m256i backslash = _mm256_cmpeq_epi8(V, _mm256_set1_epi8('\\'));
    return uint32_t(
        _mm256_movemask_epi8(_mm256_or_si256(_mm256_or_si256(control, closeOrDel), _mm256_or_si256(open, backslash))));
}

[[gnu::target("avx2")]] uint64_t Avx2Block(const unsigned char* P) {
    const uint64_t low = Avx2Stops32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(P)));
    const uint64_t high = Avx2Stops32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(P + 32)));
    return low | high << 32;
}

[[gnu::target("avx2")]] void Avx2StopBits(const unsigned char* P, size_t N, uint64_t* Bits) {
    StopBitsBy(Avx2Block, P, N, Bits);
}

[[gnu::target("avx2")]] size_t Avx2HexPairs(const unsigned char* P, size_t N, unsigned char* Out) {
    size_t k = 0;
    for (; 2 * k + 32 <= N; k += 16) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(P + 2 * k));
        const __m256i lower = _mm256_or_si256(v, _mm256_set1_epi8(0x20));
        const __m256i digit = _mm256_andnot_si256(_mm256_cmpgt_epi8(v, _mm256_set1_epi8('9')),
                                                  _mm256_cmpgt_epi8(v, _mm256_set1_epi8('0' - 1)));
        const __m256i letter = _mm256_andnot_si256(_mm256_cmpgt_epi8(lower, _mm256_set1_epi8('f')),
                                                   _mm256_cmpgt_epi8(lower, _mm256_set1_epi8('a' - 1)));
        if (uint32_t(_mm256_movemask_epi8(_mm256_or_si256(digit, letter))) != 0xFFFFFFFFu) break;
        const __m256i nibbles =
            _mm256_or_si256(_mm256_and_si256(digit, _mm256_sub_epi8(v, _mm256_set1_epi8('0'))),
                            _mm256_and_si256(letter, _mm256_sub_epi8(lower, _mm256_set1_epi8('a' - 10))));
        const __m256i bytes = _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(nibbles, _mm256_set1_epi16(0x0F)), 4),
                                              _mm256_srli_epi16(nibbles, 8));
        // packus works within each 128-bit half: eight bytes in each, gathered.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(bytes, _mm256_setzero_si256()), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + k), _mm256_castsi256_si128(packed));
    }
    return HexPairsFrom(k, P, N, Out);
}
#endif

// ---- WebAssembly SIMD128 -------------------------------------------------------------

#if defined(__wasm_simd128__)
inline uint32_t Simd128Stops16(v128_t V) {
    const v128_t control =
        wasm_v128_andnot(wasm_i8x16_lt(V, wasm_i8x16_splat(0x20)), wasm_i8x16_eq(V, wasm_i8x16_splat('\t')));
    const v128_t closeOrDel = wasm_i8x16_eq(wasm_v128_or(V, wasm_i8x16_splat(2)), wasm_i8x16_splat(0x7F));
    const v128_t open = wasm_i8x16_eq(V, wasm_i8x16_splat('{'));
    const v128_t backslash = wasm_i8x16_eq(V, wasm_i8x16_splat('\\'));
    return wasm_i8x16_bitmask(wasm_v128_or(wasm_v128_or(control, closeOrDel), wasm_v128_or(open, backslash)));
}

uint64_t Simd128Block(const unsigned char* P) {
    uint64_t bits = 0;
    for (int j = 0; j < 4; ++j) bits |= uint64_t(Simd128Stops16(wasm_v128_load(P + 16 * j))) << (16 * j);
    return bits;
}

void Simd128StopBits(const unsigned char* P, size_t N, uint64_t* Bits) { StopBitsBy(Simd128Block, P, N, Bits); }

size_t Simd128HexPairs(const unsigned char* P, size_t N, unsigned char* Out) {
    size_t k = 0;
    for (; 2 * k + 16 <= N; k += 8) {
        const v128_t v = wasm_v128_load(P + 2 * k);
        const v128_t lower = wasm_v128_or(v, wasm_i8x16_splat(0x20));
        const v128_t digit =
            wasm_v128_and(wasm_u8x16_ge(v, wasm_i8x16_splat('0')), wasm_u8x16_le(v, wasm_i8x16_splat('9')));
        const v128_t letter =
            wasm_v128_and(wasm_u8x16_ge(lower, wasm_i8x16_splat('a')), wasm_u8x16_le(lower, wasm_i8x16_splat('f')));
        if (wasm_i8x16_bitmask(wasm_v128_or(digit, letter)) != 0xFFFF) break;
        const v128_t nibbles = wasm_v128_or(wasm_v128_and(digit, wasm_i8x16_sub(v, wasm_i8x16_splat('0'))),
                                            wasm_v128_and(letter, wasm_i8x16_sub(lower, wasm_i8x16_splat('a' - 10))));
        const v128_t bytes =
            wasm_v128_or(wasm_i16x8_shl(wasm_v128_and(nibbles, wasm_i16x8_splat(0x0F)), 4), wasm_u16x8_shr(nibbles, 8));
        wasm_v128_store64_lane(Out + k, wasm_u8x16_narrow_i16x8(bytes, bytes), 0);
    }
    return HexPairsFrom(k, P, N, Out);
}
#endif

// ---- NEON (every AArch64 processor) --------------------------------------------------

#if defined(__aarch64__)
// The same tests as SSE2's, with unsigned compares: a control byte is below
// 0x20 but not tab, and 0x80..0xFF go with DEL and "}".
inline uint8x16_t NeonStops16(uint8x16_t V) {
    const uint8x16_t control = vbicq_u8(vcltq_u8(V, vdupq_n_u8(0x20)), vceqq_u8(V, vdupq_n_u8('\t')));
    const uint8x16_t highOrDel = vcgeq_u8(V, vdupq_n_u8(0x7F));
    const uint8x16_t close = vceqq_u8(V, vdupq_n_u8('}'));
    const uint8x16_t open = vceqq_u8(V, vdupq_n_u8('{'));
    const uint8x16_t backslash = vceqq_u8(V, vdupq_n_u8('\\'));
    return vorrq_u8(vorrq_u8(control, highOrDel), vorrq_u8(close, vorrq_u8(open, backslash)));
}

// NEON has no movemask: each byte keeps the one bit of its position in its
// group of eight, and three rounds of pairwise adds gather 64 bytes' bits into
// one word, the first byte's lowest.
uint64_t NeonBlock(const unsigned char* P) {
    static constexpr uint8_t kPositions[16] = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    const uint8x16_t positions = vld1q_u8(kPositions);
    uint8x16_t m[4];
    for (int j = 0; j < 4; ++j) m[j] = vandq_u8(NeonStops16(vld1q_u8(P + 16 * j)), positions);
    const uint8x16_t sum = vpaddq_u8(vpaddq_u8(m[0], m[1]), vpaddq_u8(m[2], m[3]));
    return vgetq_lane_u64(vreinterpretq_u64_u8(vpaddq_u8(sum, sum)), 0);
}

void NeonStopBits(const unsigned char* P, size_t N, uint64_t* Bits) { StopBitsBy(NeonBlock, P, N, Bits); }

size_t NeonHexPairs(const unsigned char* P, size_t N, unsigned char* Out) {
    size_t k = 0;
    for (; 2 * k + 16 <= N; k += 8) {
        const uint8x16_t v = vld1q_u8(P + 2 * k);
        const uint8x16_t lower = vorrq_u8(v, vdupq_n_u8(0x20));
        const uint8x16_t digit = vandq_u8(vcgeq_u8(v, vdupq_n_u8('0')), vcleq_u8(v, vdupq_n_u8('9')));
        const uint8x16_t letter = vandq_u8(vcgeq_u8(lower, vdupq_n_u8('a')), vcleq_u8(lower, vdupq_n_u8('f')));
        if (vminvq_u8(vorrq_u8(digit, letter)) != 0xFF) break;
        const uint8x16_t nibbles = vorrq_u8(vandq_u8(digit, vsubq_u8(v, vdupq_n_u8('0'))),
                                            vandq_u8(letter, vsubq_u8(lower, vdupq_n_u8('a' - 10))));
        // The first of each pair is the high nibble.
        const uint8x8_t high = vget_low_u8(vuzp1q_u8(nibbles, nibbles));
        const uint8x8_t low = vget_low_u8(vuzp2q_u8(nibbles, nibbles));
        vst1_u8(Out + k, vorr_u8(vshl_n_u8(high, 4), low));
    }
    return HexPairsFrom(k, P, N, Out);
}
#endif

// ---- the forms and the choice ------------------------------------------------------

constexpr TScanKernels kScalar{TScanPath::Scalar, "scalar", ScalarStopBits, ScalarHexPairs};
#if defined(TARNOCK_SCAN_X86)
constexpr TScanKernels kSse2{TScanPath::Sse2, "sse2", Sse2StopBits, Sse2HexPairs};
constexpr TScanKernels kAvx2{TScanPath::Avx2, "avx2", Avx2StopBits, Avx2HexPairs};
#endif
#if defined(__wasm_simd128__)
constexpr TScanKernels kSimd128{TScanPath::Simd128, "simd128", Simd128StopBits, Simd128HexPairs};
#endif
#if defined(__aarch64__)
constexpr TScanKernels kNeon{TScanPath::Neon, "neon", NeonStopBits, NeonHexPairs};
#endif

// The set for a path, null where this build or processor does not run it.
const TScanKernels* KernelsOf(TScanPath Path) {
    switch (Path) {
        case TScanPath::Scalar: return &kScalar;
#if defined(TARNOCK_SCAN_X86)
        case TScanPath::Sse2: __builtin_cpu_init(); return __builtin_cpu_supports("sse2") ? &kSse2 : nullptr;
        case TScanPath::Avx2: __builtin_cpu_init(); return __builtin_cpu_supports("avx2") ? &kAvx2 : nullptr;
#endif
#if defined(__wasm_simd128__)
        case TScanPath::Simd128: return &kSimd128;
#endif
#if defined(__aarch64__)
        case TScanPath::Neon: return &kNeon;
#endif
        default: return nullptr;
    }
}

constexpr TScanPath kBestFirst[] = {TScanPath::Avx2, TScanPath::Neon, TScanPath::Simd128, TScanPath::Sse2,
                                     TScanPath::Scalar};

const TScanKernels* Best() {
    for (TScanPath path : kBestFirst)
        if (const TScanKernels* k = KernelsOf(path)) return k;
    return &kScalar;
}

// What TARNOCK_SIMD names, when this build and processor run it.
const TScanKernels* Named(const char* Name) {
    if (!Name) return nullptr;
    for (TScanPath path : kBestFirst)
        if (const TScanKernels* k = KernelsOf(path); k && std::string_view(Name) == k->Name) return k;
    return nullptr;
}

// Constant-initialised: no code runs before main, and the first document
// makes the choice.
std::atomic<const TScanKernels*> gChosen{nullptr};

}  // namespace

const TScanKernels& ScanKernels() {
    const TScanKernels* k = gChosen.load(std::memory_order_acquire);
    if (!k) {
        const TScanKernels* named = Named(std::getenv("TARNOCK_SIMD"));
        k = named ? named : Best();
        gChosen.store(k, std::memory_order_release);
    }
    return *k;
}

std::vector<TScanPath> AvailableScanPaths() {
    std::vector<TScanPath> paths;
    for (TScanPath path : {TScanPath::Scalar, TScanPath::Sse2, TScanPath::Avx2, TScanPath::Simd128, TScanPath::Neon})
        if (KernelsOf(path)) paths.push_back(path);
    return paths;
}

bool SetScanPath(TScanPath Path) {
    const TScanKernels* k = KernelsOf(Path);
    if (!k) return false;
    gChosen.store(k, std::memory_order_release);
    return true;
}

}  // namespace tarnock::rtf
