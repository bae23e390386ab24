"""PNG encoding and a small RGBA canvas to paint textures on."""
import math
import struct
import zlib


def encode_png(width, height, rgba):
    """RGBA8 pixels, rows top to bottom, as PNG bytes (deterministic)."""
    if len(rgba) != width * height * 4:
        raise ValueError("pixel buffer does not match the size")
    raw = bytearray()
    stride = width * 4
    for y in range(height):
        raw.append(0)
        raw += rgba[y * stride:(y + 1) * stride]

    def chunk(tag, data):
        c = struct.pack(">I", len(data)) + tag + data
        return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
            chunk(b"IEND", b""))


def decode_png(data):
    """RGBA8 pixels of a PNG written by encode_png or any 8-bit RGB/RGBA PNG."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos = 8
    idat = bytearray()
    width = height = ctype = 0
    while pos < len(data):
        n, tag = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        pos += 12 + n
        if tag == b"IHDR":
            width, height, depth, ctype = struct.unpack(">IIBB", body[:10])
            if depth != 8 or ctype not in (2, 6):
                raise ValueError("only 8-bit RGB or RGBA")
        elif tag == b"IDAT":
            idat += body
        elif tag == b"IEND":
            break
    bpp = 4 if ctype == 6 else 3
    raw = zlib.decompress(bytes(idat))
    stride = width * bpp
    out = bytearray(width * height * 4)
    prev = bytearray(stride)
    p = 0
    for y in range(height):
        f = raw[p]
        line = bytearray(raw[p + 1:p + 1 + stride])
        p += 1 + stride
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + ((a + b) >> 1)) & 255
            elif f == 4:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                pr = a if pa <= pb and pa <= pc else b if pb <= pc else c
                line[i] = (line[i] + pr) & 255
        prev = line
        for x in range(width):
            o = (y * width + x) * 4
            out[o:o + 3] = line[x * bpp:x * bpp + 3]
            out[o + 3] = line[x * bpp + 3] if bpp == 4 else 255
    return width, height, out


def rgb8(c):
    return tuple(max(0, min(255, int(round(v * 255.0)))) for v in c)


class Canvas:
    """RGBA8 pixels; colours are given as 0..1 floats (3 or 4 values)."""

    def __init__(self, width, height, fill=(1.0, 1.0, 1.0, 1.0)):
        self.w = width
        self.h = height
        px = rgb8(tuple(fill) + ((1.0,) if len(fill) == 3 else ()))
        self.px = bytearray(bytes(px) * (width * height))

    def get(self, x, y):
        o = (y * self.w + x) * 4
        return tuple(v / 255.0 for v in self.px[o:o + 4])

    def blend(self, x, y, color, alpha=1.0):
        """Paints one pixel with `color` over what is there, by `alpha` (0..1)."""
        if x < 0 or y < 0 or x >= self.w or y >= self.h or alpha <= 0.0:
            return
        a = alpha * (color[3] if len(color) > 3 else 1.0)
        if a <= 0.0:
            return
        o = (y * self.w + x) * 4
        px = self.px
        for i in range(3):
            px[o + i] = max(0, min(255, int(round(px[o + i] * (1.0 - a) + color[i] * 255.0 * a))))
        px[o + 3] = max(px[o + 3], int(round(a * 255.0)))

    def rect(self, x0, y0, x1, y1, color):
        """Fills [x0, x1) x [y0, y1) with an opaque colour."""
        x0, y0 = max(0, int(x0)), max(0, int(y0))
        x1, y1 = min(self.w, int(x1)), min(self.h, int(y1))
        if x1 <= x0 or y1 <= y0:
            return
        c = bytes(rgb8(tuple(color[:3]) + (color[3] if len(color) > 3 else 1.0,)))
        row = c * (x1 - x0)
        for y in range(y0, y1):
            o = (y * self.w + x0) * 4
            self.px[o:o + len(row)] = row

    def shade(self, x0, y0, x1, y1, fn):
        """Calls fn(x, y) -> (color, alpha) or None for each pixel of a box and
        blends the result (x and y are pixel centres)."""
        x0, y0 = max(0, int(math.floor(x0))), max(0, int(math.floor(y0)))
        x1, y1 = min(self.w, int(math.ceil(x1))), min(self.h, int(math.ceil(y1)))
        for y in range(y0, y1):
            for x in range(x0, x1):
                r = fn(x + 0.5, y + 0.5)
                if r is not None:
                    self.blend(x, y, r[0], r[1])

    def ellipse(self, cx, cy, rx, ry, color, soft=1.0):
        def fn(x, y):
            d = math.sqrt(((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2)
            edge = (1.0 - d) * min(rx, ry) / soft
            if edge <= -0.5:
                return None
            return color, max(0.0, min(1.0, edge + 0.5))
        self.shade(cx - rx - 1, cy - ry - 1, cx + rx + 1, cy + ry + 1, fn)

    def noise(self, amount, seed, x0=0, y0=0, x1=None, y1=None):
        """Adds a little deterministic grain (cloth, wood, plaster)."""
        x1 = self.w if x1 is None else x1
        y1 = self.h if y1 is None else y1
        state = seed & 0xFFFFFFFF or 1
        for y in range(y0, y1):
            for x in range(x0, x1):
                state ^= (state << 13) & 0xFFFFFFFF
                state ^= state >> 17
                state ^= (state << 5) & 0xFFFFFFFF
                d = int(((state & 255) / 255.0 - 0.5) * 2.0 * amount * 255.0)
                o = (y * self.w + x) * 4
                for i in range(3):
                    self.px[o + i] = max(0, min(255, self.px[o + i] + d))

    def png(self):
        return encode_png(self.w, self.h, self.px)
