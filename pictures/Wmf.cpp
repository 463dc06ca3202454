// Windows metafiles played on the SVG device: the placeable header (when
// there is one) and the metafile header, then the records in order, each
// size-checked against what is left. Records that neither draw nor change
// what later records draw are passed over.
#include <algorithm>

#include "Bytes.h"
#include "CodePages.h"
#include "Player.h"

namespace tarnock::pictures {
namespace {

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr uint32_t kSrcCopy = 0x00CC0020;
constexpr uint32_t kPatCopy = 0x00F00021;

enum : uint16_t {
    kEof = 0x0000,
    kSaveDc = 0x001E,
    kCreatePalette = 0x00F7,
    kSetBkMode = 0x0102,
    kSetMapMode = 0x0103,
    kSetPolyFillMode = 0x0106,
    kSelectObject = 0x012D,
    kSetTextAlign = 0x012E,
    kRestoreDc = 0x0127,
    kDibCreatePatternBrush = 0x0142,
    kDeleteObject = 0x01F0,
    kCreatePatternBrush = 0x01F9,
    kSetBkColor = 0x0201,
    kSetTextColor = 0x0209,
    kSetWindowOrg = 0x020B,
    kSetWindowExt = 0x020C,
    kLineTo = 0x0213,
    kMoveTo = 0x0214,
    kCreatePenIndirect = 0x02FA,
    kCreateFontIndirect = 0x02FB,
    kCreateBrushIndirect = 0x02FC,
    kPolygon = 0x0324,
    kPolyline = 0x0325,
    kEllipse = 0x0418,
    kRectangle = 0x041B,
    kTextOut = 0x0521,
    kPolyPolygon = 0x0538,
    kRoundRect = 0x061C,
    kPatBlt = 0x061D,
    kCreateRegion = 0x06FF,
    kDibBitBlt = 0x0940,
    kExtTextOut = 0x0A32,
    kDibStretchBlt = 0x0B41,
    kSetDibToDev = 0x0D33,
    kStretchDib = 0x0F43,
};

// One object plays one metafile. FB only views the caller's bytes, so they must stay alive until
// Play returns, and neither the player's state nor the frame is reset, which is why the two
// functions at the end build a new object for each call.
class TWmf {
public:
    explicit TWmf(std::string_view Bytes) : FB(Bytes) {}

    // A bad header returns false before anything is drawn. A damaged record only ends the loop,
    // and what was drawn up to there still goes to Finish.
    bool Play(TImage& Out, const rtf::TPicture* Picture) {
        size_t at = 0;
        TState& s = FPlayer.S;
        s.MapMode = 7;  // the picture's frame is the viewport: logical units scale to it
        if (U32(FB, 0) == kPlaceableKey) {
            if (FB.size() < 22) return false;
            const int left = S16(FB, 6), top = S16(FB, 8), right = S16(FB, 10), bottom = S16(FB, 12);
            // An empty rectangle would give a window extent of 0, so it is ignored. The 22 bytes
            // are skipped all the same, and the first extent record then sets the frame.
            if (right != left && bottom != top) {
                s.WinOrgX = left;
                s.WinOrgY = top;
                s.WinExtX = right - left;
                s.WinExtY = bottom - top;
                FFixed = true;
                // The window extent keeps its sign while viewport and frame take the bare size:
                // left 100 and right 0 give WinExtX -100 and VpExtX 100.
                s.VpExtX = FFrameW = std::abs(s.WinExtX);
                s.VpExtY = FFrameH = std::abs(s.WinExtY);
            }
            at = 22;
        }
        // The header: type 1 (memory) or 2 (disk), nine words long.
        const uint16_t type = uint16_t(U16(FB, at)), words = uint16_t(U16(FB, at + 2));
        if ((type != 1 && type != 2) || words != 9 || FB.size() < at + 18) return false;
        at += 18;
        // A record needs at least six bytes, four for its size and two for its function. The test
        // also keeps the subtraction of at from the size below from wrapping.
        for (size_t records = 0; records < kMaxRecords && at + 6 <= FB.size() && !FPlayer.Full(); ++records) {
            // The size counts 16-bit words and includes the record's own header: 5 words are 10
            // bytes, 4 of them parameters. It is widened before doubling, since 0x80000000 words
            // would wrap to 0 in 32 bits.
            const uint64_t size = uint64_t(U32(FB, at)) * 2;
            const uint16_t function = uint16_t(U16(FB, at + 4));
            // A size under 6 would wrap the parameter length below, and a size of 0 would leave
            // the loop on the same record.
            if (size < 6 || size > FB.size() - at) break;
            if (function == kEof) break;
            Record(function, FB.substr(at + 6, size - 6));
            at += size;
        }
        return FPlayer.Finish(0, 0, FFrameW, FFrameH, Picture, Out);
    }

private:
    // Points of count x, y pairs of 16-bit numbers from At.
    static std::vector<double> Points(std::string_view P, size_t At, size_t Count) {
        // The count comes from the record, so it is cut to the whole points that are present
        // before memory is taken: 14 bytes read from offset 2 hold at most 3 points. The inner min
        // covers an offset past the end.
        Count = std::min(Count, (P.size() - std::min(P.size(), At)) / 4);
        std::vector<double> points(Count * 2);
        for (size_t i = 0; i < Count * 2; ++i) points[i] = S16(P, At + 2 * i);
        return points;
    }

    // The bytes are decoded by the charset of the font selected at this moment, so the order of
    // font and text records matters.
    void Text(std::string_view Bytes, double X, double Y, std::string_view Dx) {
        std::string utf8;
        codepage::DecodeToUtf8(codepage::FromCharset(FPlayer.S.Font.Charset), Bytes, utf8);
        double advance = 0;
        // Dx holds one 16-bit width for each byte of the undecoded text, not for each decoded
        // character. Widths 5, 6 and 7 for three bytes add up to 18; an empty Dx leaves 0, meaning
        // no given width.
        for (size_t i = 0; i + 1 < Dx.size() && i / 2 < Bytes.size(); i += 2) advance += S16(Dx, i);
        FPlayer.Text(X, Y, utf8, advance);
    }

    void Bitmap(std::string_view Dib, double X, double Y, double W, double H, int SrcX, int SrcY, int SrcW, int SrcH) {
        TRaster raster;
        if (!DecodePackedDib(Dib, raster)) return;
        // A source rectangle inside the bitmap: only that part is drawn (rows
        // counted from the top, as the bitmap is shown).
        if (SrcW > 0 && SrcH > 0 && SrcX >= 0 && SrcY >= 0 && SrcX + SrcW <= raster.Width &&
            SrcY + SrcH <= raster.Height && (SrcW < raster.Width || SrcH < raster.Height)) {
            // Crop takes thousandths cut from each edge, not a rectangle. For a bitmap 200 wide
            // with SrcX 50 and SrcW 100, left and right are both 250. A source rectangle that
            // fails the test above leaves the bitmap whole.
            Crop(raster, int(int64_t(SrcX) * 1000 / raster.Width), int(int64_t(SrcY) * 1000 / raster.Height),
                 int(int64_t(raster.Width - SrcX - SrcW) * 1000 / raster.Width),
                 int(int64_t(raster.Height - SrcY - SrcH) * 1000 / raster.Height));
        }
        FPlayer.Image(raster, X, Y, W, H);
    }

    void SetWindow(bool Extent, double X, double Y) {
        TState& s = FPlayer.S;
        if (!Extent) {
            s.WinOrgX = X;
            s.WinOrgY = Y;
            return;
        }
        // An extent of 0 gives no scale, so the previous one stays in force.
        if (X == 0 || Y == 0) return;
        s.WinExtX = X;
        s.WinExtY = Y;
        // Without a placeable header the first extent sets the frame.
        if (!FFixed) {
            // Only the first extent sets viewport and frame. Later ones change the scale inside
            // that frame: a frame 1000 wide and a new extent of 500 leave VpExtX 1000 against
            // WinExtX 500.
            FFixed = true;
            s.VpExtX = FFrameW = std::abs(X);
            s.VpExtY = FFrameH = std::abs(Y);
        }
    }

    // P starts after the record's size and function. Parameters mostly lie in the reverse of the
    // usual argument order, so y comes before x. Many cases read without a size test and rely on
    // the readers to cope with a short record.
    void Record(uint16_t Function, std::string_view P) {
        TPlayer& pl = FPlayer;
        TState& s = pl.S;
        switch (Function) {
            case kSetWindowOrg: SetWindow(false, S16(P, 2), S16(P, 0)); break;
            case kSetWindowExt: SetWindow(true, S16(P, 2), S16(P, 0)); break;
            case kSetBkMode: break;
            case kSetMapMode: break;  // the frame decides the scale
            case kSetPolyFillMode: s.Winding = U16(P, 0) == 2; break;
            case kSetTextColor: s.TextColor = U32(P, 0) & 0xFFFFFF; break;
            case kSetBkColor: s.BkColor = U32(P, 0) & 0xFFFFFF; break;
            case kSetTextAlign: s.TextAlign = U16(P, 0); break;
            case kSaveDc: pl.SaveState(); break;
            case kRestoreDc: pl.RestoreState(S16(P, 0)); break;
            case kMoveTo: pl.MoveTo(S16(P, 2), S16(P, 0)); break;
            case kLineTo: pl.LineTo(S16(P, 2), S16(P, 0)); break;
            // Stored as bottom, right, top, left, hence the falling offsets.
            case kRectangle: pl.Rectangle(S16(P, 6), S16(P, 4), S16(P, 2), S16(P, 0)); break;
            case kEllipse: pl.Ellipse(S16(P, 6), S16(P, 4), S16(P, 2), S16(P, 0)); break;
            case kRoundRect: pl.RoundRect(S16(P, 10), S16(P, 8), S16(P, 6), S16(P, 4), S16(P, 2), S16(P, 0)); break;
            case kPolygon:
            case kPolyline: pl.Poly(Points(P, 2, U16(P, 0)), {}, Function == kPolygon); break;
            case kPolyPolygon: {
                const size_t polygons = U16(P, 0);
                if (P.size() < 2 + 2 * polygons) break;
                std::vector<uint32_t> counts(polygons);
                size_t total = 0;
                for (size_t i = 0; i < polygons; ++i) total += counts[i] = U16(P, 2 + 2 * i);
                // Points cuts the total to what the record holds while the counts are passed as
                // read, so the counts can add up to more than the points given.
                pl.Poly(Points(P, 2 + 2 * polygons, total), counts, true);
                break;
            }
            case kTextOut: {
                const size_t length = U16(P, 0);
                // Text is padded to an even length: 5 bytes take 6, which puts y at offset 8 and x
                // at 10.
                const size_t padded = (length + 1) & ~size_t(1);
                if (P.size() < 2 + padded + 4) break;
                Text(P.substr(2, length), S16(P, 2 + padded + 2), S16(P, 2 + padded), {});
                break;
            }
            case kExtTextOut: {
                const size_t length = U16(P, 4);
                const uint16_t options = uint16_t(U16(P, 6));
                size_t at = 8;
                if (options & 0x0006) {  // ETO_OPAQUE, ETO_CLIPPED: a rectangle follows
                    // The fill comes before the text so that the text lies on top. This rectangle
                    // is stored left, top, right, bottom. With only the clipping flag it is
                    // skipped over and does not clip.
                    if (options & 0x0002 && P.size() >= 16)
                        pl.FillRect(S16(P, 8), S16(P, 10), S16(P, 12), S16(P, 14), s.BkColor);
                    at += 8;
                }
                const std::string_view text = Part(P, at, length);
                if (text.size() != length) break;
                // The widths follow the padded text: 3 bytes from offset 8 put them at 12. They
                // may be absent, and the min then gives an empty view where substr would otherwise
                // throw.
                const size_t dxAt = at + ((length + 1) & ~size_t(1));
                Text(text, S16(P, 2), S16(P, 0), P.substr(std::min(P.size(), dxAt)));
                break;
            }
            case kCreatePenIndirect: {
                TObject o;
                o.Kind = TObjectKind::Pen;
                const uint16_t style = uint16_t(U16(P, 0));
                o.Pen.Null = (style & 15) == 5;
                o.Pen.Style = style & 15;
                // The width is the x of a point; its y at offset 4 is not used, so the colour
                // starts at 6.
                o.Pen.Width = std::abs(S16(P, 2));
                o.Pen.Color = U32(P, 6) & 0xFFFFFF;
                pl.Create(o);
                break;
            }
            case kCreateBrushIndirect: {
                TObject o;
                o.Kind = TObjectKind::Brush;
                o.Brush.Null = U16(P, 0) == 1;  // BS_NULL; hatched brushes draw in their colour
                o.Brush.Color = U32(P, 2) & 0xFFFFFF;
                pl.Create(o);
                break;
            }
            case kCreateFontIndirect: {
                TObject o;
                o.Kind = TObjectKind::Font;
                // The sign is kept, because TFont gives a negative height its own meaning.
                o.Font.Height = S16(P, 0);
                o.Font.Escapement = S16(P, 4);
                o.Font.Weight = S16(P, 8);
                o.Font.Italic = U8(P, 10) != 0;
                o.Font.Underline = U8(P, 11) != 0;
                o.Font.StrikeOut = U8(P, 12) != 0;
                o.Font.Charset = int(U8(P, 13));
                o.Font.PitchAndFamily = int(U8(P, 17));
                pl.Create(o);
                break;
            }
            case kCreatePalette:
            case kCreatePatternBrush:
            case kDibCreatePatternBrush:
            case kCreateRegion: {
                // Objects not drawn with still take their slot in the table.
                TObject o;
                // Later records name objects by slot. If a palette in slot 0 were left out, a pen
                // meant for slot 1 would land in 0 and Select(1) would miss it.
                o.Kind = TObjectKind::Other;
                pl.Create(o);
                break;
            }
            case kSelectObject: pl.Select(U16(P, 0)); break;
            case kDeleteObject: pl.Delete(U16(P, 0)); break;
            case kPatBlt:
                // Only a plain copy of the brush is drawn; other raster operations are passed
                // over.
                if (U32(P, 0) == kPatCopy && !s.Brush.Null) {
                    const double x = S16(P, 10), y = S16(P, 8);
                    pl.FillRect(x, y, x + S16(P, 6), y + S16(P, 4), s.Brush.Color);
                }
                break;
            case kStretchDib:
                // The bitmap starts at 22. Before it lie the operation, an unread word at 4, then
                // the source and target rectangles, each backwards from height to x.
                if (U32(P, 0) == kSrcCopy && P.size() > 22)
                    Bitmap(P.substr(22), S16(P, 20), S16(P, 18), S16(P, 16), S16(P, 14), S16(P, 12), S16(P, 10),
                           S16(P, 8), S16(P, 6));
                break;
            // Laid out like the case above without the word at 4, so every later offset is two
            // lower.
            case kDibStretchBlt:
                // The form without a bitmap is two bytes longer in its fixed part
                // and paints with the brush: not drawn.
                if (U32(P, 0) == kSrcCopy && P.size() > 20 + 40)
                    Bitmap(P.substr(20), S16(P, 18), S16(P, 16), S16(P, 14), S16(P, 12), S16(P, 10), S16(P, 8),
                           S16(P, 6), S16(P, 4));
                break;
            case kDibBitBlt:
                // One width and height, at 10 and 8, serve both source and target, so the part is
                // drawn unscaled. More than 40 bytes must follow the fixed part, the size of a
                // common bitmap header.
                if (U32(P, 0) == kSrcCopy && P.size() > 16 + 40)
                    Bitmap(P.substr(16), S16(P, 14), S16(P, 12), S16(P, 10), S16(P, 8), S16(P, 6), S16(P, 4),
                           S16(P, 10), S16(P, 8));
                break;
            case kSetDibToDev:
                // A source size of 0 makes Bitmap skip its crop, so the whole bitmap fills the
                // target rectangle.
                if (P.size() > 18) Bitmap(P.substr(18), S16(P, 16), S16(P, 14), S16(P, 12), S16(P, 10), 0, 0, 0, 0);
                break;
            default: break;
        }
    }

    std::string_view FB;
    TPlayer FPlayer;
    bool FFixed = false;  // the frame is known (placeable header or first extent)
    // Both stay 0 when no usable frame or extent turns up, and Finish then takes the drawing's own
    // extent.
    double FFrameW = 0, FFrameH = 0;
};

}  // namespace

// With no picture to pass on, Finish gets a null crop.
bool WmfToImage(std::string_view Bytes, TImage& Out) { return TWmf(Bytes).Play(Out, nullptr); }

bool PlayWmf(std::string_view Bytes, const rtf::TPicture& Picture, TImage& Out) {
    return TWmf(Bytes).Play(Out, &Picture);
}

}  // namespace tarnock::pictures
