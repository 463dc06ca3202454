/*
 * Builds one picture record from fuzz bytes, converts it and checks the image that comes out. The
 * first byte selects the kind and the cropping, and the rest describes the picture. One the
 * converter refuses ends the run quietly; one it accepts must be a PNG or an SVG that passes its
 * checks, or the process aborts.
 */
#include "FuzzMetafile.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "CodePages.h"
#include "Pictures.h"
#include "SvgCheck.h"

namespace tarnock::fuzz {

void MetafileEntry(const uint8_t* Data, size_t Size) {
    if (Size < 1) return;
    const uint8_t choice = Data[0];
    std::string_view bytes(reinterpret_cast<const char*>(Data) + 1, Size - 1);
    rtf::TPicture picture;
    switch (choice & 3) {
        case 0: picture.Kind = rtf::TPictureKind::Wmf; break;
        case 1: picture.Kind = rtf::TPictureKind::Emf; break;
        case 2: picture.Kind = rtf::TPictureKind::Bitmap; break;
        default:
            if (bytes.size() < 4) return;
            picture.Kind = rtf::TPictureKind::Bitmap;
            picture.Device = true;
            // Width and height become 1 to 256, never 0, and the depth 0 to 32: bytes 0, 255 and
            // 33 give 1, 256 and depth 0. RowBytes is taken as it comes, so it need not fit the
            // width.
            picture.PixelWidth = uint8_t(bytes[0]) + 1;
            picture.PixelHeight = uint8_t(bytes[1]) + 1;
            picture.BitsPerPixel = uint8_t(bytes[2]) % 33;
            picture.RowBytes = uint8_t(bytes[3]);
            bytes.remove_prefix(4);
    }
    if (choice & 4) {
        picture.CropLeft = 250;
        picture.CropRight = -500;
        picture.CropTop = 100;
        picture.CropBottom = 899;
    }
    picture.Bytes = bytes;
    pictures::TImage image;
    if (!pictures::Convert(picture, image)) return;
    auto fail = [](const std::string& What) {
        std::fprintf(stderr, "metafile entry: %s\n", What.c_str());
        std::abort();
    };
    // A null Type becomes an empty string, which ends in the unknown type failure below.
    const std::string_view type = image.Type ? image.Type : "";
    if (type == "image/png") {
        if (image.Bytes.compare(0, 8, "\x89PNG\r\n\x1a\n", 8) != 0) fail("PNG without its signature");
    } else if (type == "image/svg+xml") {
        if (image.Bytes.size() > pictures::kMaxSvgBytes + 4096) fail("SVG past its bound");
        if (!codepage::IsValidUtf8(image.Bytes)) fail("SVG not valid UTF-8");
        const std::string unsafe = test::UnsafeSvg(image.Bytes);
        if (!unsafe.empty()) fail("unsafe SVG: " + unsafe);
    } else {
        fail("unknown type");
    }
}

}  // namespace tarnock::fuzz
