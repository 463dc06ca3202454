// The HTML5 writer's pictures: PNG, JPEG and GIF as data: URLs (or as files
// the caller stores, TOptions::SavePicture), checked against their
// signatures; bitmaps and metafiles converted to PNG or SVG first
// (pictures/); what cannot be drawn a comment saying what was left out.
#include "Pictures.h"
#include "Writer.h"

#include <algorithm>
#include <string>

namespace tarnock::html5 {
namespace {

// Pixels per twip as CSS counts them (96 px to the inch, 1440 twips).
constexpr int kTwipsPerPixel = 15;
// A picture is shown at most this many pixels wide or high (a page of the
// widest paper at 96 px to the inch is far less); a document's larger sizes
// are scaled down to it, keeping the shape.
constexpr int kMaxPicturePixels = 20000;

// What a picture's bytes are, by their signature; the kind the document
// names must agree.
const char* ImageType(const rtf::TPicture& P) {
    const std::string_view b = P.Bytes;
    const bool png = b.size() >= 8 && b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8);
    const bool jpeg = b.size() >= 3 && b.substr(0, 3) == "\xFF\xD8\xFF";
    const bool gif = b.size() >= 6 && (b.substr(0, 6) == "GIF87a" || b.substr(0, 6) == "GIF89a");
    switch (P.Kind) {
        case rtf::TPictureKind::Png: return png ? "image/png" : nullptr;
        case rtf::TPictureKind::Jpeg: return jpeg ? "image/jpeg" : nullptr;
        case rtf::TPictureKind::Other: return gif ? "image/gif" : nullptr;
        default: return nullptr;
    }
}

const char* KindName(rtf::TPictureKind Kind) {
    switch (Kind) {
        case rtf::TPictureKind::Png: return "PNG";
        case rtf::TPictureKind::Jpeg: return "JPEG";
        case rtf::TPictureKind::Emf: return "EMF";
        case rtf::TPictureKind::Wmf: return "WMF";
        case rtf::TPictureKind::Pict: return "Mac PICT";
        case rtf::TPictureKind::Bitmap: return "bitmap";
        default: return "unknown";
    }
}

void AppendBase64(TBuffer& Out, std::string_view Bytes) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto* s = reinterpret_cast<const unsigned char*>(Bytes.data());
    const size_t n = Bytes.size();
    char* o = Out.Extend((n + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        const uint32_t v = uint32_t(s[i]) << 16 | uint32_t(s[i + 1]) << 8 | s[i + 2];
        *o++ = kDigits[v >> 18];
        *o++ = kDigits[(v >> 12) & 63];
        *o++ = kDigits[(v >> 6) & 63];
        *o++ = kDigits[v & 63];
    }
    if (i < n) {
        const uint32_t v = uint32_t(s[i]) << 16 | (i + 1 < n ? uint32_t(s[i + 1]) << 8 : 0);
        *o++ = kDigits[v >> 18];
        *o++ = kDigits[(v >> 12) & 63];
        *o++ = i + 1 < n ? kDigits[(v >> 6) & 63] : '=';
        *o++ = '=';
    }
}

}  // namespace

void THtml5Writer::Picture(const rtf::TPicture& P) {
    if (!FOptions.Images || !Shown(P.Format) || (FHeaderMode != THeaderMode::None && HeaderMuted())) return;
    EnsureParagraph();
    TBuffer& d = *FDest;
    FParaHasContent = true;
    const char* type = P.Dropped ? nullptr : ImageType(P);
    pictures::TImage converted;
    std::string_view bytes = P.Bytes;
    if (!type && !P.Dropped) {
        const bool convertible =
            P.Kind == rtf::TPictureKind::Bitmap || P.Kind == rtf::TPictureKind::Wmf || P.Kind == rtf::TPictureKind::Emf;
        if (FCollecting) {
            // The first of two passes keeps only the style sheet: the
            // picture's run is styled as if it were drawn, without the work.
            if (convertible) type = "image/png";
        } else if (convertible && pictures::Convert(P, converted)) {
            type = converted.Type;
            bytes = converted.Bytes;
        }
    }
    if (!type) {
        d.append("<!-- picture left out: ");
        d.append(KindName(P.Kind));
        if (P.Dropped)
            d.append(", too large");
        else if (P.Kind == rtf::TPictureKind::Png || P.Kind == rtf::TPictureKind::Jpeg)
            d.append(", its bytes are no such picture");
        if (P.Width > 0 && P.Height > 0) {
            d.append(", ");
            d.append(std::to_string(P.Width / kTwipsPerPixel));
            d.append(" x ");
            d.append(std::to_string(P.Height / kTwipsPerPixel));
            d.append(" px");
        }
        d.append(" -->");
        return;
    }
    if (FCurrent) {
        const TCharFormat format = FCurrent->Format;
        SyncInlines(format);
    }
    if (FCollecting) return;
    if (FLinkPending) OpenPendingLink();
    if (FOptions.SavePicture) {
        d.append("<img src=\"");
        AppendEscaped(d, FOptions.SavePicture(bytes, type), true);
    } else {
        d.append("<img src=\"data:");
        d.append(type);
        d.append(";base64,");
        AppendBase64(d, bytes);
    }
    d.push_back('"');
    if (P.Width > 0 && P.Height > 0) {
        long long w = std::max(1, P.Width / kTwipsPerPixel), h = std::max(1, P.Height / kTwipsPerPixel);
        if (w > kMaxPicturePixels || h > kMaxPicturePixels) {
            const long long most = std::max(w, h);
            w = std::max(1LL, w * kMaxPicturePixels / most);
            h = std::max(1LL, h * kMaxPicturePixels / most);
        }
        d.append(" width=\"");
        d.append(std::to_string(w));
        d.append("\" height=\"");
        d.append(std::to_string(h));
        d.push_back('"');
    }
    d.append(" alt=\"\">");
}

}  // namespace tarnock::html5
