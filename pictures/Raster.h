// Internal: decoded bitmaps, the bitmap decoders and the PNG encoder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnock::pictures {

// Pixels as 8-bit RGBA, top row first.
struct TRaster {
    int Width = 0, Height = 0;
    std::vector<uint8_t> Rgba;
    bool Alpha = false;  // some pixel is not opaque
};

// A packed DIB: header, colour masks, colour table and rows. Rows may start
// later (BitsOffset from the DIB's start, 0: right after the colour table), as
// in the records of an enhanced metafile. False for a damaged or unsupported
// bitmap (JPEG and PNG inside a DIB are not decoded).
bool DecodeDib(std::string_view Header, std::string_view Bits, TRaster& Out);
bool DecodePackedDib(std::string_view Dib, TRaster& Out);
// A device-dependent bitmap's rows, top row first.
bool DecodeDdb(std::string_view Bits, int Width, int Height, int BitsPerPixel, int RowBytes, TRaster& Out);

// The part of Image between the edges given in thousandths (negative edges
// are not margins here: they count as 0).
void Crop(TRaster& Image, int Left, int Top, int Right, int Bottom);

// PNG of the raster (RGB, or RGBA when it has transparency).
void EncodePng(const TRaster& Image, std::string& Out);

}  // namespace tarnock::pictures
