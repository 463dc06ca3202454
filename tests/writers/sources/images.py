#!/usr/bin/python3
"""Writes the pictures the source documents embed: logo.png (a page header's logo),
chart.png (a bar chart for a table cell), photo.jpg (a gradient photo, JPEG),
plan.wmf (a vector Windows metafile: pen, brush, rectangle, ellipse, text) and
stamp.wmf (a metafile that only wraps a bitmap, one META_STRETCHDIB record, as
WordPad and RichEdit write pictures; its records without the placeable header are
the hex of the wmetafile8 fixture), shapes.emf (an enhanced metafile: brushes,
a rectangle, an ellipse) and stamp.dib (stamp.wmf's bitmap as a packed DIB, for
dibitmap). Plain zlib and struct; Pillow (python3-pil) for the JPEG.

usage: images.py OUT_DIR
"""
import os, struct, sys, zlib


def png(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b); written as an 8-bit RGB PNG."""
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(rows, 9)))
        f.write(chunk(b"IEND", b""))


def logo(x, y):  # a navy badge with an orange stripe
    if 12 <= y < 20 and x > 8:
        return (240, 140, 30)
    return (20, 40, 110) if (x + y) % 16 else (60, 90, 170)


def chart(x, y):  # three bars on white
    for left, top, colour in ((6, 30, (200, 50, 50)), (20, 14, (50, 150, 60)), (34, 22, (40, 80, 200))):
        if left <= x < left + 10 and top <= y < 46:
            return colour
    return (255, 255, 255)


def record(function, *words, raw=b""):
    body = struct.pack("<%dh" % len(words), *words) + raw
    return struct.pack("<IH", 3 + len(body) // 2, function) + body


def metafile(records, objects, bbox):
    """The placeable header (bbox in 1440ths of an inch), then the metafile header and records."""
    body = b"".join(records) + record(0x0000)
    size = 9 + len(body) // 2
    biggest = max(struct.unpack_from("<I", r)[0] for r in records)
    header = struct.pack("<HHHIHIH", 1, 9, 0x0300, size, objects, biggest, 0)
    words = struct.pack("<IhhhhhHI", 0x9AC6CDD7, 0, *bbox, 1440, 0)
    checksum = 0
    for (w,) in struct.iter_unpack("<H", words[:20]):
        checksum ^= w
    return words[:20] + struct.pack("<H", checksum), header + body


def colour(r, g, b):
    return struct.unpack("<hh", bytes((r, g, b, 0)))


def plan():
    text = b"Quay"
    return metafile([
        record(0x0103, 8),                                   # SETMAPMODE anisotropic
        record(0x020B, 0, 0), record(0x020C, 1000, 2000),    # window origin, extent (y, x)
        record(0x02FA, 0, 20, 0, *colour(0, 0, 128)),       # CREATEPENINDIRECT solid navy
        record(0x012D, 0),                                   # SELECTOBJECT pen
        record(0x02FC, 0, *colour(250, 220, 150), 0),       # CREATEBRUSHINDIRECT sand
        record(0x012D, 1),
        record(0x041B, 900, 1900, 100, 100),                 # RECTANGLE bottom right top left
        record(0x02FC, 0, *colour(60, 120, 200), 0),        # water
        record(0x012D, 2),
        record(0x0418, 800, 1200, 300, 300),                 # ELLIPSE
        record(0x0521, len(text), raw=text + struct.pack("<hh", 150, 1400)),  # TEXTOUT at (1400, 150)
    ], 3, (0, 0, 2000, 1000))


def dib():
    """An 8 x 8 checker of red and white, 24 bits (blue, green, red): BITMAPINFOHEADER and rows."""
    width, height = 8, 8
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, 0, 2835, 2835, 0, 0)
    bits = b"".join(bytes((0, 0, 200) if (x // 2 + y // 2) % 2 else (255, 255, 255)) for y in range(height) for x in range(width))
    return width, height, info, bits


def emf():
    def rec(kind, body):
        return struct.pack("<II", kind, 8 + len(body)) + body

    records = [
        rec(39, struct.pack("<IIBBBBI", 1, 0, 250, 220, 150, 0, 0)),  # CREATEBRUSHINDIRECT 1: sand
        rec(37, struct.pack("<I", 1)),                               # SELECTOBJECT
        rec(43, struct.pack("<iiii", 10, 10, 190, 90)),              # RECTANGLE
        rec(39, struct.pack("<IIBBBBI", 2, 0, 60, 120, 200, 0, 0)),   # brush 2: water
        rec(37, struct.pack("<I", 2)),
        rec(42, struct.pack("<iiii", 40, 25, 120, 75)),              # ELLIPSE
        rec(14, struct.pack("<III", 0, 16, 20)),                     # EOF
    ]
    size = 88 + sum(len(r) for r in records)
    header = rec(1, struct.pack("<iiii", 0, 0, 199, 99) + struct.pack("<iiii", 0, 0, 6250, 3125)
                 + struct.pack("<IIIIHHIIIiiii", 0x464D4520, 0x10000, size, len(records) + 1, 3, 0, 0, 0, 0,
                               1024, 768, 320, 240))
    return header + b"".join(records)


def stamp():
    width, height, info, bits = dib()
    return metafile([
        record(0x0103, 8),
        record(0x020B, 0, 0), record(0x020C, height, width),
        record(0x0F43, *struct.unpack("<hh", struct.pack("<I", 0x00CC0020)), 0,
               height, width, 0, 0, height, width, 0, 0, raw=info + bits),  # STRETCHDIB SRCCOPY
    ], 0, (0, 0, 720, 720))


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    png(os.path.join(out, "logo.png"), 96, 32, logo)
    png(os.path.join(out, "chart.png"), 48, 48, chart)
    for name, (placeable, records) in (("plan.wmf", plan()), ("stamp.wmf", stamp())):
        with open(os.path.join(out, name), "wb") as f:
            f.write(placeable + records)
    with open(os.path.join(out, "shapes.emf"), "wb") as f:
        f.write(emf())
    with open(os.path.join(out, "stamp.dib"), "wb") as f:
        f.write(b"".join(dib()[2:]))
    from PIL import Image
    img = Image.new("RGB", (160, 100))
    img.putdata([(x + 40, y * 2, 255 - x) for y in range(100) for x in range(160)])
    img.save(os.path.join(out, "photo.jpg"), quality=70)


main()
