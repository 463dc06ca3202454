// Compressed RTF (Compressed.h): the header checked, the CRC, and the
// dictionary decoder.
#include "Compressed.h"

#include <array>
#include <cstdint>

namespace tarnock::rtf {
namespace {

constexpr size_t kHeaderBytes = 16;
// COMPSIZE counts the bytes after itself: the rest of the header and the
// contents.
constexpr size_t kSizeField = 4;
constexpr std::string_view kCompressedMagic = "LZFu";
constexpr std::string_view kRawMagic = "MELA";

// The dictionary every compressed body starts from: the text an RTF writer of
// the time began documents with, so that the first runs already find matches.
constexpr std::string_view kInitialDictionary =
    "{\\rtf1\\ansi\\mac\\deff0\\deftab720{\\fonttbl;}{\\f0\\fnil \\froman \\fswiss \\fmodern \\fscript "
    "\\fdecor MS Sans SerifSymbolArialTimes New RomanCourier{\\colortbl\\red0\\green0\\blue0\r\n"
    "\\par \\pard\\plain\\f0\\fs20\\b\\i\\u\\tab\\tx";
static_assert(kInitialDictionary.size() == 207);
constexpr size_t kDictionaryBytes = 4096;
// A run is one control byte and up to eight tokens; a reference (two bytes)
// copies at most 17 bytes, so the contents can grow at most this many times.
constexpr size_t kMaxExpansion = 9;

uint32_t LittleEndian32(std::string_view Bytes, size_t At) {
    return uint32_t(uint8_t(Bytes[At])) | uint32_t(uint8_t(Bytes[At + 1])) << 8 |
           uint32_t(uint8_t(Bytes[At + 2])) << 16 | uint32_t(uint8_t(Bytes[At + 3])) << 24;
}

// CRC-32 with the usual reflected polynomial, started at 0 and not inverted
// at the end, as compressed bodies carry it.
constexpr std::array<uint32_t, 256> kCrcTable = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        t[n] = c;
    }
    return t;
}();

uint32_t Crc(std::string_view Bytes) {
    uint32_t c = 0;
    for (unsigned char b : Bytes) c = kCrcTable[(c ^ b) & 0xFF] ^ (c >> 8);
    return c;
}

std::string Decode(std::string_view Contents, size_t RawSize) {
    std::array<char, kDictionaryBytes> dict{};
    kInitialDictionary.copy(dict.data(), kInitialDictionary.size());
    size_t write = kInitialDictionary.size();
    std::string out;
    out.reserve(RawSize);
    auto put = [&](char C) {
        if (out.size() == RawSize) throw TCompressedError("compressed RTF: longer than the raw size its header states");
        out.push_back(C);
        dict[write] = C;
        write = (write + 1) % kDictionaryBytes;
    };
    size_t i = 0;
    while (i < Contents.size()) {
        const uint8_t control = uint8_t(Contents[i++]);
        for (int bit = 0; bit < 8; ++bit) {
            if (i >= Contents.size()) {
                // The last run may stop early only where the text is complete.
                if (out.size() == RawSize) return out;
                throw TCompressedError("compressed RTF: the data ends before its end marker");
            }
            if (!(control & (1u << bit))) {
                put(Contents[i++]);
                continue;
            }
            if (i + 2 > Contents.size()) throw TCompressedError("compressed RTF: the data ends inside a reference");
            const uint16_t ref = uint16_t(uint8_t(Contents[i]) << 8 | uint8_t(Contents[i + 1]));
            i += 2;
            size_t from = ref >> 4;
            const size_t length = (ref & 15) + 2;
            if (from == write) {  // the end marker
                if (out.size() != RawSize)
                    throw TCompressedError("compressed RTF: shorter than the raw size its header states (" +
                                           std::to_string(out.size()) + " of " + std::to_string(RawSize) + " bytes)");
                return out;
            }
            // A reference may overlap what it writes: byte by byte.
            for (size_t k = 0; k < length; ++k, from = (from + 1) % kDictionaryBytes) put(dict[from]);
        }
    }
    if (out.size() == RawSize) return out;
    throw TCompressedError("compressed RTF: the data ends before its end marker");
}

}  // namespace

bool IsCompressed(std::string_view Bytes) {
    if (Bytes.size() < kHeaderBytes) return false;
    const std::string_view magic = Bytes.substr(8, 4);
    return magic == kCompressedMagic || magic == kRawMagic;
}

std::string Decompress(std::string_view Bytes) {
    if (!IsCompressed(Bytes)) throw TCompressedError("compressed RTF: no LZFu or MELA header");
    const size_t compSize = LittleEndian32(Bytes, 0);
    const size_t rawSize = LittleEndian32(Bytes, 4);
    const uint32_t crc = LittleEndian32(Bytes, 12);
    if (compSize < kHeaderBytes - kSizeField)
        throw TCompressedError("compressed RTF: the compressed size in the header is smaller than the header");
    if (compSize > Bytes.size() - kSizeField)
        throw TCompressedError("compressed RTF: truncated (the header states " + std::to_string(compSize + kSizeField) +
                               " bytes, there are " + std::to_string(Bytes.size()) + ")");
    if (rawSize > kMaxDecompressedBytes)
        throw TCompressedError("compressed RTF: the raw size in the header (" + std::to_string(rawSize) +
                               " bytes) is over the limit of " + std::to_string(kMaxDecompressedBytes));
    // Bytes past the stated size (padding of the property they came from)
    // are not part of the body.
    const std::string_view contents = Bytes.substr(kHeaderBytes, compSize + kSizeField - kHeaderBytes);
    if (Bytes.substr(8, 4) == kRawMagic) {
        if (rawSize > contents.size())
            throw TCompressedError("compressed RTF: truncated (the header states " + std::to_string(rawSize) +
                                   " bytes of RTF, there are " + std::to_string(contents.size()) + ")");
        return std::string(contents.substr(0, rawSize));
    }
    if (rawSize > contents.size() * kMaxExpansion)
        throw TCompressedError("compressed RTF: the raw size in the header (" + std::to_string(rawSize) +
                               " bytes) is more than the data can hold");
    if (Crc(contents) != crc) throw TCompressedError("compressed RTF: the CRC does not match (damaged data)");
    return Decode(contents, rawSize);
}

std::string_view DecompressIfCompressed(std::string_view Bytes, std::string& Holder) {
    if (!IsCompressed(Bytes)) return Bytes;
    Holder = Decompress(Bytes);
    return Holder;
}

}  // namespace tarnock::rtf
