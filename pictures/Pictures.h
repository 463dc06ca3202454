// Pictures a browser cannot show, made into ones it can: Windows bitmaps
// (device-independent and device-dependent) become PNG; Windows metafiles and
// enhanced metafiles become PNG when they only wrap a bitmap and SVG when they
// draw. The SVG holds only shapes, paths, text and PNG images as data: URLs;
// every number, colour and name in it is written here, never copied from the
// picture. Whatever the input, the work and the output stay bounded (the
// limits below); what cannot be drawn gives false.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "RtfReader.h"

namespace tarnock::pictures {

// A bitmap larger than this many pixels is not converted: 16 million pixels
// (4096 x 4096, a page scanned at 300 dpi fits) keep the decoded image under
// 64 MB whatever the header claims.
constexpr int64_t kMaxPixels = int64_t(1) << 24;
// Records a metafile is played for at most: real pictures have thousands, a
// hostile one cannot make the player run longer than this.
constexpr size_t kMaxRecords = size_t(1) << 20;
// The SVG of one picture is at most this long; a metafile that would draw
// more is not converted (the page says what was left out).
constexpr size_t kMaxSvgBytes = size_t(32) << 20;
// Objects (pens, brushes, fonts) a metafile may hold at once; the formats
// allow 65535, pictures use a few dozen.
constexpr size_t kMaxObjects = 4096;
// Nesting of saved drawing states (SaveDC).
constexpr size_t kMaxSavedStates = 256;

struct TImage {
    std::string Bytes;
    const char* Type = nullptr;  // "image/png" or "image/svg+xml"
};

// The picture as PNG or SVG; false when it is of a kind a browser shows as it
// is, or cannot be drawn. Crop (thousandths from each edge, TPicture's
// CropLeft...) is applied to bitmaps and to the SVG's view.
bool Convert(const rtf::TPicture& Picture, TImage& Out);

// The parts, for the tests and the fuzz targets.
// A packed device-independent bitmap (BITMAPINFOHEADER or BITMAPCOREHEADER,
// colour table, rows) to PNG.
bool DibToPng(std::string_view Dib, std::string& Png);
// Windows metafile (placeable or not) or enhanced metafile to PNG or SVG.
bool WmfToImage(std::string_view Bytes, TImage& Out);
bool EmfToImage(std::string_view Bytes, TImage& Out);

}  // namespace tarnock::pictures
