"""Counts the pixels of a PNG (8-bit RGB or RGBA, not interlaced) that lie
near each colour given as #rrggbb, and the pixels that are not white.
Prints "<colour> <count>" lines, then "nonwhite <count>"."""
import struct
import sys
import zlib


def rows(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit("not a PNG file")
    pos, idat, width, height, bpp = 8, b"", 0, 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                raise SystemExit("unsupported PNG layout")
            bpp = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * bpp
    prev = bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        yield [tuple(line[x * bpp:x * bpp + 3]) for x in range(width)]
        prev = line


def main(path, colours):
    targets = [tuple(int(c[k:k + 2], 16) for k in (1, 3, 5)) for c in colours]
    counts = [0] * len(targets)
    nonwhite = 0
    for row in rows(path):
        for px in row:
            if px != (255, 255, 255):
                nonwhite += 1
            for k, t in enumerate(targets):
                if sum(abs(px[i] - t[i]) for i in range(3)) <= 60:
                    counts[k] += 1
    for c, n in zip(colours, counts):
        print(c, n)
    print("nonwhite", nonwhite)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2:])
