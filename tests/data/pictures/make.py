#!/usr/bin/env python3
"""Writes the picture fixtures of this folder: small Windows metafiles,
enhanced metafiles and bitmaps built record by record from the published
formats, and pictures.rtf, a document holding each of them the way word
processors write them. Run it from anywhere: python3 make.py.

Every bitmap shows the same 3 x 2 image: red, green, blue on the top row;
white, black, grey below. tests/pictures/PicturesTest.cpp checks the pixels.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
IMAGE = [[(255, 0, 0), (0, 255, 0), (0, 0, 255)], [(255, 255, 255), (0, 0, 0), (128, 128, 128)]]
PALETTE = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255), (0, 0, 0), (128, 128, 128)]


def dib24():
    w, h = 3, 2
    stride = (w * 3 + 3) // 4 * 4
    rows = b""
    for y in reversed(range(h)):  # bottom row first
        row = b"".join(bytes((b, g, r)) for (r, g, b) in IMAGE[y])
        rows += row + b"\0" * (stride - len(row))
    return struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(rows), 2835, 2835, 0, 0) + rows


def dib8_top_down():
    w, h = 3, 2
    pal = b"".join(bytes((b, g, r, 0)) for (r, g, b) in PALETTE)
    rows = b""
    for y in range(h):  # top row first: negative height
        row = bytes(PALETTE.index(c) for c in IMAGE[y])
        rows += row + b"\0"
    return struct.pack("<IiiHHIIiiII", 40, w, -h, 1, 8, 0, 0, 0, 0, len(PALETTE), 0) + pal + rows


def dib_rle8():
    """RLE8, bottom-up: the bottom row as a literal stretch, the top row as
    runs, then the end of the bitmap."""
    pal = b"".join(bytes((b, g, r, 0)) for (r, g, b) in PALETTE)
    bottom = bytes(PALETTE.index(c) for c in IMAGE[1])
    data = bytes((0, 3)) + bottom + b"\0" + bytes((0, 0))  # literal of 3, padded to a word; end of line
    data += bytes((1, 0, 1, 1, 1, 2)) + bytes((0, 1))  # three runs of one; end of bitmap
    return struct.pack("<IiiHHIIiiII", 40, 3, 2, 1, 8, 1, len(data), 0, 0, len(PALETTE), 0) + pal + data


def wmf_record(function, params=b""):
    assert len(params) % 2 == 0
    return struct.pack("<IH", (6 + len(params)) // 2, function) + params


def wmf(records, objects=0, placeable=None):
    body = b"".join(records) + wmf_record(0)
    header = struct.pack("<HHHIHIH", 1, 9, 0x300, (18 + len(body)) // 2, objects, 64, 0)
    if not placeable:
        return header + body
    left, top, right, bottom = placeable
    pre = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, left, top, right, bottom, 1440, 0)
    checksum = 0
    for i in range(0, 20, 2):
        checksum ^= struct.unpack("<H", pre[i:i + 2])[0]
    return pre + struct.pack("<H", checksum) + header + body


def window(org, ext):
    return [wmf_record(0x020B, struct.pack("<hh", org[1], org[0])),
            wmf_record(0x020C, struct.pack("<hh", ext[1], ext[0]))]


SRCCOPY = 0x00CC0020


def wmf_bitmap():
    """A placeable metafile that only stretches a bitmap over its frame, as
    WordPad writes a pasted picture."""
    stretch = struct.pack("<IHhhhhhhhh", SRCCOPY, 0, 2, 3, 0, 0, 1000, 1500, 0, 0) + dib24()
    return wmf(window((0, 0), (1500, 1000)) + [wmf_record(0x0107, struct.pack("<H", 3)),
                                                wmf_record(0x0F43, stretch)], placeable=(0, 0, 1500, 1000))


def wmf_dibstretchblt():
    """Not placeable; the bitmap through META_DIBSTRETCHBLT."""
    blt = struct.pack("<Ihhhhhhhh", SRCCOPY, 2, 3, 0, 0, 200, 300, 0, 0) + dib8_top_down()
    return wmf(window((0, 0), (300, 200)) + [wmf_record(0x0B41, blt)])


def wmf_shapes():
    """Shapes, an object slot freed and taken again, a polypolygon with a hole,
    and text with markup characters in it."""
    r = window((0, 0), (2000, 1000))
    r.append(wmf_record(0x02FC, struct.pack("<HIH", 0, 0x0000FF, 0)))  # slot 0: red brush
    r.append(wmf_record(0x02FA, struct.pack("<HhhI", 0, 20, 0, 0x00FF00)))  # slot 1: green pen
    r.append(wmf_record(0x012D, struct.pack("<H", 0)))
    r.append(wmf_record(0x012D, struct.pack("<H", 1)))
    r.append(wmf_record(0x041B, struct.pack("<hhhh", 900, 1900, 100, 100)))  # rectangle
    r.append(wmf_record(0x01F0, struct.pack("<H", 0)))  # slot 0 freed
    r.append(wmf_record(0x02FC, struct.pack("<HIH", 0, 0xFF0000, 0)))  # slot 0 again: blue brush
    r.append(wmf_record(0x012D, struct.pack("<H", 0)))
    r.append(wmf_record(0x0418, struct.pack("<hhhh", 800, 1000, 200, 200)))  # ellipse
    square = [(1200, 200), (1800, 200), (1800, 800), (1200, 800)]
    hole = [(1400, 400), (1600, 400), (1600, 600)]
    pts = b"".join(struct.pack("<hh", x, y) for x, y in square + hole)
    r.append(wmf_record(0x0538, struct.pack("<HHH", 2, 4, 3) + pts))
    r.append(wmf_record(0x0209, struct.pack("<I", 0x000000)))
    font = struct.pack("<hhhhhBBBBBBBB", -200, 0, 0, 0, 700, 1, 0, 0, 0, 0, 0, 0, 0x12) + b"Times".ljust(32, b"\0")
    r.append(wmf_record(0x02FB, font))  # slot 2: bold italic serif
    r.append(wmf_record(0x012D, struct.pack("<H", 2)))
    text = b"<script>&"
    r.append(wmf_record(0x0521, struct.pack("<H", len(text)) + text + b"\0" * (len(text) % 2) +
                        struct.pack("<hh", 500, 100)))
    return wmf(r, objects=3)


def emf(records, frame_mm100=(0, 0, 20000, 10000), device=(1000, 500), mm=(200, 100)):
    """Header (record 1) with the frame in hundredths of a millimetre and a
    reference device of 5 pixels to the millimetre, the records, and EOF."""
    eof = struct.pack("<IIIII", 14, 20, 0, 16, 20)
    body = b"".join(records) + eof
    size = 88
    header = struct.pack("<II4i4iIIIIHHIIIiiii", 1, size, 0, 0, 99, 49, *frame_mm100, 0x464D4520, 0x10000,
                         size + len(body), len(records) + 2, 4, 0, 0, 0, 0, *device, *mm)
    return header + body


def emr(kind, data):
    return struct.pack("<II", kind, 8 + len(data)) + data


def emf_stretchdibits(dib, x, y, w, h):
    info = dib[:40]
    bits = dib[40:]
    fixed = 80  # the record's fixed part, type and size included
    data = struct.pack("<4i", x, y, x + w, y + h)
    data += struct.pack("<6i", x, y, 0, 0, 3, 2)
    data += struct.pack("<IIII", fixed, len(info), fixed + len(info), len(bits))
    data += struct.pack("<IIii", 0, SRCCOPY, w, h)
    assert 8 + len(data) == fixed
    return emr(81, data + info + bits)


def emf_bitmap():
    return emf([emf_stretchdibits(dib24(), 0, 0, 1000, 500)])


def emf_shapes():
    """A pen and brush, a path bracket filled and stroked, the world
    transform doubling everything drawn after it, an ellipse, UTF-16 text and
    a bitmap beside the shapes (so the picture is SVG with an image)."""
    r = []
    r.append(emr(38, struct.pack("<IIiiI", 1, 0, 4, 0, 0x000000)))  # pen 1: black, 4 wide
    r.append(emr(39, struct.pack("<IIII", 2, 0, 0x00FFFF, 0)))  # brush 2: yellow
    r.append(emr(37, struct.pack("<I", 1)))
    r.append(emr(37, struct.pack("<I", 2)))
    r.append(emr(59, b""))  # BeginPath
    r.append(emr(27, struct.pack("<ii", 100, 100)))
    r.append(emr(54, struct.pack("<ii", 400, 100)))
    r.append(emr(54, struct.pack("<ii", 250, 300)))
    r.append(emr(61, b""))  # CloseFigure
    r.append(emr(60, b""))  # EndPath
    r.append(emr(63, struct.pack("<4i", 0, 0, 0, 0)))  # StrokeAndFillPath
    r.append(emr(35, struct.pack("<6f", 2, 0, 0, 2, 0, 0)))  # SetWorldTransform: scale 2
    r.append(emr(37, struct.pack("<I", 0x80000000 | 5)))  # NULL_BRUSH
    r.append(emr(42, struct.pack("<4i", 250, 50, 350, 150)))  # ellipse, drawn at 500..700 x 100..300
    r.append(emr(36, struct.pack("<6fI", 1, 0, 0, 1, 0, 0, 1)))  # ModifyWorldTransform: identity
    r.append(emr(24, struct.pack("<I", 0x0000FF)))  # text colour red
    font = struct.pack("<5i8B", -40, 0, 0, 0, 400, 0, 1, 0, 0, 0, 0, 0, 0x22) + "Arial".encode("utf-16-le").ljust(64, b"\0")
    r.append(emr(82, struct.pack("<I", 3) + font))  # font 3
    r.append(emr(37, struct.pack("<I", 3)))
    text = "a<b \u00e9\U0001F600".encode("utf-16-le")
    chars = len(text) // 2
    fixed = 76
    data = struct.pack("<4iIff", 0, 0, 0, 0, 1, 1.0, 1.0)
    data += struct.pack("<iiIII4iI", 100, 400, chars, fixed, 0, 0, 0, 0, 0, 0)
    assert 8 + len(data) == fixed
    r.append(emr(84, data + text + b"\0" * (-len(text) % 4)))
    r.append(emf_stretchdibits(dib24(), 700, 300, 300, 200))
    return emf(r)


def hexlines(data):
    h = data.hex()
    return "\n".join(h[i:i + 128] for i in range(0, len(h), 128))


def main():
    files = {
        "bitmap.wmf": wmf_bitmap(),
        "dibstretchblt.wmf": wmf_dibstretchblt(),
        "shapes.wmf": wmf_shapes(),
        "bitmap.emf": emf_bitmap(),
        "shapes.emf": emf_shapes(),
        "rgb24.dib": dib24(),
        "pal8-top-down.dib": dib8_top_down(),
        "rle8.dib": dib_rle8(),
    }
    for name, data in files.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)
    # The document: each picture as Word writes it, a \shppict with its
    # \nonshppict fallback, a floating picture, one in a table cell and one in
    # a footnote.
    rtf = [r"{\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}}",
           r"\pard WordPad bitmap {\pict\wmetafile8\picw2646\pich1764\picwgoal1500\pichgoal1000 " + hexlines(files["bitmap.wmf"]) + r"}\par",
           r"\pard Shapes {\pict\wmetafile8\picw3528\pich1764\picwgoal3000\pichgoal1500 " + hexlines(files["shapes.wmf"]) + r"}\par",
           r"\pard Both forms {\*\shppict{\pict\emfblip\picw2000\pich1000\picwgoal2835\pichgoal1417 " + hexlines(files["shapes.emf"]) +
           r"}}{\nonshppict{\pict\wmetafile8\picwgoal1500\pichgoal1000 " + hexlines(files["bitmap.wmf"]) + r"}}\par",
           r"\pard Floating {\shp{\*\shpinst{\sp{\sn pib}{\sv {\pict\emfblip\picwgoal1500\pichgoal750 " + hexlines(files["bitmap.emf"]) + r"}}}}}\par",
           r"\trowd\cellx3000\cellx6000\pard\intbl Cell {\pict\dibitmap0\picw3\pich2\picwgoal900\pichgoal600 " + hexlines(files["rgb24.dib"]) + r"}\cell"
           r" RLE {\pict\dibitmap0\picw3\pich2\picwgoal900\pichgoal600\piccropl300 " + hexlines(files["rle8.dib"]) + r"}\cell\row",
           r"\pard Note{\super\chftn}{\footnote\pard\super\chftn\nosupersub  {\pict\wbitmap0\picw3\pich2\wbmbitspixel1\wbmplanes1\wbmwidthbytes2\picwgoal900\pichgoal600 a0004000}}.\par",
           "}"]
    with open(os.path.join(HERE, "pictures.rtf"), "w", newline="\n") as f:
        f.write("\n".join(rtf) + "\n")


if __name__ == "__main__":
    main()
