// The PNG encoder: 8-bit RGB or RGBA, each row with the "Sub" filter, the
// image data deflated by zlib. Without zlib (the WebAssembly build has no
// copy of it offline) the data goes into stored deflate blocks: larger, as
// valid. The checksums are computed here either way.
#include <algorithm>
#include <array>

#include "Raster.h"

#ifdef TARNOCK_HAVE_ZLIB
#include <zlib.h>
#endif

namespace tarnock::pictures {
namespace {

const std::array<uint32_t, 256>& CrcTable() {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

uint32_t Crc(const char* P, size_t N) {
    const auto& t = CrcTable();
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < N; ++i) c = t[(c ^ uint8_t(P[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void Put32(std::string& Out, uint32_t V) {
    const char b[4] = {char(V >> 24), char(V >> 16), char(V >> 8), char(V)};
    Out.append(b, 4);
}

void Chunk(std::string& Out, const char* Type, const std::string& Data) {
    Put32(Out, uint32_t(Data.size()));
    const size_t at = Out.size();
    Out.append(Type, 4);
    Out.append(Data);
    Put32(Out, Crc(Out.data() + at, Out.size() - at));
}

// A zlib stream of stored blocks (at most 65535 bytes each).
std::string Stored(const std::string& Raw) {
    std::string z;
    z.reserve(Raw.size() + Raw.size() / 65535 * 5 + 16);
    z.push_back(char(0x78));
    z.push_back(char(0x01));
    size_t at = 0;
    do {
        const size_t n = std::min<size_t>(65535, Raw.size() - at);
        const bool last = at + n == Raw.size();
        z.push_back(char(last ? 1 : 0));
        z.push_back(char(n & 0xFF));
        z.push_back(char(n >> 8));
        z.push_back(char(~n & 0xFF));
        z.push_back(char((~n >> 8) & 0xFF));
        z.append(Raw, at, n);
        at += n;
    } while (at < Raw.size());
    uint32_t a = 1, b = 0;
    for (char c : Raw) {
        a = (a + uint8_t(c)) % 65521;
        b = (b + a) % 65521;
    }
    Put32(z, b << 16 | a);
    return z;
}

std::string Deflate(const std::string& Raw) {
#ifdef TARNOCK_HAVE_ZLIB
    // The window and hash tables sized to the data: most pictures are small,
    // and zlib clears its tables for every stream.
    int windowBits = 9;
    while (windowBits < 15 && (size_t(1) << windowBits) < Raw.size()) ++windowBits;
    const int memLevel = std::clamp(windowBits - 6, 1, 8);
    z_stream z{};
    if (deflateInit2(&z, 6, Z_DEFLATED, windowBits, memLevel, Z_DEFAULT_STRATEGY) == Z_OK) {
        std::string out(deflateBound(&z, uLong(Raw.size())), '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Raw.data()));
        z.avail_in = uInt(Raw.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(out.size());
        const int status = deflate(&z, Z_FINISH);
        out.resize(z.total_out);
        deflateEnd(&z);
        if (status == Z_STREAM_END) return out;
    }
#endif
    return Stored(Raw);
}

}  // namespace

void EncodePng(const TRaster& Image, std::string& Out) {
    const int channels = Image.Alpha ? 4 : 3;
    const size_t rowBytes = size_t(Image.Width) * channels;
    std::string raw;
    raw.resize((rowBytes + 1) * Image.Height);
    char* o = raw.data();
    const uint8_t* s = Image.Rgba.data();
    for (int y = 0; y < Image.Height; ++y) {
        *o++ = 1;  // Sub: each byte less the same channel of the pixel to its left
        char* row = o;
        for (int x = 0; x < Image.Width; ++x, s += 4)
            for (int c = 0; c < channels; ++c) *o++ = char(s[c]);
        for (size_t i = rowBytes; i-- > size_t(channels);) row[i] = char(row[i] - row[i - channels]);
    }
    Out.clear();
    Out.append("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    Put32(header, uint32_t(Image.Width));
    Put32(header, uint32_t(Image.Height));
    header.push_back(8);                           // bits per channel
    header.push_back(char(Image.Alpha ? 6 : 2));   // RGBA or RGB
    header.append(std::string_view("\0\0\0", 3));  // deflate, adaptive filters, not interlaced
    Chunk(Out, "IHDR", header);
    Chunk(Out, "IDAT", Deflate(raw));
    Chunk(Out, "IEND", std::string());
}

}  // namespace tarnock::pictures
