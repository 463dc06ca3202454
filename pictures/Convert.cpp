// Which converter a picture goes to, by the kind the document names, checked
// against the bytes: a device-independent bitmap starts with its header's
// size, a placeable metafile with its key, an enhanced one with its header
// record.
#include "Bytes.h"
#include "Pictures.h"
#include "Raster.h"

namespace tarnock::pictures {

bool PlayWmf(std::string_view Bytes, const rtf::TPicture& Picture, TImage& Out);
bool PlayEmf(std::string_view Bytes, const rtf::TPicture& Picture, TImage& Out);

namespace {

bool Png(TRaster& Raster, const rtf::TPicture& P, TImage& Out) {
    Crop(Raster, P.CropLeft, P.CropTop, P.CropRight, P.CropBottom);
    EncodePng(Raster, Out.Bytes);
    Out.Type = "image/png";
    return true;
}

}  // namespace

bool Convert(const rtf::TPicture& P, TImage& Out) {
    Out = TImage{};
    if (P.Dropped || P.Bytes.empty()) return false;
    TRaster raster;
    switch (P.Kind) {
        case rtf::TPictureKind::Bitmap:
            if (P.Device) {
                if (!DecodeDdb(P.Bytes, P.PixelWidth, P.PixelHeight, P.BitsPerPixel, P.RowBytes, raster)) return false;
            } else if (!DecodePackedDib(P.Bytes, raster)) {
                return false;
            }
            return Png(raster, P, Out);
        case rtf::TPictureKind::Wmf: return PlayWmf(P.Bytes, P, Out);
        case rtf::TPictureKind::Emf: return PlayEmf(P.Bytes, P, Out);
        default: return false;
    }
}

}  // namespace tarnock::pictures
