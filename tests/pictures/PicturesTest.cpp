// The picture converter: bitmaps of each layout decoded and their PNG read
// back with libpng; metafiles that wrap a bitmap giving that bitmap's PNG;
// drawing metafiles giving SVG with the elements, colours and coordinates
// their records say, and nothing unsafe; damaged input refused or drawn as
// far as it goes; pictures in pages wherever the document puts them.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzMetafile.h"
#include "Html5.h"
#include "Pictures.h"
#include "SvgCheck.h"

namespace tarnock::pictures {
namespace {

std::string Fixture(const std::string& Name) {
    std::ifstream in(std::string(TARNOCK_TEST_DATA) + "/pictures/" + Name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct TDecoded {
    int Width = 0, Height = 0;
    std::vector<uint8_t> Rgba;
    uint32_t At(int X, int Y) const {  // 0xRRGGBBAA
        const uint8_t* p = &Rgba[(size_t(Y) * Width + X) * 4];
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    }
};

// The PNG read back by libpng; an empty result when it does not decode.
TDecoded DecodePng(const std::string& Png) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    TDecoded out;
    if (!png_image_begin_read_from_memory(&image, Png.data(), Png.size())) return out;
    image.format = PNG_FORMAT_RGBA;
    out.Rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.Rgba.data(), 0, nullptr)) return TDecoded{};
    out.Width = int(image.width);
    out.Height = int(image.height);
    return out;
}

// The 3 x 2 image every bitmap fixture shows.
void ExpectFixtureImage(const TDecoded& D, const std::string& Name) {
    SCOPED_TRACE(Name);
    ASSERT_EQ(D.Width, 3);
    ASSERT_EQ(D.Height, 2);
    const uint32_t expected[2][3] = {{0xFF0000FF, 0x00FF00FF, 0x0000FFFF}, {0xFFFFFFFF, 0x000000FF, 0x808080FF}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(D.At(x, y), expected[y][x]) << "pixel " << x << "," << y;
}

// Little-endian bytes for hand-made bitmaps.
struct TBytes {
    std::string S;
    TBytes& U8(uint32_t V) {
        S.push_back(char(V));
        return *this;
    }
    TBytes& U16(uint32_t V) { return U8(V).U8(V >> 8); }
    TBytes& U32(uint32_t V) { return U16(V).U16(V >> 16); }
    TBytes& Raw(std::string_view V) {
        S.append(V);
        return *this;
    }
};

std::string InfoHeader(int W, int H, int Bits, uint32_t Compression = 0, uint32_t Colours = 0) {
    return TBytes{}
        .U32(40)
        .U32(W)
        .U32(uint32_t(H))
        .U16(1)
        .U16(Bits)
        .U32(Compression)
        .U32(0)
        .U32(0)
        .U32(0)
        .U32(Colours)
        .U32(0)
        .S;
}

TEST(Bitmaps, EveryLayoutDecodesToTheSameImage) {
    // Palette: red, green, blue, white, black, grey.
    const std::string palette =
        TBytes{}.U32(0xFF0000).U32(0x00FF00).U32(0x0000FF).U32(0xFFFFFF).U32(0x000000).U32(0x808080).S;
    struct TCase {
        const char* Name;
        std::string Dib;
    };
    const TCase cases[] = {
        {"24 bits, bottom-up (fixture)", Fixture("rgb24.dib")},
        {"8 bits, top-down, short palette (fixture)", Fixture("pal8-top-down.dib")},
        {"RLE8: literal and runs (fixture)", Fixture("rle8.dib")},
        // 4 bits: two pixels a byte, rows padded to four bytes.
        {"4 bits", InfoHeader(3, 2, 4, 0, 6) + palette + TBytes{}.U8(0x34).U8(0x50).U16(0).U8(0x01).U8(0x20).U16(0).S},
        // RLE4: a run of alternating indices, a literal, end of line and of bitmap.
        {"RLE4", InfoHeader(3, 2, 4, 2, 6) + palette +
                     TBytes{}.U8(2).U8(0x34).U8(1).U8(0x50).U8(0).U8(0).U8(0).U8(3).U8(0x01).U8(0x20).U8(0).U8(1).S},
        {"32 bits with bit-field masks",
         InfoHeader(3, 2, 32, 3) + TBytes{}.U32(0x00FF0000).U32(0x0000FF00).U32(0x000000FF).S +
             TBytes{}.U32(0xFFFFFF).U32(0).U32(0x808080).U32(0xFF0000).U32(0x00FF00).U32(0x0000FF).S},
        // The core header: 16-bit sizes, three-byte palette entries, 1 bit.
        {"core header, 1 bit",
         TBytes{}.U32(12).U16(3).U16(2).U16(1).U16(1).U8(0).U8(0).U8(0).U8(255).U8(255).U8(255).S +
             TBytes{}.U32(0).U32(0x40).S},
    };
    for (const TCase& c : cases) {
        std::string png;
        ASSERT_TRUE(DibToPng(c.Dib, png)) << c.Name;
        const TDecoded d = DecodePng(png);
        if (std::string(c.Name) == "core header, 1 bit") {
            // Black and white only: bits 010 over 000, bottom row first.
            ASSERT_EQ(d.Width, 3);
            EXPECT_EQ(d.At(0, 0), 0x000000FFu);
            EXPECT_EQ(d.At(1, 0), 0xFFFFFFFFu);
            EXPECT_EQ(d.At(1, 1), 0x000000FFu);
            continue;
        }
        ExpectFixtureImage(d, c.Name);
    }
}

TEST(Bitmaps, AlphaMaskAndSixteenBits) {
    // BI_ALPHABITFIELDS: a half-transparent red pixel keeps its alpha.
    const std::string alpha = InfoHeader(1, 1, 32, 6) +
                              TBytes{}.U32(0x00FF0000).U32(0x0000FF00).U32(0x000000FF).U32(0xFF000000).S +
                              TBytes{}.U32(0x80FF0000).S;
    std::string png;
    ASSERT_TRUE(DibToPng(alpha, png));
    EXPECT_EQ(DecodePng(png).At(0, 0), 0xFF000080u);
    // 16 bits without masks: 5-5-5, full channels scale to 255.
    const std::string rgb555 = InfoHeader(2, 1, 16) + TBytes{}.U16(0x7C00).U16(0x001F).S;
    ASSERT_TRUE(DibToPng(rgb555, png));
    const TDecoded d = DecodePng(png);
    EXPECT_EQ(d.At(0, 0), 0xFF0000FFu);
    EXPECT_EQ(d.At(1, 0), 0x0000FFFFu);
}

TEST(Bitmaps, DamagedOnesAreRefused) {
    const struct {
        const char* Name;
        std::string Dib;
    } cases[] = {
        {"empty", ""},
        {"header cut short", InfoHeader(3, 2, 24).substr(0, 30)},
        {"unknown header size", TBytes{}.U32(41).S + InfoHeader(3, 2, 24).substr(4)},
        {"zero width", InfoHeader(0, 2, 24) + std::string(16, '\0')},
        {"more pixels than the bound", InfoHeader(1 << 15, 1 << 15, 1) + std::string(64, '\0')},
        {"seven bits", InfoHeader(3, 2, 7) + std::string(16, '\0')},
        {"masks on 24 bits", InfoHeader(3, 2, 24, 3) + std::string(40, '\0')},
        {"RLE8 on 4 bits", InfoHeader(3, 2, 4, 1) + std::string(80, '\0')},
        {"JPEG inside", InfoHeader(3, 2, 0, 4) + std::string(40, '\0')},
        {"no rows at all", InfoHeader(3, 2, 24)},
        {"palette missing", InfoHeader(3, 2, 8)},
        // A few bytes claiming a large picture: refused before its pixels are made.
        {"RLE8 runs far too few for its size",
         InfoHeader(4096, 4096, 8, 1, 1) + std::string(4, '\0') + "\x02\x00\x00\x01"},
        {"rows for a tenth of its height", InfoHeader(3, 20, 24) + std::string(24, '\0')},
    };
    for (const auto& c : cases) {
        std::string png;
        EXPECT_FALSE(DibToPng(c.Dib, png)) << c.Name;
    }
    // Rows cut short: what is there is drawn, the rest stays white.
    std::string png;
    ASSERT_TRUE(DibToPng(Fixture("rgb24.dib").substr(0, 40 + 12), png));
    const TDecoded d = DecodePng(png);
    EXPECT_EQ(d.At(1, 1), 0x000000FFu);  // the bottom row, first in the data
    EXPECT_EQ(d.At(0, 0), 0xFFFFFFFFu);  // the top row never came
}

TEST(Bitmaps, DeviceDependentRowsAndCropping) {
    rtf::TPicture p;
    p.Kind = rtf::TPictureKind::Bitmap;
    p.Device = true;
    p.PixelWidth = 3;
    p.PixelHeight = 2;
    p.BitsPerPixel = 1;
    p.RowBytes = 2;
    const std::string bits("\xA0\x00\x40\x00", 4);  // top row 101, bottom row 010
    p.Bytes = bits;
    TImage image;
    ASSERT_TRUE(Convert(p, image));
    EXPECT_STREQ(image.Type, "image/png");
    TDecoded d = DecodePng(image.Bytes);
    ASSERT_EQ(d.Width, 3);
    EXPECT_EQ(d.At(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(d.At(1, 0), 0x000000FFu);
    EXPECT_EQ(d.At(1, 1), 0xFFFFFFFFu);
    // A third off the left: the first column goes.
    p.CropLeft = 334;
    ASSERT_TRUE(Convert(p, image));
    d = DecodePng(image.Bytes);
    ASSERT_EQ(d.Width, 2);
    EXPECT_EQ(d.At(0, 0), 0x000000FFu);
}

TEST(Metafiles, ThoseThatOnlyWrapABitmapBecomeItsPng) {
    for (const char* name : {"bitmap.wmf", "dibstretchblt.wmf", "bitmap.emf"}) {
        TImage image;
        const std::string bytes = Fixture(name);
        const bool emf = std::string(name).ends_with(".emf");
        ASSERT_TRUE(emf ? EmfToImage(bytes, image) : WmfToImage(bytes, image)) << name;
        EXPECT_STREQ(image.Type, "image/png") << name;
        ExpectFixtureImage(DecodePng(image.Bytes), name);
    }
}

TEST(Metafiles, ShapesAndTextBecomeSafeSvg) {
    TImage image;
    ASSERT_TRUE(WmfToImage(Fixture("shapes.wmf"), image));
    ASSERT_STREQ(image.Type, "image/svg+xml");
    const std::string& svg = image.Bytes;
    EXPECT_EQ(test::UnsafeSvg(svg), "");
    // The frame is the window's extent.
    EXPECT_NE(svg.find("viewBox=\"0 0 2000 1000\""), std::string::npos) << svg;
    // The rectangle with the red brush and the 20-unit green pen.
    EXPECT_NE(svg.find("<path d=\"M100 100 L1900 100 1900 900 100 900 Z\" fill=\"#ff0000\" fill-rule=\"evenodd\" "
                       "stroke=\"#00ff00\" stroke-width=\"20\"/>"),
              std::string::npos)
        << svg;
    // The slot freed and taken again holds the blue brush the ellipse is filled with.
    EXPECT_NE(svg.find("fill=\"#0000ff\""), std::string::npos);
    // The polypolygon: one path of two figures, the hole by the even-odd rule.
    EXPECT_NE(svg.find("M1200 200 L1800 200 1800 800 1200 800 ZM1400 400 L1600 400 1600 600 Z"), std::string::npos);
    // Text escaped, in a generic family, bold and italic; top-aligned, so the baseline is below y.
    EXPECT_NE(svg.find("<text x=\"100\" y=\"660\" font-size=\"200\" font-family=\"serif\" fill=\"#000000\" "
                       "font-weight=\"bold\" font-style=\"italic\">&lt;script&gt;&amp;</text>"),
              std::string::npos)
        << svg;
    EXPECT_EQ(svg.find("Times"), std::string::npos);
}

TEST(Metafiles, EnhancedPathsTransformsTextAndImages) {
    TImage image;
    ASSERT_TRUE(EmfToImage(Fixture("shapes.emf"), image));
    ASSERT_STREQ(image.Type, "image/svg+xml");
    const std::string& svg = image.Bytes;
    EXPECT_EQ(test::UnsafeSvg(svg), "");
    // The frame: 200 x 100 mm at 5 pixels to the millimetre.
    EXPECT_NE(svg.find("viewBox=\"0 0 1000 500\""), std::string::npos) << svg;
    // The path bracket: one closed figure, filled and stroked.
    EXPECT_NE(svg.find("d=\"M100 100 L400 100 L250 300 Z\" fill=\"#ffff00\""), std::string::npos) << svg;
    // The ellipse under the doubling transform, with the stock null brush.
    EXPECT_NE(svg.find("d=\"M700 200 C"), std::string::npos) << svg;
    EXPECT_NE(svg.find("fill=\"none\" stroke=\"#000000\" stroke-width=\"8\""), std::string::npos) << svg;
    // UTF-16 text with a surrogate pair, escaped; the transform back to identity.
    EXPECT_NE(svg.find(">a&lt;b \xC3\xA9\xF0\x9F\x98\x80</text>"), std::string::npos) << svg;
    EXPECT_NE(svg.find("<text x=\"100\" y=\"432\""), std::string::npos) << svg;
    // The bitmap beside the shapes: an image of a PNG data: URL at its rectangle.
    const size_t at = svg.find("<image x=\"700\" y=\"300\" width=\"300\" height=\"200\"");
    ASSERT_NE(at, std::string::npos) << svg;
    EXPECT_NE(svg.find("href=\"data:image/png;base64,iVBORw0KGgo", at), std::string::npos);
}

TEST(Metafiles, DamagedOnesAreRefusedOrDrawnAsFarAsTheyGo) {
    const std::string shapes = Fixture("shapes.wmf");
    const std::string emf = Fixture("shapes.emf");
    TImage image;
    // Not a metafile, a header only, a header with a wrong size.
    EXPECT_FALSE(WmfToImage("", image));
    EXPECT_FALSE(WmfToImage(shapes.substr(0, 18), image));
    EXPECT_FALSE(WmfToImage(std::string("\x01\x00\x0A\x00", 4) + shapes.substr(4), image));
    EXPECT_FALSE(EmfToImage(emf.substr(0, 87), image));
    // A record claiming more than is left ends the playing: what came before is drawn.
    size_t end = 18;
    while (end + 6 <= shapes.size() && shapes.compare(end + 4, 2, "\x1B\x04", 2) != 0)
        end += size_t(uint8_t(shapes[end]) | uint8_t(shapes[end + 1]) << 8) * 2;
    ASSERT_LT(end + 14, shapes.size());
    std::string cut = shapes.substr(0, end + 14);  // up to the rectangle
    cut += std::string("\xFF\xFF\x00\x00\x1B\x04", 6);
    ASSERT_TRUE(WmfToImage(cut, image));
    EXPECT_NE(image.Bytes.find("<path"), std::string::npos);
    // A polygon whose count runs past its record draws the points there are.
    std::string poly = shapes.substr(0, 18);
    poly += std::string("\x07\x00\x00\x00\x24\x03\xFF\x7F\x01\x00\x02\x00\x03\x00\x04\x00", 16);
    ASSERT_TRUE(WmfToImage(poly, image));
    EXPECT_EQ(test::UnsafeSvg(image.Bytes), "");
}

TEST(Metafiles, TheFuzzEntryHoldsOnTheFixtures) {
    // The checks of the fuzz target (safe SVG, PNG signatures) over each
    // fixture as each kind, with and without cropping.
    for (const char* name : {"bitmap.wmf", "dibstretchblt.wmf", "shapes.wmf", "bitmap.emf", "shapes.emf", "rgb24.dib",
                             "pal8-top-down.dib", "rle8.dib"}) {
        const std::string bytes = Fixture(name);
        for (uint8_t choice = 0; choice < 8; ++choice) {
            std::string input(1, char(choice));
            input += bytes;
            fuzz::MetafileEntry(reinterpret_cast<const uint8_t*>(input.data()), input.size());
        }
    }
}

// The pictures of the fixture document, in the order of the page.
std::vector<std::string> PageImages(const std::string& Html) {
    std::vector<std::string> out;
    for (size_t at = 0; (at = Html.find("<img src=\"data:", at)) != std::string::npos; ++at)
        out.push_back(Html.substr(at + 15, Html.find(';', at) - at - 15));
    return out;
}

TEST(Pages, EveryPictureOfTheDocumentIsShownOnce) {
    std::ifstream in(std::string(TARNOCK_TEST_DATA) + "/pictures/pictures.rtf", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    html5::TOptions options;
    options.Fragment = true;
    const std::string html = html5::Convert(s.str(), options);
    // The WordPad bitmap, the shapes, the \shppict form (not its fallback),
    // the floating picture, two in the table's cells and the one in the note.
    const std::vector<std::string> expected = {"image/png", "image/svg+xml", "image/svg+xml", "image/png",
                                               "image/png", "image/png",     "image/png"};
    EXPECT_EQ(PageImages(html), expected) << html;
    EXPECT_EQ(html.find("picture left out"), std::string::npos);
    // The streaming form reads the document twice (styles first): the same page.
    std::string streamed;
    html5::Convert(s.str(), options, [&streamed](std::string_view Chunk) { streamed.append(Chunk); });
    EXPECT_EQ(streamed, html);
    // Sizes: the goal size in CSS pixels; the RLE picture less its cropped 300 twips.
    EXPECT_NE(html.find("width=\"100\" height=\"66\""), std::string::npos);
    EXPECT_NE(html.find("width=\"40\" height=\"40\""), std::string::npos);
}

TEST(Pages, SizesAreBoundedKeepingTheShape) {
    std::string rtf = "{\\rtf1\\ansi {\\pict\\dibitmap0\\picwgoal15000000\\pichgoal1500000 ";
    static constexpr char kHex[] = "0123456789abcdef";
    for (char c : Fixture("rgb24.dib")) {
        rtf.push_back(kHex[uint8_t(c) >> 4]);
        rtf.push_back(kHex[uint8_t(c) & 15]);
    }
    rtf += "}}";
    html5::TOptions options;
    options.Fragment = true;
    const std::string html = html5::Convert(rtf, options);
    EXPECT_NE(html.find("width=\"20000\" height=\"2000\""), std::string::npos) << html;
}

}  // namespace
}  // namespace tarnock::pictures
