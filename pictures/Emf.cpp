// Enhanced metafiles played on the SVG device: the header gives the frame,
// then the records in order, each size-checked against what is left. EMF+
// records ride in comments and are passed over: the plain records that
// follow them draw the same picture.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Bytes.h"
#include "CodePages.h"
#include "Player.h"

namespace tarnock::pictures {
namespace {

// Plays an enhanced metafile held in memory as calls on a TPlayer, which builds the image. Play
// checks the header, works out the picture's frame in device pixels, then walks the records and
// hands each one to Record, which decodes its fields and calls the player or one of the helpers
// for shapes, bitmaps, text and transforms. What one record leaves for the next lives in FPlayer:
// its object table, its path and its state S, which the mapping and colour records edit directly.
// Records must therefore be played in file order, and Finish comes last because it needs
// everything drawn before it.
constexpr uint32_t kEmfSignature = 0x464D4520;  // " EMF"
// The two raster operations acted on: copy the source bitmap, and fill with the brush. BitBlt and
// StretchBlt test for both, StretchDIBits for the first; other codes in those records draw
// nothing.
constexpr uint32_t kSrcCopy = 0x00CC0020;
constexpr uint32_t kPatCopy = 0x00F00021;

// The values are the record types in the file and must not change. Poly also relies on the 16-bit
// types 85 to 91 standing in the same order as the 32-bit types 2 to 8.
enum : uint32_t {
    kHeader = 1,
    kPolyBezier = 2,
    kPolygon = 3,
    kPolyline = 4,
    kPolyBezierTo = 5,
    kPolylineTo = 6,
    kPolyPolyline = 7,
    kPolyPolygon = 8,
    kSetWindowExtEx = 9,
    kSetWindowOrgEx = 10,
    kSetViewportExtEx = 11,
    kSetViewportOrgEx = 12,
    kEof = 14,
    kSetMapMode = 17,
    kSetPolyFillMode = 19,
    kSetTextAlign = 22,
    kSetTextColor = 24,
    kSetBkColor = 25,
    kMoveToEx = 27,
    kSaveDc = 33,
    kRestoreDc = 34,
    kSetWorldTransform = 35,
    kModifyWorldTransform = 36,
    kSelectObject = 37,
    kCreatePen = 38,
    kCreateBrushIndirect = 39,
    kDeleteObject = 40,
    kEllipse = 42,
    kRectangle = 43,
    kRoundRect = 44,
    kLineTo = 54,
    kBeginPath = 59,
    kEndPath = 60,
    kCloseFigure = 61,
    kFillPath = 62,
    kStrokeAndFillPath = 63,
    kStrokePath = 64,
    kAbortPath = 68,
    kCreatePalette = 49,
    kCreateMonoBrush = 93,
    kCreateDibPatternBrushPt = 94,
    kBitBlt = 76,
    kStretchBlt = 77,
    kSetDiBitsToDevice = 80,
    kStretchDiBits = 81,
    kExtCreateFontIndirectW = 82,
    kExtTextOutA = 83,
    kExtTextOutW = 84,
    kPolyBezier16 = 85,
    kPolygon16 = 86,
    kPolyline16 = 87,
    kPolyBezierTo16 = 88,
    kPolylineTo16 = 89,
    kPolyPolyline16 = 90,
    kPolyPolygon16 = 91,
    kExtCreatePen = 95,
    kAlphaBlend = 114,
};

// Copies the bits with memcpy, since reading an integer through a float pointer is undefined
// behaviour. Infinity and NaN become 0, so later arithmetic starts from finite numbers.
float F32(std::string_view B, size_t At) {
    const uint32_t v = U32(B, At);
    float f;
    std::memcpy(&f, &v, 4);
    return std::isfinite(f) ? f : 0.0f;
}

// One object plays one picture: FPlayer keeps its drawing and state after Play, so a second call
// would draw on top of the first.
class TEmf {
public:
    explicit TEmf(std::string_view Bytes) : FB(Bytes) {}

    // Out is written in Finish, after its last check, so on false it is as the caller left it.
    bool Play(TImage& Out, const rtf::TPicture* Picture) {
        // 88 bytes is the end of the last header field read below, the device height in
        // millimetres at 84.
        if (FB.size() < 88 || U32(FB, 0) != kHeader || U32(FB, 40) != kEmfSignature) return false;
        // The frame (hundredths of a millimetre) in the reference device's
        // pixels; the bounds when the device sizes are missing.
        const double devW = S32(FB, 72), devH = S32(FB, 76), mmW = S32(FB, 80), mmH = S32(FB, 84);
        // The bounds include their right and bottom edges, hence the 1 added: left 0 and right 99
        // give a width of 100. The subtraction is done in double, so extreme coordinates cannot
        // overflow an int.
        double x = S32(FB, 8), y = S32(FB, 12), w = double(S32(FB, 16)) - x + 1, h = double(S32(FB, 20)) - y + 1;
        // A device 1920 pixels and 480 mm wide gives 4 pixels per mm, so a frame 10000 hundredths
        // of a millimetre wide becomes 10000 / 100 * 4 = 400 pixels. The two ratios stay in the
        // player, where Map needs them for the metric mapping modes, so they must be set before
        // the first record is played.
        if (devW > 0 && devH > 0 && mmW > 0 && mmH > 0) {
            FPlayer.PixelsPerMmX = devW / mmW;
            FPlayer.PixelsPerMmY = devH / mmH;
            const double fx = S32(FB, 24), fy = S32(FB, 28), fr = S32(FB, 32), fb = S32(FB, 36);
            // An empty or reversed frame leaves the bounds in place.
            if (fr > fx && fb > fy) {
                x = fx / 100 * FPlayer.PixelsPerMmX;
                y = fy / 100 * FPlayer.PixelsPerMmY;
                w = (fr - fx) / 100 * FPlayer.PixelsPerMmX;
                h = (fb - fy) / 100 * FPlayer.PixelsPerMmY;
            }
        }
        // Starts at the header, which is a record like the others; Record has no case for its type
        // and passes over it.
        size_t at = 0;
        for (size_t records = 0; records < kMaxRecords && at + 8 <= FB.size() && !FPlayer.Full(); ++records) {
            const uint32_t type = U32(FB, at), size = U32(FB, at + 4);
            // A size below 8 does not even cover the type and size fields, and 0 would keep the
            // loop on the same record. Comparing with what is left, instead of adding size to at,
            // cannot overflow. A bad size ends the playing, but what was drawn before it still
            // goes to Finish.
            if (size < 8 || size > FB.size() - at) break;
            if (type == kEof) break;
            // The record is cut out with its type and size fields, so offsets in the code below
            // count from the record's start and the data begins at 8.
            Record(type, FB.substr(at, size));
            at += size;
        }
        return FPlayer.Finish(x, y, w, h, Picture, Out);
    }

private:
    // Count points from At: 32-bit pairs, or 16-bit ones (Short).
    static std::vector<double> Points(std::string_view R, size_t At, size_t Count, bool Short) {
        const size_t each = Short ? 4 : 8;
        // Cuts the count to the points that fit, so a false count cannot cause a huge allocation:
        // a 48-byte record read from 28 as 16-bit pairs holds at most 20 / 4 = 5 points. The inner
        // min makes the rest 0 when At lies past the end, where the subtraction would wrap.
        Count = std::min(Count, (R.size() - std::min(R.size(), At)) / each);
        std::vector<double> points(Count * 2);
        // Runs over coordinates, not points: x and y alternate in the result, the layout that
        // TPlayer::Poly and PolyBezier expect.
        for (size_t i = 0; i < Count * 2; ++i) points[i] = Short ? S16(R, At + 2 * i) : S32(R, At + 4 * i);
        return points;
    }

    void Poly(uint32_t Type, std::string_view R) {
        const bool shorts = Type >= kPolyBezier16;
        // Folds a 16-bit type onto its 32-bit twin, so one switch serves both: 87 - 85 + 2 = 4, a
        // polyline.
        const uint32_t kind = shorts ? Type - kPolyBezier16 + kPolyBezier : Type;
        TPlayer& pl = FPlayer;
        if (kind == kPolyPolyline || kind == kPolyPolygon) {
            const size_t figures = U32(R, 8), total = U32(R, 12);
            if (figures > (R.size() - std::min<size_t>(R.size(), 16)) / 4) return;
            std::vector<uint32_t> counts(figures);
            for (size_t i = 0; i < figures; ++i) counts[i] = U32(R, 16 + 4 * i);
            pl.Poly(Points(R, 16 + 4 * figures, total, shorts), counts, kind == kPolyPolygon);
            return;
        }
        // In the single-figure records the count stands at 24 and the points begin at 28; bytes 8
        // to 23 hold the record's own bounds, which are not needed here.
        const std::vector<double> points = Points(R, 28, U32(R, 24), shorts);
        switch (kind) {
            case kPolyBezier: pl.PolyBezier(points, false); break;
            case kPolyBezierTo: pl.PolyBezier(points, true); break;
            case kPolygon: pl.Poly(points, {}, true); break;
            case kPolyline: pl.Poly(points, {}, false); break;
            case kPolylineTo: pl.Poly(points, {}, false, true); break;
            default: break;
        }
    }

    // A bitmap from a record: its BITMAPINFO and bits at the offsets given
    // (from the record's start), drawn at the logical rectangle.
    void Bitmap(std::string_view R, size_t InfoAt, double X, double Y, double W, double H) {
        // InfoAt is where four consecutive fields begin: offset and size of the header, then
        // offset and size of the bits. It is 84 in the blit records and 48 in the two DIB records.
        const std::string_view info = Part(R, U32(R, InfoAt), U32(R, InfoAt + 4));
        const std::string_view bits = Part(R, U32(R, InfoAt + 8), U32(R, InfoAt + 12));
        TRaster raster;
        if (info.empty() || !DecodeDib(info, bits, raster)) return;
        FPlayer.Image(raster, X, Y, W, H);
    }

    void Text(std::string_view R, bool Wide) {
        const double x = S32(R, 36), y = S32(R, 40);
        const size_t chars = U32(R, 44), offset = U32(R, 48), options = U32(R, 52);
        std::string utf8;
        // The fixed fields end at 76, so a smaller offset would point into them and counts as no
        // text.
        const std::string_view bytes = offset >= 76 ? Part(R, offset, Wide ? chars * 2 : chars) : std::string_view();
        if (bytes.empty()) return;
        if (Wide) {
            std::u16string units(chars, u'\0');
            for (size_t i = 0; i < chars; ++i) units[i] = char16_t(U16(bytes, 2 * i));
            // The bytes of a multi-byte UTF-8 sequence are all 0x80 or above, so dropping single
            // bytes below 0x20 cannot cut a character in two.
            utf8 = codepage::ToUtf8(units);
            // Controls are not text to draw.
            utf8.erase(std::remove_if(utf8.begin(), utf8.end(), [](char c) { return (unsigned char)c < 0x20; }),
                       utf8.end());
        } else {
            // ANSI text has no code page of its own; it is read by the charset of the font
            // selected at this moment, so the font must have been selected first.
            codepage::DecodeToUtf8(codepage::FromCharset(FPlayer.S.Font.Charset), bytes, utf8);
        }
        // Drawn before the text because later SVG elements cover earlier ones.
        if (options & 0x0002)  // ETO_OPAQUE: the rectangle in the background colour
            FPlayer.FillRect(S32(R, 56), S32(R, 60), S32(R, 64), S32(R, 68), FPlayer.S.BkColor);
        double advance = 0;
        // The spacing array has one 32-bit distance per character and offset 0 means there is
        // none. The sum is the width of the whole string in logical units: 10, 12 and 8 give 30. A
        // sum of 0 lets the player set the text at its natural width.
        const std::string_view dx = U32(R, 72) ? Part(R, U32(R, 72), chars * 4) : std::string_view();
        for (size_t i = 0; i + 4 <= dx.size(); i += 4) advance += S32(dx, i);
        FPlayer.Text(x, y, utf8, std::isfinite(advance) ? advance : 0);
    }

    // Mode 4 replaces the transform, which is how SetWorldTransform comes here as well. A mode
    // outside 1 to 4 changes nothing.
    void Transform(std::string_view R, uint32_t Mode) {
        TState& s = FPlayer.S;
        const double a[6] = {F32(R, 8), F32(R, 12), F32(R, 16), F32(R, 20), F32(R, 24), F32(R, 28)};
        const double b[6] = {s.M11, s.M12, s.M21, s.M22, s.Dx, s.Dy};
        double m[6];
        // Gives the transform that applies L first and Rt second, for points as row vectors, the
        // way TPlayer::Map uses them. With a scaling by 2 as the new transform and a shift by 10
        // as the current one, mode 2 gives 2x + 10 and mode 3 gives 2x + 20.
        auto multiply = [&m](const double* L, const double* Rt) {
            m[0] = L[0] * Rt[0] + L[1] * Rt[2];
            m[1] = L[0] * Rt[1] + L[1] * Rt[3];
            m[2] = L[2] * Rt[0] + L[3] * Rt[2];
            m[3] = L[2] * Rt[1] + L[3] * Rt[3];
            m[4] = L[4] * Rt[0] + L[5] * Rt[2] + Rt[4];
            m[5] = L[4] * Rt[1] + L[5] * Rt[3] + Rt[5];
        };
        switch (Mode) {
            case 1: {  // identity
                const double id[6] = {1, 0, 0, 1, 0, 0};
                std::copy(id, id + 6, m);
                break;
            }
            case 2: multiply(a, b); break;  // the new one first
            case 3: multiply(b, a); break;  // the new one after
            case 4: std::copy(a, a + 6, m); break;
            default: return;
        }
        // The result is built in m and checked as a whole, so an overflow leaves the old transform
        // complete, not half replaced.
        for (double& v : m)
            if (!std::isfinite(v)) return;
        s.M11 = m[0];
        s.M12 = m[1];
        s.M21 = m[2];
        s.M22 = m[3];
        s.Dx = m[4];
        s.Dy = m[5];
    }

    // Types without a case do nothing, so comments and unsupported records are skipped.
    void Record(uint32_t Type, std::string_view R) {
        TPlayer& pl = FPlayer;
        TState& s = pl.S;
        switch (Type) {
            case kPolyBezier:
            case kPolygon:
            case kPolyline:
            case kPolyBezierTo:
            case kPolylineTo:
            case kPolyPolyline:
            case kPolyPolygon:
            case kPolyBezier16:
            case kPolygon16:
            case kPolyline16:
            case kPolyBezierTo16:
            case kPolylineTo16:
            case kPolyPolyline16:
            case kPolyPolygon16: Poly(Type, R); break;
            case kSetWindowExtEx:
                // A window extent is a divisor in Map. If either value is zero the record is
                // ignored and both old extents stay.
                if (S32(R, 8) && S32(R, 12)) {
                    s.WinExtX = S32(R, 8);
                    s.WinExtY = S32(R, 12);
                }
                break;
            case kSetWindowOrgEx:
                s.WinOrgX = S32(R, 8);
                s.WinOrgY = S32(R, 12);
                break;
            case kSetViewportExtEx:
                if (S32(R, 8) && S32(R, 12)) {
                    s.VpExtX = S32(R, 8);
                    s.VpExtY = S32(R, 12);
                }
                break;
            case kSetViewportOrgEx:
                s.VpOrgX = S32(R, 8);
                s.VpOrgY = S32(R, 12);
                break;
            // Clamped to the eight modes that Map tells apart; 0 becomes 1, the plain mode without
            // scaling.
            case kSetMapMode: s.MapMode = int(std::clamp<uint32_t>(U32(R, 8), 1, 8)); break;
            // 2 is the winding rule; other values select even-odd.
            case kSetPolyFillMode: s.Winding = U32(R, 8) == 2; break;
            case kSetTextAlign: s.TextAlign = U32(R, 8); break;
            case kSetTextColor: s.TextColor = U32(R, 8) & 0xFFFFFF; break;
            case kSetBkColor: s.BkColor = U32(R, 8) & 0xFFFFFF; break;
            case kMoveToEx: pl.MoveTo(S32(R, 8), S32(R, 12)); break;
            case kLineTo: pl.LineTo(S32(R, 8), S32(R, 12)); break;
            case kSaveDc: pl.SaveState(); break;
            case kRestoreDc: pl.RestoreState(S32(R, 8)); break;
            case kSetWorldTransform: Transform(R, 4); break;
            case kModifyWorldTransform: Transform(R, U32(R, 32)); break;
            case kSelectObject: {
                const uint32_t index = U32(R, 8);
                // The top bit marks a stock object, which has no entry in the table; other indices
                // are those given by the create records.
                if (index & 0x80000000u)
                    pl.SelectStock(index);
                else
                    pl.Select(index);
                break;
            }
            case kDeleteObject: pl.Delete(U32(R, 8)); break;
            case kCreatePen: {
                TObject o;
                o.Kind = TObjectKind::Pen;
                // The low four bits hold the line style, and 5 is PS_NULL, a pen that draws
                // nothing.
                o.Pen.Style = int(U32(R, 12) & 15);
                o.Pen.Null = o.Pen.Style == 5;
                o.Pen.Width = std::abs(S32(R, 16));
                o.Pen.Color = U32(R, 24) & 0xFFFFFF;
                pl.Create(o, U32(R, 8));
                break;
            }
            case kExtCreatePen: {
                TObject o;
                o.Kind = TObjectKind::Pen;
                // The bits above the low four carry pen type, caps and joins, which are dropped.
                o.Pen.Style = int(U32(R, 28) & 15);
                o.Pen.Null = o.Pen.Style == 5 || U32(R, 36) == 1;  // PS_NULL or a BS_NULL brush
                o.Pen.Width = U32(R, 32) & 0x7FFFFFFF;
                o.Pen.Color = U32(R, 40) & 0xFFFFFF;
                pl.Create(o, U32(R, 8));
                break;
            }
            case kCreateBrushIndirect: {
                TObject o;
                o.Kind = TObjectKind::Brush;
                // Style 1 is the null brush. Other styles, hatches among them, are filled with the
                // plain colour.
                o.Brush.Null = U32(R, 12) == 1;
                o.Brush.Color = U32(R, 16) & 0xFFFFFF;
                pl.Create(o, U32(R, 8));
                break;
            }
            // These are not drawn with but still take their place in the table: without the entry,
            // a later select of the index would find whatever object stood there before.
            case kCreatePalette:
            case kCreateMonoBrush:
            case kCreateDibPatternBrushPt: {
                TObject o;
                o.Kind = TObjectKind::Other;
                pl.Create(o, U32(R, 8));
                break;
            }
            case kExtCreateFontIndirectW: {
                TObject o;
                o.Kind = TObjectKind::Font;
                o.Font.Height = S32(R, 12);
                o.Font.Escapement = S32(R, 20);
                o.Font.Weight = S32(R, 28);
                o.Font.Italic = U8(R, 32) != 0;
                o.Font.Underline = U8(R, 33) != 0;
                o.Font.StrikeOut = U8(R, 34) != 0;
                o.Font.Charset = int(U8(R, 35));
                o.Font.PitchAndFamily = int(U8(R, 39));
                pl.Create(o, U32(R, 8));
                break;
            }
            case kEllipse: pl.Ellipse(S32(R, 8), S32(R, 12), S32(R, 16), S32(R, 20)); break;
            case kRectangle: pl.Rectangle(S32(R, 8), S32(R, 12), S32(R, 16), S32(R, 20)); break;
            case kRoundRect: pl.RoundRect(S32(R, 8), S32(R, 12), S32(R, 16), S32(R, 20), S32(R, 24), S32(R, 28)); break;
            case kBeginPath: pl.BeginPath(); break;
            case kEndPath: pl.EndPath(); break;
            case kCloseFigure: pl.CloseFigure(); break;
            case kFillPath: pl.DrawPath(false, true); break;
            case kStrokeAndFillPath: pl.DrawPath(true, true); break;
            case kStrokePath: pl.DrawPath(true, false); break;
            case kAbortPath: pl.AbortPath(); break;
            case kExtTextOutA:
            case kExtTextOutW: Text(R, Type == kExtTextOutW); break;
            case kBitBlt:
            case kStretchBlt: {
                // The destination rectangle, in logical units; the player maps it.
                const double x = S32(R, 24), y = S32(R, 28), w = S32(R, 32), h = S32(R, 36);
                const uint32_t rop = U32(R, 40);
                if (U32(R, 88) == 0) {  // no source bitmap: a fill with the brush
                    if (rop == kPatCopy && !s.Brush.Null) pl.FillRect(x, y, x + w, y + h, s.Brush.Color);
                } else if (rop == kSrcCopy) {
                    Bitmap(R, 84, x, y, w, h);
                }
                break;
            }
            // Same layout as StretchBlt, but the field at 40 holds the blend function, so there is
            // no raster operation to test.
            case kAlphaBlend: Bitmap(R, 84, S32(R, 24), S32(R, 28), S32(R, 32), S32(R, 36)); break;
            case kStretchDiBits:
                // Here the destination size follows the raster operation, at 72 and 76; the fields
                // at 40 and 44 are the source size.
                if (U32(R, 68) == kSrcCopy) Bitmap(R, 48, S32(R, 24), S32(R, 28), S32(R, 72), S32(R, 76));
                break;
            // This record has no destination size, so the source width and height take its place.
            case kSetDiBitsToDevice: Bitmap(R, 48, S32(R, 24), S32(R, 28), S32(R, 40), S32(R, 44)); break;
            default: break;
        }
    }

    // A view, not a copy: the caller's bytes must stay alive until Play returns.
    std::string_view FB;
    TPlayer FPlayer;
};

}  // namespace

// Without a TPicture there is no cropping.
bool EmfToImage(std::string_view Bytes, TImage& Out) { return TEmf(Bytes).Play(Out, nullptr); }

bool PlayEmf(std::string_view Bytes, const rtf::TPicture& Picture, TImage& Out) {
    return TEmf(Bytes).Play(Out, &Picture);
}

}  // namespace tarnock::pictures
