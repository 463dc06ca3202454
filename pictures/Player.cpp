// The drawing device of the metafile players: drawing state, the object
// table, the mapping to the picture's coordinates, and SVG elements.
#include "Player.h"

#include <algorithm>
#include <cmath>

namespace tarnock::pictures {

// Turns drawing calls in logical coordinates into SVG markup. Shapes pass through Point, which
// maps each coordinate, widens the bounds and appends to a path string; that string goes to Emit
// at once or, after BeginPath, gathers in FPath until DrawPath. Text and images are appended to
// FBody directly. Pen, brush, font and mapping are read from S at the moment of drawing, so state
// changes must come before the calls they affect. Finish comes last: it wraps FBody in a view or,
// when one bitmap was all that was drawn, gives that bitmap as PNG.
void AppendNumber(std::string& Out, double V) {
    if (!std::isfinite(V)) V = 0;
    // Keeps the product with 100 well inside the range of long long; llround has no defined result
    // beyond it.
    V = std::clamp(V, -1e9, 1e9);
    // Works in whole hundredths, which avoids exponents and a locale's decimal comma: -3.456
    // becomes -346 and is written -3.46, 2.5 is written 2.5, and -0.001 rounds to 0 and gets no
    // sign.
    long long hundredths = std::llround(V * 100);
    if (hundredths < 0) {
        Out.push_back('-');
        hundredths = -hundredths;
    }
    Out.append(std::to_string(hundredths / 100));
    const int fraction = int(hundredths % 100);
    if (fraction) {
        Out.push_back('.');
        Out.push_back(char('0' + fraction / 10));
        if (fraction % 10) Out.push_back(char('0' + fraction % 10));
    }
}

void AppendBase64(std::string& Out, std::string_view Bytes) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto* s = reinterpret_cast<const unsigned char*>(Bytes.data());
    const size_t n = Bytes.size();
    // The exact final length: four digits for each group of three bytes, begun groups included.
    Out.reserve(Out.size() + (n + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        const uint32_t v = uint32_t(s[i]) << 16 | uint32_t(s[i + 1]) << 8 | s[i + 2];
        const char four[4] = {kDigits[v >> 18], kDigits[(v >> 12) & 63], kDigits[(v >> 6) & 63], kDigits[v & 63]};
        Out.append(four, 4);
    }
    // One or two bytes are left over. They are padded with zero bits, and equals signs fill the
    // group up to four: the single byte 0x4D becomes TQ==, two bytes end in one equals sign.
    if (i < n) {
        const uint32_t v = uint32_t(s[i]) << 16 | (i + 1 < n ? uint32_t(s[i + 1]) << 8 : 0);
        Out.push_back(kDigits[v >> 18]);
        Out.push_back(kDigits[(v >> 12) & 63]);
        Out.push_back(i + 1 < n ? kDigits[(v >> 6) & 63] : '=');
        Out.push_back('=');
    }
}

namespace {

// Metafile colours have red in the lowest byte, so 0x336699 is written as #996633.
void AppendColor(std::string& Out, uint32_t C) {
    static constexpr char kHex[] = "0123456789abcdef";
    const uint8_t rgb[3] = {uint8_t(C), uint8_t(C >> 8), uint8_t(C >> 16)};
    Out.push_back('#');
    for (uint8_t v : rgb) {
        Out.push_back(kHex[v >> 4]);
        Out.push_back(kHex[v & 15]);
    }
}

// Name is written unescaped, so it must be a literal; the value needs no escaping because
// AppendNumber writes digits, a point and a sign.
void Attribute(std::string& Out, const char* Name, double V) {
    Out.push_back(' ');
    Out.append(Name);
    Out.append("=\"");
    AppendNumber(Out, V);
    Out.push_back('"');
}

// Text as SVG character data: markup characters escaped. The text is UTF-8
// without control characters already (the code-page decoders drop them).
void AppendText(std::string& Out, std::string_view Text) {
    // The characters replaced are ASCII, so going byte by byte leaves multi-byte sequences whole.
    // Quotes can stay, since the text goes between tags and not into an attribute.
    for (char c : Text) {
        switch (c) {
            case '&': Out.append("&amp;"); break;
            case '<': Out.append("&lt;"); break;
            case '>': Out.append("&gt;"); break;
            default: Out.push_back(c);
        }
    }
}

// The generic family of a LOGFONT's pitch and family byte: the font's own
// name is never written.
const char* Family(int PitchAndFamily) {
    // The high four bits are the family, the low two the pitch, where 1 is fixed. 0x31 gives
    // monospace by its family; 0x22 reaches the default and gives sans-serif.
    switch (PitchAndFamily >> 4) {
        case 1: return "serif";
        case 3: return "monospace";
        case 4: return "cursive";
        case 5: return "fantasy";
        default: return (PitchAndFamily & 3) == 1 ? "monospace" : "sans-serif";
    }
}

// The pen and brush of stock objects (GetStockObject's numbering).
constexpr uint32_t kStockBrushes[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};

}  // namespace

// A negative index asks for the first empty slot; if there is none, the search ends at the table's
// size and the object is appended. An index of 0 or more is used as given and replaces what is
// there.
void TPlayer::Create(const TObject& Object, int64_t Index) {
    if (Index < 0) {
        auto free = std::find_if(FObjects.begin(), FObjects.end(),
                                 [](const TObject& O) { return O.Kind == TObjectKind::Empty; });
        Index = free - FObjects.begin();
    }
    // An object beyond the limit is dropped, and a later Select of its index changes nothing.
    if (Index >= int64_t(kMaxObjects)) return;
    // An index may leave a gap: 7 in an empty table makes eight slots, the first seven default
    // objects.
    if (size_t(Index) >= FObjects.size()) FObjects.resize(size_t(Index) + 1);
    FObjects[size_t(Index)] = Object;
}

// Copies the object into the state, so deleting or replacing it later does not affect what is
// selected. Unknown indices and kinds without a drawing role leave the state alone.
void TPlayer::Select(uint32_t Index) {
    if (Index >= FObjects.size()) return;
    const TObject& o = FObjects[Index];
    switch (o.Kind) {
        case TObjectKind::Pen: S.Pen = o.Pen; break;
        case TObjectKind::Brush: S.Brush = o.Brush; break;
        case TObjectKind::Font: S.Font = o.Font; break;
        default: break;
    }
}

// The slot is reset and not erased, because erasing would shift the indices of the objects after
// it.
void TPlayer::Delete(uint32_t Index) {
    if (Index < FObjects.size()) FObjects[Index] = TObject{};
}

void TPlayer::SelectStock(uint32_t Index) {
    // Drops the stock marker, so 0x80000007 and 7 both select the black pen. Numbers without a
    // branch below change nothing.
    Index &= 0x7FFFFFFF;
    if (Index < 5) {
        S.Brush = TBrush{false, kStockBrushes[Index]};
    } else if (Index == 5) {
        // Just the flag is set; Emit does not look at the colour of a null brush.
        S.Brush.Null = true;
    } else if (Index == 6 || Index == 7) {
        S.Pen = TPen{false, Index == 6 ? 0xFFFFFFu : 0u, 0, 0};
    } else if (Index == 8) {
        S.Pen.Null = true;
    } else if (Index >= 10 && Index <= 17) {
        S.Font = TFont{};
        if (Index == 11 || Index == 16) S.Font.PitchAndFamily = 0x31;  // the fixed-pitch stock fonts
    }
}

void TPlayer::SaveState() {
    if (FSaved.size() < kMaxSavedStates) FSaved.push_back(S);
}

void TPlayer::RestoreState(int Relative) {
    // -1 the last state saved, -2 the one before it...; a positive number
    // counts from the first.
    size_t index;
    // Widened to 64 bits before the sign is changed, as the smallest int has no positive
    // counterpart. With four states saved, -1 gives index 3, -2 gives 2 and, in the other branch,
    // 1 gives 0.
    if (Relative < 0) {
        if (size_t(-int64_t(Relative)) > FSaved.size()) return;
        index = FSaved.size() - size_t(-int64_t(Relative));
    } else {
        if (Relative == 0 || size_t(Relative) > FSaved.size()) return;
        index = size_t(Relative) - 1;
    }
    S = FSaved[index];
    // The restored state and those saved after it are gone, so restoring -1 twice goes back two
    // levels.
    FSaved.resize(index);
}

// The world transform comes first, then the mapping mode takes the result to device pixels.
// Positions and lengths both go through here, which keeps shapes, text and pen widths consistent.
void TPlayer::Map(double X, double Y, double& OutX, double& OutY) const {
    const double x = S.M11 * X + S.M21 * Y + S.Dx, y = S.M12 * X + S.M22 * Y + S.Dy;
    // Millimetres per logical unit; 0 means the mode is not a metric one.
    double scale = 0;
    switch (S.MapMode) {
        case 2: scale = 0.1; break;          // MM_LOMETRIC: 0.1 mm, y up
        case 3: scale = 0.01; break;         // MM_HIMETRIC: 0.01 mm
        case 4: scale = 0.254; break;        // MM_LOENGLISH: 0.01 in
        case 5: scale = 0.0254; break;       // MM_HIENGLISH: 0.001 in
        case 6: scale = 25.4 / 1440; break;  // MM_TWIPS
        default: break;
    }
    // In twips 1440 units are 25.4 mm, so at 4 pixels per mm they become 101.6 pixels. The minus
    // sign turns y over, since these modes count upwards and SVG downwards.
    if (scale > 0) {
        OutX = (x - S.WinOrgX) * scale * PixelsPerMmX + S.VpOrgX;
        OutY = -(y - S.WinOrgY) * scale * PixelsPerMmY + S.VpOrgY;
    } else if (S.MapMode == 7 || S.MapMode == 8) {
        // Each axis has its own ratio: a window extent of 1000 on a viewport extent of 2000 takes
        // 200 to 400, before the viewport origin is added. Extents of opposite sign mirror the
        // axis.
        OutX = (x - S.WinOrgX) * (S.WinExtX ? S.VpExtX / S.WinExtX : 1) + S.VpOrgX;
        OutY = (y - S.WinOrgY) * (S.WinExtY ? S.VpExtY / S.WinExtY : 1) + S.VpOrgY;
    } else {
        OutX = x - S.WinOrgX + S.VpOrgX;
        OutY = y - S.WinOrgY + S.VpOrgY;
    }
}

// Maps both ends of a horizontal stretch and measures between them, so origins and shifts cancel
// out, rotation is taken into account and the result is not negative.
double TPlayer::MapLengthX(double L) const {
    double x0, y0, x1, y1;
    Map(0, 0, x0, y0);
    Map(L, 0, x1, y1);
    return std::hypot(x1 - x0, y1 - y0);
}

// The same for a vertical stretch; Text needs it for the character height, as the axes may be
// scaled differently.
double TPlayer::MapLengthY(double L) const {
    double x0, y0, x1, y1;
    Map(0, 0, x0, y0);
    Map(0, L, x1, y1);
    return std::hypot(x1 - x0, y1 - y0);
}

void TPlayer::Grow(double X, double Y) {
    // One infinite or NaN coordinate would spoil the bounds for the whole picture.
    if (!std::isfinite(X) || !std::isfinite(Y)) return;
    FMinX = std::min(FMinX, X);
    FMinY = std::min(FMinY, Y);
    FMaxX = std::max(FMaxX, X);
    FMaxY = std::max(FMaxY, Y);
}

void TPlayer::Point(std::string& D, char Command, double X, double Y) {
    double x, y;
    Map(X, Y, x, y);
    Grow(x, y);
    // With Command 0 the pair continues the command before it, so a run of points needs its letter
    // once. The trailing space separates it from what follows.
    if (Command) D.push_back(Command);
    AppendNumber(D, x);
    D.push_back(' ');
    AppendNumber(D, y);
    D.push_back(' ');
}

// Called after text has been appended, so the last piece may pass the limit. Once FFull is set,
// Emit, Text and Image add nothing and Finish returns false.
void TPlayer::Check() {
    if (FBody.size() + FPath.size() > kMaxSvgBytes) {
        FFull = true;
        FPath.clear();
    }
}

void TPlayer::Emit(const std::string& D, bool Stroke, bool Fill) {
    Stroke = Stroke && !S.Pen.Null;
    Fill = Fill && !S.Brush.Null;
    // An invisible shape is not counted, so a picture of one bitmap and some shapes without pen or
    // brush can still come out as plain PNG.
    if (D.empty() || (!Stroke && !Fill) || FFull) return;
    ++FShapes;
    FBody.append("<path d=\"");
    FBody.append(D);
    if (FBody.back() == ' ') FBody.pop_back();
    FBody.append("\" fill=\"");
    if (Fill) {
        AppendColor(FBody, S.Brush.Color);
        // SVG fills by the winding rule unless told otherwise, so just even-odd is written. Its
        // closing quote comes with the stroke attribute below.
        if (!S.Winding) FBody.append("\" fill-rule=\"evenodd");
    } else {
        FBody.append("none");
    }
    FBody.append("\" stroke=\"");
    if (Stroke) {
        AppendColor(FBody, S.Pen.Color);
        FBody.push_back('"');
        // The pen's width is in logical units and is scaled along x.
        const double width = MapLengthX(S.Pen.Width);
        if (width < 1) {
            // A hairline: one pixel at whatever size the page shows it.
            FBody.append(" stroke-width=\"1\" vector-effect=\"non-scaling-stroke\"");
        } else {
            Attribute(FBody, "stroke-width", width);
            // Dash and gap lengths as multiples of the line width, one row for each style from 1
            // to 4. A dashed pen (style 1) that maps to a width of 2 gives 6 2 6 2. Other styles
            // are drawn solid.
            static constexpr double kDashes[][4] = {{3, 1, 3, 1}, {1, 1, 1, 1}, {3, 1, 1, 1}, {3, 1, 1, 1}};
            if (S.Pen.Style >= 1 && S.Pen.Style <= 4) {
                FBody.append(" stroke-dasharray=\"");
                const double* dash = kDashes[S.Pen.Style - 1];
                for (int i = 0; i < 4; ++i) {
                    if (i) FBody.push_back(' ');
                    AppendNumber(FBody, dash[i] * width);
                }
                FBody.push_back('"');
            }
        }
    } else {
        FBody.append("none\"");
    }
    FBody.append("/>");
    Check();
}

// Points holds x and y in turn, Counts the number of points in each figure; empty Counts means one
// figure. Outside a path the shape is emitted at once, filled if Closed; inside one it is appended
// to FPath and the later DrawPath decides on stroke and fill.
void TPlayer::Poly(const std::vector<double>& Points, const std::vector<uint32_t>& Counts, bool Closed,
                   bool FromCurrent) {
    const size_t total = Points.size() / 2;
    if (total == 0) return;
    std::string own;
    std::string& d = FInPath ? FPath : own;
    size_t at = 0;
    const size_t figures = Counts.empty() ? 1 : Counts.size();
    for (size_t f = 0; f < figures && at < total; ++f) {
        // Counts may promise more points than there are: 3 and 4 with five points give figures of
        // 3 and 2.
        const size_t count = std::min<size_t>(Counts.empty() ? total : Counts[f], total - at);
        if (count == 0) continue;
        size_t i = at;
        // The figure starts at the current position, so its first point is already the end of a
        // line. A path that is still open stands there already and needs no new move.
        if (FromCurrent && f == 0) {
            if (!FInPath || !FPathOpen) Point(d, 'M', S.CurX, S.CurY);
        } else {
            Point(d, FInPath && FPathOpen && FromCurrent ? 'L' : 'M', Points[2 * i], Points[2 * i + 1]);
            ++i;
        }
        // One L serves the whole run of points; a figure of a single point gets none.
        if (i < at + count) d.push_back('L');
        for (; i < at + count; ++i) Point(d, 0, Points[2 * i], Points[2 * i + 1]);
        if (Closed) d.push_back('Z');
        at += count;
    }
    if (FromCurrent) {
        S.CurX = Points[2 * (total - 1)];
        S.CurY = Points[2 * total - 1];
    }
    if (FInPath) {
        // After a closed figure the next one has to begin with its own move.
        FPathOpen = !Closed;
        Check();
    } else {
        Emit(own, true, Closed);
    }
}

void TPlayer::PolyBezier(const std::vector<double>& Points, bool FromCurrent) {
    size_t n = Points.size() / 2;
    if (n == 0) return;
    std::string own;
    std::string& d = FInPath ? FPath : own;
    size_t i = 0;
    if (FromCurrent) {
        if (!FInPath || !FPathOpen) Point(d, 'M', S.CurX, S.CurY);
    } else {
        Point(d, FInPath && FPathOpen ? 'L' : 'M', Points[0], Points[1]);
        i = 1;
    }
    // A curve takes two control points and an end point. An incomplete group at the end is left
    // out: with six points of which the first is the start, one curve is drawn and two points
    // remain unused.
    for (; i + 3 <= n; i += 3) {
        d.push_back('C');
        for (size_t k = i; k < i + 3; ++k) Point(d, 0, Points[2 * k], Points[2 * k + 1]);
    }
    S.CurX = Points[2 * (n - 1)];
    S.CurY = Points[2 * n - 1];
    if (FInPath) {
        FPathOpen = true;
        Check();
    } else {
        Emit(own, true, false);
    }
}

// Drawn as four mapped corners and not as an SVG rect, so it stays right when the transform
// rotates or skews it, and it can be part of a path.
void TPlayer::Rectangle(double L, double T, double R, double B) { Poly({L, T, R, T, R, B, L, B}, {}, true); }

void TPlayer::Ellipse(double L, double T, double R, double B) {
    // Four cubic curves, whatever the mapping turns the ellipse into.
    constexpr double k = 0.5522847498;
    // k times the radius is the distance of a control point from the end of its quarter arc, the
    // usual approximation of a circle: 5.52 for a radius of 10.
    const double cx = (L + R) / 2, cy = (T + B) / 2, rx = (R - L) / 2, ry = (B - T) / 2;
    std::string own;
    std::string& d = FInPath ? FPath : own;
    Point(d, 'M', cx + rx, cy);
    d.push_back('C');
    // Four groups of two control points and an end point, from the right end by way of B, the left
    // end and T back to the start. One C carries all twelve points.
    const double p[] = {cx + rx, cy + k * ry, cx + k * rx, cy + ry, cx,      cy + ry,     cx - k * rx, cy + ry,
                        cx - rx, cy + k * ry, cx - rx,     cy,      cx - rx, cy - k * ry, cx - k * rx, cy - ry,
                        cx,      cy - ry,     cx + k * rx, cy - ry, cx + rx, cy - k * ry, cx + rx,     cy};
    for (int i = 0; i < 12; ++i) Point(d, 0, p[2 * i], p[2 * i + 1]);
    d.push_back('Z');
    if (FInPath)
        Check();
    else
        Emit(own, true, true);
}

void TPlayer::RoundRect(double L, double T, double R, double B, double W, double H) {
    // W and H are the full axes of the corner ellipse, hence the halves. They are held to half the
    // side: a width of 30 on a rectangle 20 wide gives 10, not 15, so opposite corners cannot
    // overlap.
    const double rx = std::min(std::abs(W) / 2, std::abs(R - L) / 2),
                 ry = std::min(std::abs(H) / 2, std::abs(B - T) / 2);
    // Put in order because the path below adds the radii to L and T and takes them from R and B.
    if (L > R) std::swap(L, R);
    if (T > B) std::swap(T, B);
    if (rx <= 0 || ry <= 0) return Rectangle(L, T, R, B);
    // The control points are measured from the rectangle's edge here, not from the arc's centre,
    // hence 1 minus the usual factor: 4.48 from the edge for a radius of 10.
    constexpr double k = 1 - 0.5522847498;
    std::string own;
    std::string& d = FInPath ? FPath : own;
    Point(d, 'M', L + rx, T);
    Point(d, 'L', R - rx, T);
    // The letter is written by hand and the three points of the corner follow without one. The
    // outline runs from the top edge by way of R, B and L back to its start.
    d.push_back('C');
    Point(d, 0, R - rx * k, T);
    Point(d, 0, R, T + ry * k);
    Point(d, 0, R, T + ry);
    Point(d, 'L', R, B - ry);
    d.push_back('C');
    Point(d, 0, R, B - ry * k);
    Point(d, 0, R - rx * k, B);
    Point(d, 0, R - rx, B);
    Point(d, 'L', L + rx, B);
    d.push_back('C');
    Point(d, 0, L + rx * k, B);
    Point(d, 0, L, B - ry * k);
    Point(d, 0, L, B - ry);
    Point(d, 'L', L, T + ry);
    d.push_back('C');
    Point(d, 0, L, T + ry * k);
    Point(d, 0, L + rx * k, T);
    Point(d, 0, L + rx, T);
    d.push_back('Z');
    if (FInPath)
        Check();
    else
        Emit(own, true, true);
}

void TPlayer::MoveTo(double X, double Y) {
    S.CurX = X;
    S.CurY = Y;
    // Outside a path a move draws nothing; inside one it begins a new figure.
    if (FInPath) {
        Point(FPath, 'M', X, Y);
        FPathOpen = true;
    }
}

void TPlayer::LineTo(double X, double Y) {
    if (FInPath) {
        // After BeginPath or CloseFigure no figure is open, and SVG needs a starting point for the
        // line.
        if (!FPathOpen) Point(FPath, 'M', S.CurX, S.CurY);
        Point(FPath, 'L', X, Y);
        FPathOpen = true;
        Check();
    } else {
        std::string d;
        Point(d, 'M', S.CurX, S.CurY);
        Point(d, 'L', X, Y);
        Emit(d, true, false);
    }
    // Set last, because the line above starts from the old position.
    S.CurX = X;
    S.CurY = Y;
}

// Borrows Rectangle with a brush of its own and no pen. The path flag is switched off meanwhile,
// or the rectangle would join a path under construction instead of being drawn now. Flag and state
// must both be put back.
void TPlayer::FillRect(double L, double T, double R, double B, uint32_t Color) {
    const TState saved = S;
    S.Brush = TBrush{false, Color};
    S.Pen.Null = true;
    const bool inPath = FInPath;
    FInPath = false;
    Rectangle(L, T, R, B);
    FInPath = inPath;
    S = saved;
}

// An earlier path that was not drawn is discarded.
void TPlayer::BeginPath() {
    FInPath = true;
    FPathOpen = false;
    FPath.clear();
}

void TPlayer::CloseFigure() {
    // The flag keeps a second call from writing another Z.
    if (FInPath && FPathOpen) {
        FPath.push_back('Z');
        FPathOpen = false;
    }
}

void TPlayer::DrawPath(bool Stroke, bool Fill) {
    FInPath = false;
    FPathOpen = false;
    std::string d;
    // The swap consumes the path: drawing again without a new BeginPath finds it empty, and Emit
    // does nothing.
    d.swap(FPath);
    Emit(d, Stroke, Fill);
}

void TPlayer::AbortPath() {
    FInPath = false;
    FPathOpen = false;
    FPath.clear();
}

void TPlayer::Text(double X, double Y, std::string_view Utf8, double Advance) {
    if (Utf8.empty() || FFull) return;
    // With this flag the text starts at the current position and the given point is ignored.
    if (S.TextAlign & kTaUpdateCp) {
        X = S.CurX;
        Y = S.CurY;
    }
    double x, y;
    Map(X, Y, x, y);
    Grow(x, y);
    // A negative height is the characters' own; a positive one includes the
    // leading above them, about a fifth.
    const double height = S.Font.Height == 0 ? 12 : std::abs(S.Font.Height) * (S.Font.Height > 0 ? 0.8 : 1);
    // The lower limit is the smallest size that AppendNumber does not round to 0.
    const double size = std::max(MapLengthY(height), 0.01);
    // The bounds take in an estimated line height, not the text's width, which is unknown without
    // the font.
    Grow(x, y - size);
    Grow(x, y + size / 4);
    // The baseline value contains the bit of the bottom value, so it works as a mask and the
    // result is compared whole. SVG places text by its baseline: at size 10 and y 100, top
    // alignment moves it to 108 and bottom to 98.
    const uint32_t vertical = S.TextAlign & kTaBaseline;
    if (vertical == 0)
        y += size * 0.8;  // the top: the baseline is an ascent below
    else if (vertical == kTaBottom)
        y -= size * 0.2;
    ++FShapes;
    FBody.append("<text");
    Attribute(FBody, "x", x);
    Attribute(FBody, "y", y);
    Attribute(FBody, "font-size", size);
    FBody.append(" font-family=\"");
    FBody.append(Family(S.Font.PitchAndFamily));
    FBody.append("\" fill=\"");
    AppendColor(FBody, S.TextColor);
    FBody.push_back('"');
    if (S.Font.Weight >= 600) FBody.append(" font-weight=\"bold\"");
    if (S.Font.Italic) FBody.append(" font-style=\"italic\"");
    if (S.Font.Underline || S.Font.StrikeOut)
        FBody.append(S.Font.Underline ? " text-decoration=\"underline\"" : " text-decoration=\"line-through\"");
    // As above, the centre value contains the right one's bit, so the order of masking and
    // comparing matters.
    const uint32_t horizontal = S.TextAlign & kTaCenter;
    if (horizontal == kTaCenter)
        FBody.append(" text-anchor=\"middle\"");
    else if (horizontal == kTaRight)
        FBody.append(" text-anchor=\"end\"");
    // The generic family has other glyph widths than the picture's font; textLength makes the
    // string fill the width that was recorded.
    if (Advance > 0) {
        Attribute(FBody, "textLength", MapLengthX(Advance));
        FBody.append(" lengthAdjust=\"spacingAndGlyphs\"");
    }
    // Escapement is in tenths of a degree counterclockwise, while SVG turns clockwise: 900 becomes
    // -90. The turn is about the text's own anchor.
    if (S.Font.Escapement != 0) {
        FBody.append(" transform=\"rotate(");
        AppendNumber(FBody, -S.Font.Escapement / 10);
        FBody.push_back(' ');
        AppendNumber(FBody, x);
        FBody.push_back(' ');
        AppendNumber(FBody, y);
        FBody.append(")\"");
    }
    FBody.push_back('>');
    AppendText(FBody, Utf8);
    FBody.append("</text>");
    Check();
}

void TPlayer::Image(const TRaster& Image, double X, double Y, double W, double H) {
    if (FFull || Image.Width <= 0 || Image.Height <= 0) return;
    double x0, y0, x1, y1;
    Map(X, Y, x0, y0);
    // The opposite corner is mapped as a point. The mapping or a negative size may swap the
    // corners, and the min and abs below keep the SVG width and height from being negative.
    Map(X + W, Y + H, x1, y1);
    Grow(x0, y0);
    Grow(x1, y1);
    std::string png;
    EncodePng(Image, png);
    // A copy of the first bitmap is kept, since Finish returns it alone if nothing else was drawn.
    if (FImages++ == 0) FFirstImage = Image;
    FBody.append("<image");
    Attribute(FBody, "x", std::min(x0, x1));
    Attribute(FBody, "y", std::min(y0, y1));
    Attribute(FBody, "width", std::abs(x1 - x0));
    Attribute(FBody, "height", std::abs(y1 - y0));
    FBody.append(" preserveAspectRatio=\"none\" href=\"data:image/png;base64,");
    AppendBase64(FBody, png);
    FBody.append("\"/>");
    Check();
}

bool TPlayer::Finish(double X, double Y, double W, double H, const rtf::TPicture* CropBy, TImage& Out) {
    // A picture over the limit is refused as a whole, not cut short.
    if (FFull || FShapes + FImages == 0) return false;
    // The bitmap goes out at its own resolution; frame and position do not matter then. Cropping
    // changes the kept copy, so Finish is meant to be called once.
    if (FShapes == 0 && FImages == 1) {
        if (CropBy) Crop(FFirstImage, CropBy->CropLeft, CropBy->CropTop, CropBy->CropRight, CropBy->CropBottom);
        EncodePng(FFirstImage, Out.Bytes);
        Out.Type = "image/png";
        return true;
    }
    // Written as a negated test so that NaN fails it too. Without a usable frame the bounds
    // gathered by Grow become the view.
    if (!(W > 0 && H > 0) || !std::isfinite(W) || !std::isfinite(H)) {
        if (FMaxX < FMinX || FMaxY < FMinY) return false;
        X = FMinX;
        Y = FMinY;
        // At least 1, so a single horizontal or vertical line still has a view with an area.
        W = std::max(FMaxX - FMinX, 1.0);
        H = std::max(FMaxY - FMinY, 1.0);
    }
    if (CropBy) {
        // Both edges are fractions of the uncropped size, so it is kept before W and H change: a
        // width of 200 cropped by 100 and 250 moves X by 20 and leaves 200 - 70 = 130.
        const double w = W, h = H;
        X += w * CropBy->CropLeft / 1000;
        W -= w * (CropBy->CropLeft + CropBy->CropRight) / 1000;
        Y += h * CropBy->CropTop / 1000;
        H -= h * (CropBy->CropTop + CropBy->CropBottom) / 1000;
        if (!(W > 0 && H > 0)) return false;
    }
    // The natural size, for a page that gives none: the view, at most 1000
    // pixels across.
    const double scale = std::min(1.0, 1000 / std::max(W, H));
    std::string& o = Out.Bytes;
    o.clear();
    o.reserve(FBody.size() + 200);
    o.append("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"");
    // The coordinates in FBody are left as they were drawn; the view alone selects the frame and
    // the crop.
    AppendNumber(o, X);
    o.push_back(' ');
    AppendNumber(o, Y);
    o.push_back(' ');
    AppendNumber(o, W);
    o.push_back(' ');
    AppendNumber(o, H);
    o.push_back('"');
    Attribute(o, "width", std::max(W * scale, 1.0));
    Attribute(o, "height", std::max(H * scale, 1.0));
    o.append(" preserveAspectRatio=\"none\">");
    o.append(FBody);
    o.append("</svg>");
    Out.Type = "image/svg+xml";
    return true;
}

}  // namespace tarnock::pictures
