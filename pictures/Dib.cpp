// Windows bitmaps decoded to RGBA: device-independent ones (the core and the
// info header and its later versions; 1, 4, 8, 16, 24 and 32 bits; colour
// tables, bit-field masks, bottom-up and top-down rows, RLE4 and RLE8) and
// device-dependent ones (\wbitmap: rows without a header).
#include <algorithm>
#include <array>

#include "Bytes.h"
#include "Pictures.h"
#include "Raster.h"

namespace tarnock::pictures {
namespace {

// Pixels a byte of RLE data may stand for: a two-byte run paints 255 (the
// end-of-line and delta escapes skip more, but pictures rarely lean on them).
constexpr int64_t kMaxRlePixelsPerByte = 128;

enum : uint32_t { kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3, kBiAlphaBitfields = 6 };

struct TDibInfo {
    int Width = 0, Height = 0;
    bool TopDown = false;
    int Bits = 0;
    uint32_t Compression = kBiRgb;
    std::array<uint32_t, 4> Masks{};  // red, green, blue, alpha
    std::vector<uint32_t> Palette;    // 0x00RRGGBB
    size_t InfoSize = 0;              // header, masks and colour table
};

bool ReadInfo(std::string_view B, TDibInfo& I) {
    const uint32_t size = U32(B, 0);
    size_t entry = 4;
    if (size == 12) {  // BITMAPCOREHEADER
        if (B.size() < 12) return false;
        I.Width = int(U16(B, 4));
        I.Height = int(U16(B, 6));
        I.Bits = int(U16(B, 10));
        entry = 3;
    } else if (size >= 40 && size <= 124) {
        if (B.size() < size) return false;
        I.Width = S32(B, 4);
        const int32_t h = S32(B, 8);
        if (h == INT32_MIN) return false;
        I.TopDown = h < 0;
        I.Height = h < 0 ? -h : h;
        I.Bits = int(U16(B, 14));
        I.Compression = U32(B, 16);
    } else {
        return false;
    }
    if (I.Width <= 0 || I.Height <= 0 || int64_t(I.Width) * I.Height > kMaxPixels) return false;
    switch (I.Bits) {
        case 1:
        case 4:
        case 8:
        case 16:
        case 24:
        case 32: break;
        default: return false;
    }
    size_t at = size;
    if (I.Compression == kBiBitfields || I.Compression == kBiAlphaBitfields) {
        if (I.Bits != 16 && I.Bits != 32) return false;
        const int count = I.Compression == kBiAlphaBitfields ? 4 : 3;
        if (size >= 52) {  // the masks are part of the later headers
            for (int i = 0; i < count; ++i) I.Masks[i] = U32(B, 40 + 4 * i);
        } else {
            if (B.size() < at + 4 * count) return false;
            for (int i = 0; i < count; ++i) I.Masks[i] = U32(B, at + 4 * i);
            at += 4 * count;
        }
    } else if (I.Compression == kBiRle8) {
        if (I.Bits != 8) return false;
    } else if (I.Compression == kBiRle4) {
        if (I.Bits != 4) return false;
    } else if (I.Compression != kBiRgb) {
        return false;
    } else if (I.Bits == 16) {
        I.Masks = {0x7C00, 0x03E0, 0x001F, 0};
    } else if (I.Bits == 32) {
        I.Masks = {0xFF0000, 0xFF00, 0xFF, 0};
    }
    if (I.TopDown && (I.Compression == kBiRle8 || I.Compression == kBiRle4)) return false;
    // The colour table: as many entries as the header says (bounded by the
    // depth), all of them when it says 0.
    size_t colours = 0;
    if (I.Bits <= 8) {
        const uint32_t used = size >= 40 ? U32(B, 32) : 0;
        colours = used == 0 || used > (1u << I.Bits) ? (1u << I.Bits) : used;
    }
    if (B.size() < at + colours * entry) {
        // Some writers leave a short table out; what is there is used.
        colours = (B.size() - std::min(B.size(), at)) / entry;
        if (I.Bits <= 8 && colours == 0) return false;
    }
    I.Palette.resize(colours);
    for (size_t i = 0; i < colours; ++i)
        I.Palette[i] = U8(B, at + i * entry) | U8(B, at + i * entry + 1) << 8 | U8(B, at + i * entry + 2) << 16;
    I.InfoSize = at + colours * entry;
    return true;
}

// One channel from a masked value, scaled to 8 bits.
struct TChannel {
    uint32_t Mask = 0;
    int Shift = 0;
    uint32_t Max = 0;
    explicit TChannel(uint32_t M) : Mask(M) {
        if (!M) return;
        while (!(M & 1)) {
            M >>= 1;
            ++Shift;
        }
        Max = M;
    }
    uint8_t Get(uint32_t V) const { return Max ? uint8_t(uint64_t((V & Mask) >> Shift) * 255 / Max) : 0; }
};

void Put(TRaster& R, int X, int Y, uint32_t Rgb, uint8_t A = 255) {
    uint8_t* p = &R.Rgba[(size_t(Y) * R.Width + X) * 4];
    p[0] = uint8_t(Rgb >> 16);
    p[1] = uint8_t(Rgb >> 8);
    p[2] = uint8_t(Rgb);
    p[3] = A;
}

uint32_t Colour(const TDibInfo& I, uint32_t Index) { return Index < I.Palette.size() ? I.Palette[Index] : 0; }

bool DecodeRows(const TDibInfo& I, std::string_view Bits, size_t Stride, bool TopDown, TRaster& R) {
    // Rows the data has room for; a short last part leaves the rest white, as
    // a viewer shows a truncated file.
    if (Stride == 0) return false;
    const size_t rows = std::min<size_t>(I.Height, Bits.size() / Stride);
    if (rows == 0) return false;
    const auto* s = reinterpret_cast<const uint8_t*>(Bits.data());
    const TChannel red(I.Masks[0]), green(I.Masks[1]), blue(I.Masks[2]), alpha(I.Masks[3]);
    for (size_t row = 0; row < rows; ++row) {
        const int y = TopDown ? int(row) : I.Height - 1 - int(row);
        const uint8_t* p = s + row * Stride;
        for (int x = 0; x < I.Width; ++x) {
            switch (I.Bits) {
                case 1: Put(R, x, y, Colour(I, p[x >> 3] >> (7 - (x & 7)) & 1)); break;
                case 4: Put(R, x, y, Colour(I, x & 1 ? p[x >> 1] & 15 : p[x >> 1] >> 4)); break;
                case 8: Put(R, x, y, Colour(I, p[x])); break;
                case 24: Put(R, x, y, p[3 * x] | p[3 * x + 1] << 8 | uint32_t(p[3 * x + 2]) << 16); break;
                default: {
                    const uint32_t v =
                        I.Bits == 16 ? p[2 * x] | p[2 * x + 1] << 8
                                     : p[4 * x] | p[4 * x + 1] << 8 | p[4 * x + 2] << 16 | uint32_t(p[4 * x + 3]) << 24;
                    const uint8_t a = I.Masks[3] ? alpha.Get(v) : 255;
                    if (a != 255) R.Alpha = true;
                    Put(R, x, y, red.Get(v) << 16 | green.Get(v) << 8 | blue.Get(v), a);
                }
            }
        }
    }
    return true;
}

// RLE8 and RLE4: runs and literal stretches, with end-of-line, end-of-bitmap
// and delta escapes. Pixels never set stay transparent, as Windows leaves
// them untouched.
bool DecodeRle(const TDibInfo& I, std::string_view Bits, TRaster& R) {
    R.Alpha = true;
    const bool four = I.Compression == kBiRle4;
    int x = 0, y = 0;  // y counts from the bottom row
    auto put = [&](uint32_t Index) {
        if (x < I.Width && y < I.Height) Put(R, x, I.Height - 1 - y, Colour(I, Index));
        ++x;
    };
    size_t i = 0;
    const size_t n = Bits.size();
    bool any = false;
    while (i + 1 < n && y < I.Height) {
        const uint8_t count = uint8_t(Bits[i]), value = uint8_t(Bits[i + 1]);
        i += 2;
        if (count > 0) {
            for (int k = 0; k < count && x < I.Width; ++k) put(four ? (k & 1 ? value & 15 : value >> 4) : value);
            any = true;
        } else if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            if (i + 1 >= n) break;
            x += uint8_t(Bits[i]);
            y += uint8_t(Bits[i + 1]);
            i += 2;
        } else {
            const size_t bytes = four ? (value + 1) / 2 : value;
            if (i + bytes > n) break;
            for (int k = 0; k < value && x < I.Width; ++k) {
                const uint8_t b = uint8_t(Bits[i + (four ? k / 2 : k)]);
                put(four ? (k & 1 ? b & 15 : b >> 4) : b);
            }
            i += (bytes + 1) & ~size_t(1);  // literal stretches are padded to a word
            any = true;
        }
    }
    return any;
}

}  // namespace

bool DecodeDib(std::string_view Header, std::string_view Bits, TRaster& Out) {
    TDibInfo info;
    if (!ReadInfo(Header, info)) return false;
    Out = TRaster{};
    if (info.Compression == kBiRle8 || info.Compression == kBiRle4) {
        // A run of two bytes paints at most 255 pixels: a bitmap far larger
        // than its runs can paint is refused before its pixels are made, so
        // a few bytes cannot cost the work of a full-size picture.
        if (int64_t(info.Width) * info.Height > int64_t(Bits.size()) * kMaxRlePixelsPerByte + 65536) return false;
        Out.Width = info.Width;
        Out.Height = info.Height;
        Out.Rgba.assign(size_t(info.Width) * info.Height * 4, 0);
        return DecodeRle(info, Bits, Out);
    }
    const size_t stride = (size_t(info.Width) * info.Bits + 31) / 32 * 4;
    // Rows cut short are drawn as far as they go, but at least half of them
    // must be there: a few bytes cannot claim a full-size picture.
    if (Bits.size() / stride * 2 < size_t(info.Height)) return false;
    Out.Width = info.Width;
    Out.Height = info.Height;
    Out.Rgba.assign(size_t(info.Width) * info.Height * 4, 255);
    return DecodeRows(info, Bits, stride, info.TopDown, Out);
}

bool DecodePackedDib(std::string_view Dib, TRaster& Out) {
    TDibInfo info;
    if (!ReadInfo(Dib, info)) return false;
    return DecodeDib(Dib, Dib.substr(info.InfoSize), Out);
}

bool DecodeDdb(std::string_view Bits, int Width, int Height, int BitsPerPixel, int RowBytes, TRaster& Out) {
    TDibInfo info;
    info.Width = Width;
    info.Height = Height;
    info.Bits = BitsPerPixel;
    if (Width <= 0 || Height <= 0 || int64_t(Width) * Height > kMaxPixels) return false;
    switch (BitsPerPixel) {
        case 1: info.Palette = {0x000000, 0xFFFFFF}; break;
        case 4:
            // The 16 colours of the standard VGA palette.
            info.Palette = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                            0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
            break;
        case 8:
            // No palette travels with the bits: levels of grey.
            info.Palette.resize(256);
            for (uint32_t i = 0; i < 256; ++i) info.Palette[i] = i * 0x010101;
            break;
        case 16: info.Masks = {0x7C00, 0x03E0, 0x001F, 0}; break;
        case 24: break;
        case 32: info.Masks = {0xFF0000, 0xFF00, 0xFF, 0}; break;
        default: return false;
    }
    // Device rows are padded to a word.
    const size_t least = (size_t(Width) * BitsPerPixel + 15) / 16 * 2;
    const size_t stride = RowBytes > 0 && size_t(RowBytes) >= (size_t(Width) * BitsPerPixel + 7) / 8 ? RowBytes : least;
    if (Bits.size() / stride * 2 < size_t(Height)) return false;
    Out = TRaster{};
    Out.Width = Width;
    Out.Height = Height;
    Out.Rgba.assign(size_t(Width) * Height * 4, 255);
    return DecodeRows(info, Bits, stride, true, Out);
}

void Crop(TRaster& R, int Left, int Top, int Right, int Bottom) {
    auto edge = [](int Thousandths, int Size) { return int(int64_t(std::clamp(Thousandths, 0, 999)) * Size / 1000); };
    const int x0 = edge(Left, R.Width), x1 = R.Width - edge(Right, R.Width);
    const int y0 = edge(Top, R.Height), y1 = R.Height - edge(Bottom, R.Height);
    if (x1 <= x0 || y1 <= y0 || (x0 == 0 && y0 == 0 && x1 == R.Width && y1 == R.Height)) return;
    const int w = x1 - x0;
    std::vector<uint8_t> rgba(size_t(w) * (y1 - y0) * 4);
    for (int y = y0; y < y1; ++y)
        std::copy_n(&R.Rgba[(size_t(y) * R.Width + x0) * 4], size_t(w) * 4, &rgba[size_t(y - y0) * w * 4]);
    R.Rgba = std::move(rgba);
    R.Width = w;
    R.Height = y1 - y0;
}

bool DibToPng(std::string_view Dib, std::string& Png) {
    TRaster raster;
    if (!DecodePackedDib(Dib, raster)) return false;
    EncodePng(raster, Png);
    return true;
}

}  // namespace tarnock::pictures
