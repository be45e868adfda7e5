#!/usr/bin/env python3
"""Draws Velorin.ico: a ternary triangle with a few coloured sample points on
a slate tile, at 16, 24, 32, 48, 64, 128 and 256 pixels.

Pure Python (zlib and struct only), so regenerating it needs nothing beyond
python3:  python3 tools/make_icon.py [OUTPUT]   (default: Velorin.ico in the
repository root). Sizes below 256 are stored as 32-bit DIBs, 256 as PNG, the
way most icon writers store them.

The desktop's icon theme gets the same pictures:
  python3 tools/make_icon.py --hicolor DIR NAME [ICO]
writes each image of the icon file ICO (default: Velorin.ico) unchanged as
DIR/<N>x<N>/apps/NAME.png, and DIR/scalable/apps/NAME.svg, the same drawing as
vectors. The installed theme icons in packaging/icons/ are made so.
"""
import math
import os
import struct
import sys
import zlib

SIZES = [16, 24, 32, 48, 64, 128, 256]
SUPERSAMPLE = 4  # samples per pixel along each axis, for smooth edges

TILE = (43, 58, 85)        # slate background tile
PAPER = (246, 242, 232)    # inside of the triangle
EDGE = (30, 34, 44)        # triangle outline
GRID = (196, 190, 176)     # the 1/3 grid lines
# Sample points (t, l, r) and their colours: a few series as on a real plot.
POINTS = [
    ((0.62, 0.19, 0.19), (31, 119, 180)),
    ((0.18, 0.64, 0.18), (255, 127, 14)),
    ((0.16, 0.20, 0.64), (44, 160, 44)),
    ((0.34, 0.38, 0.28), (214, 39, 40)),
]

# Triangle corners in unit coordinates (y downwards): top, bottom-left, bottom-right.
TOP, LEFT, RIGHT = (0.5, 0.13), (0.09, 0.84), (0.91, 0.84)


def ternary_to_xy(t, l, r):
    s = t + l + r
    t, l, r = t / s, l / s, r / s
    return (t * TOP[0] + l * LEFT[0] + r * RIGHT[0], t * TOP[1] + l * LEFT[1] + r * RIGHT[1])


def seg_dist(px, py, a, b):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    k = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)
    k = max(0.0, min(1.0, k))
    return math.hypot(px - ax - k * dx, py - ay - k * dy)


def inside_triangle(px, py):
    def side(a, b):
        return (b[0] - a[0]) * (py - a[1]) - (b[1] - a[1]) * (px - a[0])
    s1, s2, s3 = side(TOP, LEFT), side(LEFT, RIGHT), side(RIGHT, TOP)
    return (s1 >= 0 and s2 >= 0 and s3 >= 0) or (s1 <= 0 and s2 <= 0 and s3 <= 0)


def inside_rounded_tile(px, py, radius):
    cx = min(max(px, radius), 1 - radius)
    cy = min(max(py, radius), 1 - radius)
    return math.hypot(px - cx, py - cy) <= radius and 0 <= px <= 1 and 0 <= py <= 1


def sample(px, py, size):
    """Colour (r, g, b, a) of one sample point, shapes painted back to front."""
    pixel = 1.0 / size
    if not inside_rounded_tile(px, py, 0.18):
        return (0, 0, 0, 0)
    colour = TILE
    if inside_triangle(px, py):
        colour = PAPER
        if size >= 32:  # grid lines at 1/3 and 2/3 of each component
            for f in (1 / 3, 2 / 3):
                for a, b in (
                    (ternary_to_xy(f, 1 - f, 0), ternary_to_xy(f, 0, 1 - f)),
                    (ternary_to_xy(0, f, 1 - f), ternary_to_xy(1 - f, f, 0)),
                    (ternary_to_xy(1 - f, 0, f), ternary_to_xy(0, 1 - f, f)),
                ):
                    if seg_dist(px, py, a, b) <= max(0.006, 0.5 * pixel):
                        colour = GRID
    edge_half = max(0.022, 0.55 * pixel)
    for a, b in ((TOP, LEFT), (LEFT, RIGHT), (RIGHT, TOP)):
        if seg_dist(px, py, a, b) <= edge_half:
            colour = EDGE
    dot_radius = max(0.075, 1.6 * pixel)
    for (t, l, r), dot_colour in POINTS:
        x, y = ternary_to_xy(t, l, r)
        d = math.hypot(px - x, py - y)
        if d <= dot_radius:
            rim = size >= 48 and d > dot_radius - max(0.012, pixel)
            colour = EDGE if rim else dot_colour
    return colour + (255,)


def render(size):
    """Rows of (r, g, b, a) tuples, top row first."""
    n = SUPERSAMPLE
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(n):
                for sx in range(n):
                    r, g, b, a = sample((x + (sx + 0.5) / n) / size, (y + (sy + 0.5) / n) / size, size)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            alpha = acc[3] / (n * n)
            if acc[3] == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(round(c / acc[3]) for c in acc[:3]) + (round(alpha),))
        rows.append(row)
    return rows


def png_bytes(rows):
    size = len(rows)
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def dib_bytes(rows):
    """A 32-bit BGRA DIB as an ICO stores it: doubled height, bottom-up, then the AND mask."""
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask_stride = ((size + 31) // 32) * 4
    mask = b""
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x, px in enumerate(row):
            if px[3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(bits)
    return header + pixels + mask


def ico_bytes(images):
    """images: list of (size, encoded bytes)."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, blobs = b"", b""
    for size, data in images:
        dim = 0 if size >= 256 else size
        entries += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
        blobs += data
    return out + entries + blobs


def ico_images(data):
    """The images of an .ico file as (size, rows of (r, g, b, a)) or (size, PNG bytes)."""
    _, kind, count = struct.unpack_from("<HHH", data, 0)
    if kind != 1:
        raise ValueError("not an icon file")
    images = []
    for i in range(count):
        w, _, _, _, _, _, length, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        blob = data[offset:offset + length]
        size = w or 256
        if blob.startswith(b"\x89PNG"):
            images.append((size, blob))
            continue
        header_size, width, height2, _, bits = struct.unpack_from("<IiiHH", blob, 0)
        if bits != 32 or width != size or height2 != 2 * size:
            raise ValueError(f"image {i}: only 32-bit images are read")
        pixels = blob[header_size:header_size + 4 * size * size]
        rows = []
        for y in range(size):
            line = pixels[4 * size * y:4 * size * (y + 1)]
            rows.append([(line[4 * x + 2], line[4 * x + 1], line[4 * x], line[4 * x + 3]) for x in range(size)])
        rows.reverse()  # stored bottom-up
        images.append((size, rows))
    return images


def svg_text():
    """The icon as an SVG drawing on a 256-unit square, the shapes of sample()."""
    u = 256

    def pt(p):
        return f"{p[0] * u:.2f},{p[1] * u:.2f}"

    def rgb(c):
        return "#%02x%02x%02x" % c

    parts = [
        '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">',
        f'<rect width="256" height="256" rx="{0.18 * u:.2f}" fill="{rgb(TILE)}"/>',
        f'<polygon points="{pt(TOP)} {pt(LEFT)} {pt(RIGHT)}" fill="{rgb(PAPER)}"/>',
    ]
    for f in (1 / 3, 2 / 3):
        for a, b in (
            (ternary_to_xy(f, 1 - f, 0), ternary_to_xy(f, 0, 1 - f)),
            (ternary_to_xy(0, f, 1 - f), ternary_to_xy(1 - f, f, 0)),
            (ternary_to_xy(1 - f, 0, f), ternary_to_xy(0, 1 - f, f)),
        ):
            parts.append(f'<line x1="{a[0] * u:.2f}" y1="{a[1] * u:.2f}" x2="{b[0] * u:.2f}" y2="{b[1] * u:.2f}" '
                         f'stroke="{rgb(GRID)}" stroke-width="{0.012 * u:.2f}"/>')
    parts.append(f'<polygon points="{pt(TOP)} {pt(LEFT)} {pt(RIGHT)}" fill="none" stroke="{rgb(EDGE)}" '
                 f'stroke-width="{0.044 * u:.2f}" stroke-linejoin="round"/>')
    for (t, l, r), colour in POINTS:
        x, y = ternary_to_xy(t, l, r)
        parts.append(f'<circle cx="{x * u:.2f}" cy="{y * u:.2f}" r="{(0.075 - 0.006) * u:.2f}" fill="{rgb(colour)}" '
                     f'stroke="{rgb(EDGE)}" stroke-width="{0.012 * u:.2f}"/>')
    parts.append("</svg>")
    return "\n".join(parts) + "\n"


def write_hicolor(target, name, ico_path):
    with open(ico_path, "rb") as f:
        images = ico_images(f.read())
    for size, image in images:
        folder = os.path.join(target, f"{size}x{size}", "apps")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, name + ".png"), "wb") as f:
            f.write(image if isinstance(image, bytes) else png_bytes(image))
    folder = os.path.join(target, "scalable", "apps")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name + ".svg"), "w", encoding="ascii") as f:
        f.write(svg_text())
    print(f"wrote {target}: {', '.join(str(s) for s, _ in images)} px and scalable, as {name}")


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    if len(sys.argv) > 1 and sys.argv[1] == "--hicolor":
        if len(sys.argv) not in (4, 5):
            sys.exit("usage: make_icon.py --hicolor DIR NAME [ICO]")
        ico = sys.argv[4] if len(sys.argv) == 5 else os.path.join(root, "Velorin.ico")
        write_hicolor(sys.argv[2], sys.argv[3], ico)
        return
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "Velorin.ico")
    images = []
    for size in SIZES:
        rows = render(size)
        images.append((size, png_bytes(rows) if size >= 256 else dib_bytes(rows)))
    with open(target, "wb") as f:
        f.write(ico_bytes(images))
    print(f"wrote {target}: {', '.join(str(s) for s in SIZES)} px")


if __name__ == "__main__":
    main()
