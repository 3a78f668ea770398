"""Draws the program's images into res/: the sky view behind the satellite
panel (a 155 x 155 bitmap with 16 colours), the application icon (32 x 32)
and, for the desktop's menus, the icon at 48, 64, 128 and 256 pixels and as
a scalable SVG drawing (res/icons/).

Standard library only; the same run always writes the same bytes.
Run through tools/make-resource-images [output folder, default res/].
"""

import math
import os
import struct
import sys
import zlib

SKY_SIZE = 155
SKY_CENTRE = 77
GLOBE_RADIUS = 72
# Elevation 0, 30 and 60 degrees at 0.7 pixel per degree from the zenith.
RING_RADII = (63, 42, 21)

ICON_SIZE = 32     # the icon is drawn in these units, at any size
ICON_SAMPLES = 8   # per pixel and axis at 32 pixels, for smooth edges
# The desktop's sizes and the samples each takes per pixel and axis: fewer
# where pixels are small against the drawing's details.
MENU_ICON_SIZES = ((48, 6), (64, 4), (128, 2), (256, 2))


# --- shared drawing helpers -------------------------------------------------

def lattice_value(ix, iy, iz, seed):
    """A repeatable pseudo-random number in [0, 1) for one lattice point."""
    h = (ix * 374761393 + iy * 668265263 + iz * 2147483647 + seed * 144665) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    h ^= h >> 16
    return h / 4294967296.0


def value_noise(x, y, z, seed):
    ix, iy, iz = math.floor(x), math.floor(y), math.floor(z)
    fx, fy, fz = x - ix, y - iy, z - iz
    sx, sy, sz = (f * f * (3 - 2 * f) for f in (fx, fy, fz))

    def lerp(a, b, t):
        return a + (b - a) * t

    corners = [[[lattice_value(ix + i, iy + j, iz + k, seed) for k in (0, 1)] for j in (0, 1)] for i in (0, 1)]
    x00 = lerp(corners[0][0][0], corners[1][0][0], sx)
    x10 = lerp(corners[0][1][0], corners[1][1][0], sx)
    x01 = lerp(corners[0][0][1], corners[1][0][1], sx)
    x11 = lerp(corners[0][1][1], corners[1][1][1], sx)
    return lerp(lerp(x00, x10, sy), lerp(x01, x11, sy), sz)


def continents(x, y, z):
    """Height of the land at a point of the unit sphere; above 0.5 is land."""
    total, amplitude, frequency = 0.0, 0.5, 1.6
    for octave in range(5):
        total += amplitude * value_noise(x * frequency + 11.3, y * frequency + 4.7, z * frequency + 2.9, octave)
        amplitude *= 0.5
        frequency *= 2.0
    return total / 0.96875


def lighting(nx, ny, nz):
    """Brightness 0..1 of a sphere normal lit from the upper left."""
    lx, ly, lz = -0.45, -0.55, 0.70
    norm = math.sqrt(lx * lx + ly * ly + lz * lz)
    diffuse = max(0.0, (nx * lx + ny * ly + nz * lz) / norm)
    return 0.1 + 0.9 * diffuse ** 1.3


class Random:
    """A small linear congruential generator, so the stars never move."""

    def __init__(self, seed):
        self.state = seed

    def next(self):
        self.state = (self.state * 1103515245 + 12345) & 0x7FFFFFFF
        return self.state / 0x80000000


# --- the sky view -----------------------------------------------------------

BLACK, WHITE, STAR_DIM, STAR_MID = 0, 1, 2, 3
OCEAN = (4, 5, 6, 7)        # darkest to lightest
LAND = (8, 9, 10)           # darkest to lightest
DESERT = (11, 12)
GLOW, STAR_WARM, STAR_PALE = 13, 14, 15

SKY_PALETTE = [
    (0, 0, 0), (255, 255, 255), (64, 66, 84), (140, 144, 170),
    (8, 20, 62), (16, 42, 108), (28, 70, 152), (46, 102, 188),
    (22, 70, 32), (40, 104, 44), (70, 138, 60),
    (116, 98, 58), (158, 136, 86),
    (26, 60, 110), (255, 236, 170), (196, 212, 255),
]

BAYER_4 = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


def dithered_level(value, levels, x, y):
    """One of LEVELS steps for VALUE in 0..1, ordered-dithered between steps."""
    scaled = max(0.0, min(1.0, value)) * (levels - 1)
    base = int(scaled)
    threshold = (BAYER_4[y % 4][x % 4] + 0.5) / 16
    return min(levels - 1, base + (1 if scaled - base > threshold else 0))


def globe_colour(x, y):
    dx, dy = x - SKY_CENTRE, y - SKY_CENTRE
    nx, ny = dx / GLOBE_RADIUS, dy / GLOBE_RADIUS
    nz = math.sqrt(max(0.0, 1 - nx * nx - ny * ny))
    light = lighting(nx, ny, nz)
    height = continents(nx, ny, nz)
    if height < 0.5:
        # Shallow water near the coasts is a little lighter.
        shallow = max(0.0, (height - 0.44) / 0.06) * 0.18
        return OCEAN[dithered_level(light * 0.9 + shallow, len(OCEAN), x, y)]
    if height > 0.62:
        return DESERT[dithered_level(light - 0.2, len(DESERT), x, y)]
    return LAND[dithered_level(light, len(LAND), x, y)]


def circle_points(radius):
    """The pixels of a one-pixel circle around the centre (midpoint algorithm)."""
    points = set()
    x, y, error = radius, 0, 1 - radius
    while x >= y:
        for px, py in ((x, y), (y, x), (-y, x), (-x, y), (-x, -y), (-y, -x), (y, -x), (x, -y)):
            points.add((SKY_CENTRE + px, SKY_CENTRE + py))
        y += 1
        if error < 0:
            error += 2 * y + 1
        else:
            x -= 1
            error += 2 * (y - x) + 1
    return points


def draw_stars(pixels):
    random = Random(20240130)
    placed = 0
    while placed < 90:
        x = int(random.next() * SKY_SIZE)
        y = int(random.next() * SKY_SIZE)
        kind = random.next()
        if math.hypot(x - SKY_CENTRE, y - SKY_CENTRE) < GLOBE_RADIUS + 4:
            continue
        if kind < 0.55:
            pixels[y][x] = STAR_DIM
        elif kind < 0.80:
            pixels[y][x] = STAR_MID
        elif kind < 0.90:
            pixels[y][x] = STAR_PALE
        else:
            # A bright star with short rays.
            pixels[y][x] = WHITE if kind < 0.96 else STAR_WARM
            for rx, ry in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                if 0 <= x + rx < SKY_SIZE and 0 <= y + ry < SKY_SIZE:
                    pixels[y + ry][x + rx] = STAR_MID
        placed += 1


def draw_sky_view():
    pixels = [[BLACK] * SKY_SIZE for _ in range(SKY_SIZE)]
    draw_stars(pixels)
    for y in range(SKY_SIZE):
        for x in range(SKY_SIZE):
            distance = math.hypot(x - SKY_CENTRE, y - SKY_CENTRE)
            if distance <= GLOBE_RADIUS:
                pixels[y][x] = globe_colour(x, y)
            elif distance <= GLOBE_RADIUS + 2.5:
                # A thin haze at the rim, fading outwards.
                fade = 1 - (distance - GLOBE_RADIUS) / 2.5
                if dithered_level(fade, 2, x, y):
                    pixels[y][x] = GLOW
    for radius in RING_RADII:
        for x, y in circle_points(radius):
            pixels[y][x] = WHITE
    reach = RING_RADII[0] + 5
    for offset in range(-reach, reach + 1):
        pixels[SKY_CENTRE][SKY_CENTRE + offset] = WHITE
        pixels[SKY_CENTRE + offset][SKY_CENTRE] = WHITE
    return pixels


def bmp_4bit(pixels, palette):
    """An uncompressed Windows bitmap, 4 bits per pixel, rows bottom-up."""
    height, width = len(pixels), len(pixels[0])
    row_bytes = ((width * 4 + 31) // 32) * 4
    rows = []
    for row in reversed(pixels):
        packed = bytearray()
        for x in range(0, width, 2):
            low = row[x + 1] if x + 1 < width else 0
            packed.append((row[x] << 4) | low)
        packed.extend(b"\0" * (row_bytes - len(packed)))
        rows.append(bytes(packed))
    image = b"".join(rows)
    colours = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    offset = 14 + 40 + len(colours)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0, len(image), 2835, 2835, 16, 0)
    header = struct.pack("<2sIHHI", b"BM", offset + len(image), 0, 0, offset)
    return header + info + colours + image


# --- the application icon ---------------------------------------------------

ICON_GLOBE = (12.0, 20.0, 11.0)     # centre x, y and radius in pixels
SATELLITE = (24.5, 7.5)             # centre of the satellite's body
PIN = (11.5, 18.0)                  # tip of the location pin on the globe


def in_rotated_box(px, py, cx, cy, half_w, half_h, angle):
    """Whether the point lies in the box turned by ANGLE, and its coordinates in the box."""
    c, s = math.cos(angle), math.sin(angle)
    lx = (px - cx) * c + (py - cy) * s
    ly = -(px - cx) * s + (py - cy) * c
    return abs(lx) <= half_w and abs(ly) <= half_h, lx, ly


def icon_sample(px, py):
    """The colour (r, g, b, a) of one point of the icon, painted back to front."""
    colour = None
    gx, gy, gr = ICON_GLOBE
    dx, dy = px - gx, py - gy
    distance = math.hypot(dx, dy)

    # Globe with a dark rim.
    if distance <= gr:
        nx, ny = dx / gr, dy / gr
        nz = math.sqrt(max(0.0, 1 - nx * nx - ny * ny))
        light = lighting(nx, ny, nz)
        if continents(nx * 0.9 + 0.3, ny * 0.9 - 0.2, nz) >= 0.5:
            base = (70, 170, 70)
        else:
            base = (40, 110, 210)
        colour = tuple(int(min(255, c * (0.35 + 0.85 * light))) for c in base) + (255,)
        if distance > gr - 0.9:
            colour = (12, 34, 80, 255)

    # Location pin: a red drop with a white dot, tip on the globe.
    tx, ty = PIN
    head_x, head_y, head_r = tx, ty - 6.0, 3.4
    in_head = math.hypot(px - head_x, py - head_y) <= head_r
    in_tail = head_y <= py <= ty and abs(px - tx) <= head_r * (ty - py) / 6.0 * 0.9
    if in_head or in_tail:
        edge = math.hypot(px - head_x, py - head_y) > head_r - 0.8 and py < head_y + 1
        colour = (150, 20, 20, 255) if edge else (226, 40, 40, 255)
        if math.hypot(px - head_x, py - head_y) <= 1.4:
            colour = (255, 255, 255, 255)

    # Signal waves from the satellite towards the globe.
    sx, sy = SATELLITE
    wave_distance = math.hypot(px - sx, py - sy)
    wave_angle = math.atan2(py - sy, px - sx)
    if abs(wave_angle - 3 * math.pi / 4) < 0.6:
        for radius in (3.9, 6.3):
            if abs(wave_distance - radius) < 0.6:
                colour = (255, 140, 0, 255)

    # Satellite: two solar panels along the diagonal, a body between them.
    angle = math.pi / 4
    for side in (-1, 1):
        cx = sx + side * 4.6 * math.cos(angle)
        cy = sy + side * 4.6 * math.sin(angle)
        inside, lx, ly = in_rotated_box(px, py, cx, cy, 2.7, 1.7, angle)
        if inside:
            frame = abs(lx) > 2.1 or abs(ly) > 1.1
            colour = (210, 214, 224, 255) if frame else (40, 84, 200, 255)
    inside, lx, ly = in_rotated_box(px, py, sx, sy, 1.9, 1.9, angle)
    if inside:
        colour = (255, 206, 70, 255) if abs(lx) < 1.2 and abs(ly) < 1.2 else (150, 108, 30, 255)
    return colour or (0, 0, 0, 0)


def draw_icon(size=ICON_SIZE, n=ICON_SAMPLES):
    pixels = []
    scale = ICON_SIZE / size
    for y in range(size):
        row = []
        for x in range(size):
            r = g = b = a = 0
            for sy in range(n):
                for sx in range(n):
                    cr, cg, cb, ca = icon_sample((x + (sx + 0.5) / n) * scale, (y + (sy + 0.5) / n) * scale)
                    r, g, b, a = r + cr * ca, g + cg * ca, b + cb * ca, a + ca
            if a == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append((round(r / a), round(g / a), round(b / a), round(a / (n * n))))
        pixels.append(row)
    return pixels


# --- the scalable icon -------------------------------------------------------

SVG_LAND_GRID = 88  # cells across the globe for tracing the coasts


def icon_land(px, py):
    """Above 0 on the icon's land, below 0 on its sea and outside the globe."""
    gx, gy, gr = ICON_GLOBE
    nx, ny = (px - gx) / gr, (py - gy) / gr
    if nx * nx + ny * ny >= 1:
        return -1.0
    nz = math.sqrt(1 - nx * nx - ny * ny)
    return continents(nx * 0.9 + 0.3, ny * 0.9 - 0.2, nz) - 0.5


def coast_loops():
    """The coasts of the icon's land as closed loops of points (marching squares)."""
    gx, gy, gr = ICON_GLOBE
    n = SVG_LAND_GRID
    step = 2 * gr / n
    left, top = gx - gr, gy - gr
    # One extra ring of sea cells, so that every coast closes.
    values = [[icon_land(left + (i - 1) * step, top + (j - 1) * step) for i in range(n + 3)] for j in range(n + 3)]

    def point(edge):
        kind, i, j = edge
        a = values[j][i]
        b = values[j][i + 1] if kind == "h" else values[j + 1][i]
        t = a / (a - b)
        x, y = left + (i - 1) * step, top + (j - 1) * step
        return (x + t * step, y) if kind == "h" else (x, y + t * step)

    neighbours = {}
    for j in range(n + 2):
        for i in range(n + 2):
            corners = (values[j][i] > 0, values[j][i + 1] > 0, values[j + 1][i + 1] > 0, values[j + 1][i] > 0)
            edges = (("h", i, j), ("v", i + 1, j), ("h", i, j + 1), ("v", i, j))  # top, right, bottom, left
            crossed = [edges[k] for k in range(4) if corners[k] != corners[(k + 1) % 4]]
            if len(crossed) == 4:
                # A saddle: the cell's centre says which corners connect.
                centre = sum(values[j + dj][i + di] for dj in (0, 1) for di in (0, 1)) > 0
                pairs = ((crossed[0], crossed[1]), (crossed[2], crossed[3]))
                if centre == corners[0]:
                    pairs = ((crossed[0], crossed[3]), (crossed[1], crossed[2]))
            elif len(crossed) == 2:
                pairs = ((crossed[0], crossed[1]),)
            else:
                continue
            for a, b in pairs:
                neighbours.setdefault(a, []).append(b)
                neighbours.setdefault(b, []).append(a)
    loops, done = [], set()
    for start in sorted(neighbours):
        if start in done:
            continue
        loop, previous, edge = [], None, start
        while edge not in done:
            done.add(edge)
            loop.append(point(edge))
            following = [e for e in neighbours[edge] if e != previous and e not in done]
            if not following:
                break
            previous, edge = edge, following[0]
        loops.append(loop)
    return loops


def svg_icon():
    """The icon as an SVG drawing in the 32-unit space of the bitmaps, painted back to front as they are."""
    gx, gy, gr = ICON_GLOBE
    sx, sy = SATELLITE
    tx, ty = PIN
    head_y, head_r = ty - 6.0, 3.4
    # The brightest point of the globe, where its surface faces the light of lighting().
    lx, ly, lz = -0.45, -0.55, 0.70
    norm = math.sqrt(lx * lx + ly * ly + lz * lz)
    bright_x, bright_y = gx + gr * lx / norm, gy + gr * ly / norm

    def f(v):
        return ("%.2f" % v).rstrip("0").rstrip(".")

    coasts = " ".join("M" + " L".join("%s,%s" % (f(x), f(y)) for x, y in loop) + " Z" for loop in coast_loops())

    def arc(radius):
        a0, a1 = 3 * math.pi / 4 - 0.6, 3 * math.pi / 4 + 0.6
        return "M%s,%s A%s,%s 0 0 1 %s,%s" % (f(sx + radius * math.cos(a0)), f(sy + radius * math.sin(a0)), f(radius),
                                             f(radius), f(sx + radius * math.cos(a1)), f(sy + radius * math.sin(a1)))

    panels = []
    for side in (-1, 1):
        cx = sx + side * 4.6 * math.cos(math.pi / 4)
        cy = sy + side * 4.6 * math.sin(math.pi / 4)
        panels.append('<g transform="translate(%s %s) rotate(45)">'
                      '<rect x="-2.7" y="-1.7" width="5.4" height="3.4" fill="#d2d6e0"/>'
                      '<rect x="-2.1" y="-1.1" width="4.2" height="2.2" fill="#2854c8"/></g>' % (f(cx), f(cy)))
    tail_half = head_r * 0.9
    lines = [
        '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 32 32">',
        '<defs>',
        '<clipPath id="globe"><circle cx="%s" cy="%s" r="%s"/></clipPath>' % (f(gx), f(gy), f(gr)),
        '<radialGradient id="light" gradientUnits="userSpaceOnUse" cx="%s" cy="%s" r="%s">'
        '<stop offset="0" stop-color="#fff" stop-opacity="0.2"/>'
        '<stop offset="0.4" stop-color="#fff" stop-opacity="0"/>'
        '<stop offset="1" stop-color="#000" stop-opacity="0.6"/></radialGradient>' % (f(bright_x), f(bright_y), f(2 * gr)),
        '</defs>',
        '<g clip-path="url(#globe)">',
        '<rect x="%s" y="%s" width="%s" height="%s" fill="#2e7ff0"/>' % (f(gx - gr), f(gy - gr), f(2 * gr), f(2 * gr)),
        '<path fill="#50c450" fill-rule="evenodd" d="%s"/>' % coasts,
        '<rect x="%s" y="%s" width="%s" height="%s" fill="url(#light)"/>' % (f(gx - gr), f(gy - gr), f(2 * gr), f(2 * gr)),
        '</g>',
        '<circle cx="%s" cy="%s" r="%s" fill="none" stroke="#0c2250" stroke-width="0.9"/>' % (f(gx), f(gy), f(gr - 0.45)),
        '<path fill="#e22828" stroke="#961414" stroke-width="0.6" d="M%s,%s L%s,%s A%s,%s 0 1 1 %s,%s Z"/>' % (
            f(tx), f(ty), f(tx - tail_half), f(head_y + 1.4), f(head_r), f(head_r), f(tx + tail_half), f(head_y + 1.4)),
        '<circle cx="%s" cy="%s" r="1.4" fill="#fff"/>' % (f(tx), f(head_y)),
        '<path fill="none" stroke="#ff8c00" stroke-width="1.2" d="%s %s"/>' % (arc(3.9), arc(6.3)),
    ] + panels + [
        '<g transform="translate(%s %s) rotate(45)">'
        '<rect x="-1.9" y="-1.9" width="3.8" height="3.8" fill="#966c1e"/>'
        '<rect x="-1.2" y="-1.2" width="2.4" height="2.4" fill="#ffce46"/></g>' % (f(sx), f(sy)),
        '</svg>',
    ]
    return "\n".join(lines) + "\n"


def png_rgba(pixels):
    """A PNG image, 8-bit RGBA, no filtering."""

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    height, width = len(pixels), len(pixels[0])
    raw = b"".join(b"\0" + bytes(v for pixel in row for v in pixel) for row in pixels)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "res")
    os.makedirs(os.path.join(folder, "icons"), exist_ok=True)
    with open(os.path.join(folder, "sky_view_130.bmp"), "wb") as out:
        out.write(bmp_4bit(draw_sky_view(), SKY_PALETTE))
    with open(os.path.join(folder, "app_icon_128.png"), "wb") as out:
        out.write(png_rgba(draw_icon()))
    for size, samples in MENU_ICON_SIZES:
        with open(os.path.join(folder, "icons", "qz380test-%d.png" % size), "wb") as out:
            out.write(png_rgba(draw_icon(size, samples)))
    with open(os.path.join(folder, "icons", "qz380test.svg"), "w", encoding="ascii", newline="\n") as out:
        out.write(svg_icon())


if __name__ == "__main__":
    main()
