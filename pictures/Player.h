// Internal: the drawing device both metafile players draw on. It keeps the
// drawing state (pens, brushes, fonts, colours, the mapping from logical
// coordinates to the picture's) and writes what is drawn as SVG elements.
// Every attribute value is a number or a colour formatted here, or text
// escaped here; the element names are fixed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Pictures.h"
#include "Raster.h"

namespace tarnock::pictures {

struct TPen {
    bool Null = false;
    uint32_t Color = 0;  // COLORREF: 0x00BBGGRR
    double Width = 0;    // logical units; 0 draws one device pixel
    int Style = 0;       // 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot
};

struct TBrush {
    bool Null = false;
    uint32_t Color = 0xFFFFFF;
};

struct TFont {
    double Height = 0;  // logical units; negative: the characters' height
    int Weight = 400;
    bool Italic = false, Underline = false, StrikeOut = false;
    int PitchAndFamily = 0;
    int Charset = 0;
    double Escapement = 0;  // tenths of a degree, counter-clockwise
};

enum class TObjectKind : uint8_t { Empty, Pen, Brush, Font, Other };

struct TObject {
    TObjectKind Kind = TObjectKind::Empty;
    TPen Pen;
    TBrush Brush;
    TFont Font;
};

// Text alignment flags (SetTextAlign).
enum : uint32_t {
    kTaUpdateCp = 1,
    kTaRight = 2,
    kTaCenter = 6,
    kTaBottom = 8,
    kTaBaseline = 24,
};

struct TState {
    TPen Pen;
    TBrush Brush;
    TFont Font;
    uint32_t TextColor = 0, BkColor = 0xFFFFFF;
    uint32_t TextAlign = 0;
    bool Winding = false;
    int MapMode = 1;  // MM_TEXT
    double WinOrgX = 0, WinOrgY = 0, WinExtX = 1, WinExtY = 1;
    double VpOrgX = 0, VpOrgY = 0, VpExtX = 1, VpExtY = 1;
    double M11 = 1, M12 = 0, M21 = 0, M22 = 1, Dx = 0, Dy = 0;  // world transform
    double CurX = 0, CurY = 0;
};

class TPlayer {
public:
    TState S;

    // Map modes other than MM_TEXT and MM_(AN)ISOTROPIC scale by these
    // device pixels per millimetre.
    double PixelsPerMmX = 96 / 25.4, PixelsPerMmY = 96 / 25.4;

    // The object table: Create puts an object in the lowest free slot (or at
    // Index when given), Select and Delete use the slot.
    void Create(const TObject& Object, int64_t Index = -1);
    void Select(uint32_t Index);
    void Delete(uint32_t Index);
    // Stock objects of an enhanced metafile (index with the high bit set).
    void SelectStock(uint32_t Index);
    void SaveState();
    void RestoreState(int Relative);

    // Logical point to the picture's coordinates.
    void Map(double X, double Y, double& OutX, double& OutY) const;
    // Length in logical units to the picture's units (for pen widths, font sizes).
    double MapLengthX(double L) const;
    double MapLengthY(double L) const;

    // Shapes in logical coordinates. Between BeginPath and EndPath they add
    // to the path instead of drawing.
    // Points: x, y pairs; Counts: the points of each figure (one figure of
    // all points when empty). Closed figures are filled; FromCurrent starts
    // the first figure at the current position (PolylineTo, PolyBezierTo),
    // which then moves to the last point.
    void Poly(const std::vector<double>& Points, const std::vector<uint32_t>& Counts, bool Closed,
              bool FromCurrent = false);
    void PolyBezier(const std::vector<double>& Points, bool FromCurrent);
    void Rectangle(double L, double T, double R, double B);
    void RoundRect(double L, double T, double R, double B, double W, double H);
    void Ellipse(double L, double T, double R, double B);
    void MoveTo(double X, double Y);
    void LineTo(double X, double Y);
    void FillRect(double L, double T, double R, double B, uint32_t Color);
    // UTF-8 text at a logical point; Advance is the width the document gives
    // the whole run (logical units, 0 for none).
    void Text(double X, double Y, std::string_view Utf8, double Advance);
    void Image(const TRaster& Image, double X, double Y, double W, double H);

    void BeginPath();
    void EndPath() { FPathOpen = false; }
    void CloseFigure();
    void DrawPath(bool Stroke, bool Fill);
    void AbortPath();

    bool Full() const { return FFull; }

    // The picture: PNG when all it drew is one bitmap, else SVG with the view
    // (picture coordinates; the drawing's extent when W or H is 0) less the
    // crop. False when nothing was drawn or the SVG grew past its bound.
    bool Finish(double X, double Y, double W, double H, const rtf::TPicture* Crop, TImage& Out);

private:
    void Emit(const std::string& D, bool Stroke, bool Fill);
    void Point(std::string& D, char Command, double X, double Y);
    void Grow(double X, double Y);
    void Check();

    std::vector<TObject> FObjects;
    std::vector<TState> FSaved;
    std::string FBody;     // the SVG elements
    std::string FPath;     // the path under construction (picture coordinates)
    bool FInPath = false;  // between BeginPath and EndPath
    bool FPathOpen = false;
    bool FFull = false;
    size_t FShapes = 0, FImages = 0;
    TRaster FFirstImage;
    double FMinX = 1e300, FMinY = 1e300, FMaxX = -1e300, FMaxY = -1e300;
};

// A number as SVG writes it: at most two decimals, bounded.
void AppendNumber(std::string& Out, double V);
void AppendBase64(std::string& Out, std::string_view Bytes);

}  // namespace tarnock::pictures
