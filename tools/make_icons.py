#!/usr/bin/env python3
"""Draws the guard's two eye icons (32x32, 16 colours) and writes them as
.ico files, or as PNG views for the documentation. Standard library only,
so that the build makes the same bytes everywhere.

    make_icons.py ico OUTDIR   writes guard.ico and blink.ico
    make_icons.py png OUTDIR   writes guard.png and blink.png (8x zoom)
    make_icons.py check DIR    exit status 1 unless DIR's PNG views are
                               exactly what png mode would write
"""
import struct
import sys
import zlib
import os

SIZE = 32
ZOOM = 8

# The standard 16-colour palette; the pictures use only a few entries.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, GREEN, RED, CYAN, WHITE = 0, 10, 9, 14, 15
TRANSPARENT = None

CENTRE = 15.5          # the picture is symmetric about the middle
HALF_WIDTH = 16.0      # the eyeball fills the width
HALF_HEIGHT = 10.5     # the almond's half opening at the middle
IRIS_RADIUS = 7.5
RING_OUTER = 5.2       # green ring inside the iris
RING_INNER = 3.8
PUPIL_RADIUS = 3.0


def almond_half_height(dx):
    """Half opening of the eyelids at horizontal distance dx from the
    middle: two circular arcs meeting at the corners."""
    # Radius of the arc through both corners and the top of the opening.
    radius = (HALF_WIDTH ** 2 + HALF_HEIGHT ** 2) / (2 * HALF_HEIGHT)
    if abs(dx) >= HALF_WIDTH:
        return 0.0
    return (radius ** 2 - dx ** 2) ** 0.5 - (radius - HALF_HEIGHT)


def inside_almond(x, y):
    opening = almond_half_height(x - CENTRE)
    return abs(y - CENTRE) <= opening - 0.5


def colour_at(x, y, eyeball):
    """Palette index of pixel (x, y), y downwards, or TRANSPARENT."""
    dx = x - CENTRE
    dy = y - CENTRE
    if not inside_almond(x, y):
        # The eyelid's outline: outside pixels touching the eyeball.
        for nx, ny in ((x - 1, y), (x + 1, y), (x, y - 1), (x, y + 1)):
            if inside_almond(nx, ny):
                return BLACK
        return TRANSPARENT
    r = (dx * dx + dy * dy) ** 0.5
    if r <= PUPIL_RADIUS:
        return BLACK
    if RING_INNER < r <= RING_OUTER:
        return GREEN
    if r <= IRIS_RADIUS:
        return CYAN
    return eyeball


def picture(eyeball):
    return [[colour_at(x, y, eyeball) for x in range(SIZE)]
            for y in range(SIZE)]


def ico_bytes(pixels):
    """One-image icon: BITMAPINFOHEADER, 16-entry palette, 4-bit XOR
    bitmap and 1-bit AND mask, both bottom-up with 4-byte row padding."""
    xor_rows = []
    and_rows = []
    for row in reversed(pixels):
        nibbles = [0 if c is TRANSPARENT else c for c in row]
        xor_rows.append(bytes((nibbles[i] << 4) | nibbles[i + 1]
                              for i in range(0, SIZE, 2)))
        bits = 0
        for c in row:
            bits = (bits << 1) | (1 if c is TRANSPARENT else 0)
        and_rows.append(struct.pack('>I', bits))
    palette = b''.join(struct.pack('<BBBB', b, g, r, 0)
                       for (r, g, b) in PALETTE)
    xor = b''.join(xor_rows)
    mask = b''.join(and_rows)
    header = struct.pack('<IiiHHIIiiII', 40, SIZE, SIZE * 2, 1, 4, 0,
                         len(xor) + len(mask), 0, 0, 16, 0)
    image = header + palette + xor + mask
    directory = struct.pack('<HHH', 0, 1, 1)
    entry = struct.pack('<BBBBHHII', SIZE, SIZE, 16, 0, 1, 4, len(image),
                        6 + 16)
    return directory + entry + image


def png_bytes(pixels):
    """RGBA view, each pixel a ZOOM x ZOOM square."""
    raw = bytearray()
    for row in pixels:
        line = bytearray()
        for c in row:
            if c is TRANSPARENT:
                rgba = (0, 0, 0, 0)
            else:
                rgba = PALETTE[c] + (255,)
            line.extend(bytes(rgba) * ZOOM)
        for _ in range(ZOOM):
            raw.append(0)
            raw.extend(line)

    def chunk(kind, data):
        body = kind + data
        return (struct.pack('>I', len(data)) + body +
                struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF))

    side = SIZE * ZOOM
    ihdr = struct.pack('>IIBBBBB', side, side, 8, 6, 0, 0, 0)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', ihdr) +
            chunk(b'IDAT', zlib.compress(bytes(raw), 9)) +
            chunk(b'IEND', b''))


ICONS = [('guard', WHITE), ('blink', RED)]


def render(mode, eyeball):
    pixels = picture(eyeball)
    return ico_bytes(pixels) if mode == 'ico' else png_bytes(pixels)


def check(outdir):
    stale = []
    for name, eyeball in ICONS:
        path = os.path.join(outdir, name + '.png')
        try:
            with open(path, 'rb') as f:
                current = f.read()
        except OSError:
            current = None
        if current != render('png', eyeball):
            stale.append(path)
    for path in stale:
        sys.stderr.write('out of date: %s\n' % path)
    return 1 if stale else 0


def main(argv):
    if len(argv) != 3 or argv[1] not in ('ico', 'png', 'check'):
        sys.stderr.write(__doc__)
        return 2
    mode, outdir = argv[1], argv[2]
    if mode == 'check':
        return check(outdir)
    os.makedirs(outdir, exist_ok=True)
    for name, eyeball in ICONS:
        with open(os.path.join(outdir, name + '.' + mode), 'wb') as f:
            f.write(render(mode, eyeball))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
