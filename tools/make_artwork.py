#!/usr/bin/python3
"""Draws the editor's nine images into resources/ (or --out DIR), at double resolution.

    /usr/bin/python3 tools/make_artwork.py [--out DIR] [--preview FILE.png]

Deterministic: the same bytes on every run. Text is drawn from the Roboto Regular outlines read
from the font file (no system font lookup), pixman runs its plain C paths whatever the CPU offers,
and the PNG files are written here with a fixed zlib level and no chunks but IHDR, IDAT and IEND.

Geometry is in editor units (U = 2 pixels); the panel is 1015 x 229 units. Knob pointers and the
scales printed on the panel share SWEEP_DEG; the needle strip and the meter face share the pivot.
"""

import argparse
import math
import os
import random
import struct
import sys
import zlib

# pixman picks SIMD paths by CPU; their rounding need not match the plain ones.
os.environ["PIXMAN_DISABLE"] = "mmx sse2 ssse3 avx2 vmx arm-simd arm-neon arm-iwmmxt mips-dspr2 loongson-mmi"

# ... and says so on standard output when it loads; keep that quiet.
sys.stdout.flush()
_stdout = os.dup(1)
_null = os.open(os.devnull, os.O_WRONLY)
os.dup2(_null, 1)
try:
    import cairo  # noqa: E402
finally:
    os.dup2(_stdout, 1)
    os.close(_null)
    os.close(_stdout)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ttfglyphs import FontError, TrueTypeFont, add_contour_path  # noqa: E402

FONT_PATH = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf"
U = 2  # pixels per editor unit
ZLIB_LEVEL = 9

PANEL_W, PANEL_H = 1015, 229
BG_PIXELS = (2030, 459)

# Knob pointer travel: minimum at -150 degrees from 12 o'clock, maximum at +150, clockwise.
SWEEP_DEG = 300.0
KNOB_FRAMES = 61

SMALL = 59   # small knob, units
LARGE = 100  # large knob, units

# (caption, kind, x, y, minimum text, maximum text), positions of the controls' top-left corners.
KNOBS = [
    ("HPF", "s", 34, 32, "20", "500"),
    ("HF", "s", 139, 32, "-12", "0"),
    ("Mid Frequency", "s", 33, 128, "0.5", "10"),
    ("Mid Gain", "s", 139, 128, "-6", "+6"),
    ("Input", "l", 259, 41, "-96", "0"),
    ("Output", "l", 400, 41, "0", "36"),
    ("Attack", "s", 557, 32, "20", "800"),
    ("Release", "s", 663, 32, "50", "1100"),
    ("Ratio", "s", 557, 128, "4", "20"),
    ("Mix", "s", 663, 128, "0", "100"),
]

# Two-frame switches: (file, letters, x, y), 46 x 25 units.
BUTTONS = [("BY.png", "IN", 357, 176), ("EXT.png", "EXT", 96, 14), ("SLAM.png", "SLAM", 619, 14)]
BUTTON_W, BUTTON_H = 46, 25
OVER_POS, OVER_SIZE = (788, 182), (184, 19)

# Meter: face at FACE_POS, needle control at NEEDLE_POS (frames of 330 x 215 pixels).
FACE_POS, FACE_SIZE = (762, 38), (238, 133)
FACE_PX = (476, 267)
NEEDLE_POS = (797, 50)
NEEDLE_PX = (330, 215)
NEEDLE_FRAMES = 61
# Pivot of the needle in needle-frame pixels, and so the centre of the face's scale.
PIVOT_NEEDLE = (168.0, 212.0)
PIVOT_FACE = (PIVOT_NEEDLE[0] + U * (NEEDLE_POS[0] - FACE_POS[0]),
              PIVOT_NEEDLE[1] + U * (NEEDLE_POS[1] - FACE_POS[1]))
# Needle angle from vertical, degrees: +NEEDLE_HALF at the 0 mark (value 0), -NEEDLE_HALF at the
# left end (value 1). The value is 1 - g for a linear gain g, so a mark of d dB sits at
# value 1 - 10^(d / 20).
NEEDLE_HALF = 54.0
NEEDLE_R0, NEEDLE_R1 = 48.0, 186.0      # visible needle, pixels from the pivot
SCALE_R = 162.0                          # scale arc, pixels
HUB_R = 46.0                             # pivot cover on the face, pixels
METER_MARKS = [(0, "0"), (-1, "1"), (-2, "2"), (-3, "3"), (-5, "5"), (-7, "7"), (-10, "10"),
               (-20, "20")]
METER_MINOR = [-0.5, -1.5, -2.5, -4, -6, -8, -15]

TEXT = (0.87, 0.86, 0.82)
TEXT_DIM = (0.66, 0.66, 0.64)

FONT = None


# ------------------------------------------------------------------------------------------
# text


def text_advances(s, size, tracking):
    f = FONT
    k = size / f.units_per_em
    glyphs = [f.glyph_index(c) for c in s]
    xs, x = [], 0.0
    for i, g in enumerate(glyphs):
        xs.append(x)
        x += f.advance(g) * k + tracking * size
        if i + 1 < len(glyphs):
            x += f.kerning.get((g, glyphs[i + 1]), 0) * k
    return glyphs, xs, x - (tracking * size if s else 0.0)


def text_width(s, size, tracking=0.0):
    return text_advances(s, size, tracking)[2]


def cap_height(size):
    top = max(y for c in FONT.outline(FONT.glyph_index("H")) for _, y, _ in c)
    return size * top / FONT.units_per_em


def text_path(ctx, s, x, baseline, size, align="center", tracking=0.0):
    """Appends the outlines of s to the path; x is the left edge, centre or right edge."""
    glyphs, xs, w = text_advances(s, size, tracking)
    if align == "center":
        x -= w / 2.0
    elif align == "right":
        x -= w
    k = size / FONT.units_per_em
    for g, gx in zip(glyphs, xs):
        for c in FONT.outline(g):
            add_contour_path(ctx, c, x + gx, baseline, k)


def fill_text(ctx, s, x, baseline, size, rgb, align="center", tracking=0.0, alpha=1.0):
    ctx.new_path()
    text_path(ctx, s, x, baseline, size, align, tracking)
    ctx.set_source_rgba(rgb[0], rgb[1], rgb[2], alpha)
    ctx.fill()


def engraved_text(ctx, s, x, baseline, size, rgb, align="center", tracking=0.0):
    # A dark edge one pixel up-left, then the light text: letters cut into the plate.
    fill_text(ctx, s, x - 1, baseline - 1, size, (0, 0, 0), align, tracking, 0.55)
    fill_text(ctx, s, x, baseline, size, rgb, align, tracking)


# ------------------------------------------------------------------------------------------
# shapes


def rounded_rect(ctx, x, y, w, h, r):
    ctx.new_sub_path()
    ctx.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    ctx.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    ctx.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    ctx.arc(x + r, y + r, r, math.pi, 1.5 * math.pi)
    ctx.close_path()


def polar(cx, cy, r, deg):
    """Point at deg degrees clockwise from 12 o'clock."""
    a = math.radians(deg)
    return cx + r * math.sin(a), cy - r * math.cos(a)


def knob_angle(v):
    return -SWEEP_DEG / 2 + SWEEP_DEG * v


def linear(x0, y0, x1, y1, stops):
    g = cairo.LinearGradient(x0, y0, x1, y1)
    for s in stops:
        g.add_color_stop_rgba(*s) if len(s) == 5 else g.add_color_stop_rgb(*s)
    return g


def radial(cx0, cy0, r0, cx1, cy1, r1, stops):
    g = cairo.RadialGradient(cx0, cy0, r0, cx1, cy1, r1)
    for s in stops:
        g.add_color_stop_rgba(*s) if len(s) == 5 else g.add_color_stop_rgb(*s)
    return g


def recess(ctx, x, y, w, h, r):
    """A dark field sunk into the plate: shadow along the top, light along the bottom edge."""
    rounded_rect(ctx, x, y, w, h, r)
    ctx.set_source(linear(0, y, 0, y + h, [(0, 0.045, 0.047, 0.052), (1, 0.075, 0.078, 0.085)]))
    ctx.fill()
    ctx.set_line_width(2)
    rounded_rect(ctx, x - 1, y - 1, w + 2, h + 2, r + 1)
    ctx.set_source(linear(0, y - 1, 0, y + h + 1, [(0, 0, 0, 0, 0.6), (0.5, 0, 0, 0, 0.2),
                                                   (1, 1, 1, 1, 0.14)]))
    ctx.stroke()


def screw(ctx, cx, cy, r, slot_deg):
    ctx.arc(cx + 1, cy + 2, r + 2, 0, 2 * math.pi)
    ctx.set_source_rgba(0, 0, 0, 0.45)
    ctx.fill()
    ctx.arc(cx, cy, r, 0, 2 * math.pi)
    ctx.set_source(radial(cx - r * 0.4, cy - r * 0.5, 0, cx, cy, r,
                          [(0, 0.78, 0.78, 0.76), (0.6, 0.47, 0.47, 0.46), (1, 0.24, 0.24, 0.24)]))
    ctx.fill()
    ctx.arc(cx, cy, r - 0.5, 0, 2 * math.pi)
    ctx.set_line_width(1)
    ctx.set_source_rgba(0, 0, 0, 0.5)
    ctx.stroke()
    for d in (slot_deg, slot_deg + 90):
        x0, y0 = polar(cx, cy, r * 0.62, d)
        x1, y1 = polar(cx, cy, r * 0.62, d + 180)
        ctx.move_to(x0, y0)
        ctx.line_to(x1, y1)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.set_line_width(r * 0.28)
    ctx.set_source_rgba(0.08, 0.08, 0.08, 0.9)
    ctx.stroke()
    ctx.set_line_cap(cairo.LINE_CAP_BUTT)


def engraved_line(ctx, x0, y0, x1, y1):
    ctx.set_line_width(1)
    ctx.move_to(x0 + 0.5, y0 + 0.5)
    ctx.line_to(x1 + 0.5, y1 + 0.5)
    ctx.set_source_rgba(0, 0, 0, 0.7)
    ctx.stroke()
    ctx.move_to(x0 + 1.5, y0 + 1.5)
    ctx.line_to(x1 + 1.5, y1 + 1.5)
    ctx.set_source_rgba(1, 1, 1, 0.09)
    ctx.stroke()


# ------------------------------------------------------------------------------------------
# background


def knob_geometry(kind, x, y):
    """Centre (px), body radius, tick radii (px) and sizes for a knob placed at (x, y) units."""
    size = SMALL if kind == "s" else LARGE
    cx, cy = U * (x + size / 2.0), U * (y + size / 2.0)
    if kind == "s":
        return dict(cx=cx, cy=cy, r_in=50.0, r_major=57.0, r_minor=54.0, num_r=65.0,
                    num_size=9.0 * U, cap_size=12.0 * U, cap_dy=91.0)
    return dict(cx=cx, cy=cy, r_in=86.0, r_major=97.0, r_minor=93.0, num_r=105.0,
                num_size=9.5 * U, cap_size=13.0 * U, cap_dy=130.0)


def draw_scale(ctx, caption, kind, x, y, lo, hi):
    g = knob_geometry(kind, x, y)
    cx, cy = g["cx"], g["cy"]
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    for i in range(21):
        a = knob_angle(i / 20.0)
        major = i % 2 == 0
        r1 = g["r_major"] if major else g["r_minor"]
        x0, y0 = polar(cx, cy, g["r_in"], a)
        x1, y1 = polar(cx, cy, r1, a)
        ctx.move_to(x0, y0)
        ctx.line_to(x1, y1)
        ctx.set_line_width(2.4 if major else 1.6)
        ctx.set_source_rgba(*(TEXT if major else TEXT_DIM), 0.95 if major else 0.8)
        ctx.stroke()
    # A thin arc just inside the ticks ties the scale together.
    ctx.set_line_width(1.2)
    ctx.arc(cx, cy, g["r_in"] - 2.5, math.radians(knob_angle(0) - 90), math.radians(knob_angle(1) - 90))
    ctx.set_source_rgba(*TEXT_DIM, 0.45)
    ctx.stroke()
    ctx.set_line_cap(cairo.LINE_CAP_BUTT)
    # Range at the two ends, caption below.
    ns = g["num_size"]
    for txt, v, align in ((lo, 0.0, "right"), (hi, 1.0, "left")):
        px, py = polar(cx, cy, g["num_r"], knob_angle(v))
        fill_text(ctx, txt, px + (4 if v else -4), py + cap_height(ns) / 2, ns, TEXT_DIM, align)
    engraved_text(ctx, caption, cx, cy + g["cap_dy"], g["cap_size"], TEXT, "center", 0.02)


def draw_background():
    w, h = BG_PIXELS
    surf = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)
    ctx = cairo.Context(surf)
    ctx.set_antialias(cairo.ANTIALIAS_GRAY)

    # Plate: deep blue-grey anodised metal, lighter at the top.
    ctx.rectangle(0, 0, w, h)
    ctx.set_source(linear(0, 0, 0, h, [(0, 0.185, 0.195, 0.215), (0.55, 0.140, 0.148, 0.165),
                                       (1, 0.105, 0.110, 0.125)]))
    ctx.fill()
    # Brushing: fine horizontal streaks of random length and brightness.
    rnd = random.Random(20240611)
    ctx.set_line_width(1)
    for _ in range(9000):
        yy = rnd.randrange(h) + 0.5
        x0 = rnd.uniform(-200, w)
        ln = rnd.uniform(60, 700)
        light = rnd.random() < 0.5
        ctx.move_to(x0, yy)
        ctx.line_to(x0 + ln, yy)
        ctx.set_source_rgba(*((1, 1, 1) if light else (0, 0, 0)), rnd.uniform(0.012, 0.045))
        ctx.stroke()
    # A soft sheen across the upper half.
    ctx.rectangle(0, 0, w, h)
    ctx.set_source(radial(w * 0.42, -h * 0.9, 0, w * 0.42, -h * 0.9, w * 0.75,
                          [(0, 1, 1, 1, 0.07), (1, 1, 1, 1, 0.0)]))
    ctx.fill()

    # Edge bevel and an engraved border line.
    ctx.rectangle(1, 1, w - 2, h - 2)
    ctx.set_line_width(2)
    ctx.set_source(linear(0, 0, 0, h, [(0, 1, 1, 1, 0.16), (1, 0, 0, 0, 0.5)]))
    ctx.stroke()
    engraved_line(ctx, 6, 6, w - 8, 6)
    engraved_line(ctx, 6, h - 8, w - 8, h - 8)
    engraved_line(ctx, 6, 6, 6, h - 8)
    engraved_line(ctx, w - 8, 6, w - 8, h - 8)

    # Section dividers between the detector filter, gain, dynamics and meter groups.
    for xu in (229, 529, 741):
        engraved_line(ctx, U * xu, 30, U * xu, h - 30)

    # Screws in the corners.
    for i, (sx, sy) in enumerate(((22, 22), (w - 24, 22), (22, h - 24), (w - 24, h - 24))):
        screw(ctx, sx, sy, 9, 20 + 37 * i)

    # Product name over the gain section, and what it is under the IN button.
    name_x = U * (259 + 500) / 2.0
    engraved_text(ctx, "QUOVAN", name_x, U * 31, 19 * U, (0.90, 0.86, 0.76), "center", 0.32)
    fill_text(ctx, "DYNAMICS  COMPRESSOR", name_x, U * 216.5, 8.5 * U, TEXT_DIM, "center", 0.22)

    # Dark fields under the switches, the caption switch and the meter.
    for _, _, bx, by in BUTTONS:
        recess(ctx, U * bx - 4, U * by - 4, U * BUTTON_W + 8, U * BUTTON_H + 8, 8)
    ox, oy = OVER_POS
    recess(ctx, U * ox - 4, U * oy - 4, U * OVER_SIZE[0] + 8, U * OVER_SIZE[1] + 8, 8)
    fx, fy = FACE_POS
    recess(ctx, U * fx - 8, U * fy - 8, U * FACE_SIZE[0] + 16, U * FACE_SIZE[1] + 16, 12)

    for k in KNOBS:
        draw_scale(ctx, *k)
    surf.flush()
    return surf


# ------------------------------------------------------------------------------------------
# knobs


def knob_body(size_px, r_skirt, r_cap, seed):
    surf = cairo.ImageSurface(cairo.FORMAT_ARGB32, size_px, size_px)
    ctx = cairo.Context(surf)
    c = size_px / 2.0
    # Drop shadow on the plate, below and a little down.
    ctx.arc(c, c + 3, r_skirt + 6, 0, 2 * math.pi)
    ctx.set_source(radial(c, c + 3, r_skirt - 4, c, c + 3, r_skirt + 6,
                          [(0, 0, 0, 0, 0.6), (1, 0, 0, 0, 0.0)]))
    ctx.fill()
    # Skirt: spun aluminium, a many-wedge fan whose brightness follows two highlights.
    rnd = random.Random(seed)
    ctx.arc(c, c, r_skirt, 0, 2 * math.pi)
    ctx.set_source_rgb(0.5, 0.5, 0.51)
    ctx.fill()  # opaque ground, so the wedges' anti-aliased seams show no plate through
    n = 720
    for i in range(n):
        a0 = 2 * math.pi * i / n
        a1 = 2 * math.pi * (i + 1.05) / n
        lum = 0.50 + 0.17 * math.cos(2 * (a0 - 0.6)) + 0.06 * math.cos(a0 + 1.2) + rnd.uniform(-0.025, 0.025)
        ctx.move_to(c, c)
        ctx.arc(c, c, r_skirt, a0, a1)
        ctx.close_path()
        ctx.set_source_rgb(lum, lum, lum * 1.02)
        ctx.fill()
    # Concentric turning marks.
    ctx.set_line_width(0.7)
    for rr in range(int(r_cap) + 2, int(r_skirt) - 1, 2):
        ctx.arc(c, c, rr, 0, 2 * math.pi)
        ctx.set_source_rgba(0, 0, 0, rnd.uniform(0.02, 0.07))
        ctx.stroke()
    # Outer edge: a darker chamfer, lit from above.
    ctx.set_line_width(2.5)
    ctx.arc(c, c, r_skirt - 1.25, 0, 2 * math.pi)
    ctx.set_source(linear(0, c - r_skirt, 0, c + r_skirt,
                          [(0, 0.85, 0.85, 0.85, 0.9), (0.5, 0.3, 0.3, 0.3, 0.8), (1, 0.08, 0.08, 0.08, 0.9)]))
    ctx.stroke()
    # Cap: satin black, a soft highlight at the top left.
    ctx.arc(c, c + 1.5, r_cap + 1.5, 0, 2 * math.pi)
    ctx.set_source_rgba(0, 0, 0, 0.45)
    ctx.fill()
    ctx.arc(c, c, r_cap, 0, 2 * math.pi)
    ctx.set_source(radial(c - r_cap * 0.35, c - r_cap * 0.45, r_cap * 0.05, c, c, r_cap,
                          [(0, 0.30, 0.31, 0.33), (0.7, 0.12, 0.125, 0.135), (1, 0.06, 0.06, 0.065)]))
    ctx.fill()
    ctx.set_line_width(1.2)
    ctx.arc(c, c, r_cap - 0.6, 0, 2 * math.pi)
    ctx.set_source(linear(0, c - r_cap, 0, c + r_cap, [(0, 1, 1, 1, 0.28), (1, 1, 1, 1, 0.02)]))
    ctx.stroke()
    surf.flush()
    return surf


def draw_knob_strip(size_px, r_skirt, r_cap, seed, pointer_w):
    body = knob_body(size_px, r_skirt, r_cap, seed)
    surf = cairo.ImageSurface(cairo.FORMAT_ARGB32, size_px, size_px * KNOB_FRAMES)
    ctx = cairo.Context(surf)
    c = size_px / 2.0
    for k in range(KNOB_FRAMES):
        ctx.save()
        ctx.translate(0, k * size_px)
        ctx.rectangle(0, 0, size_px, size_px)
        ctx.clip()
        ctx.set_source_surface(body, 0, 0)
        ctx.paint()
        a = knob_angle(k / (KNOB_FRAMES - 1.0))
        ctx.set_line_cap(cairo.LINE_CAP_ROUND)
        # White line on the cap ...
        x0, y0 = polar(c, c, r_cap * 0.28, a)
        x1, y1 = polar(c, c, r_cap - pointer_w * 0.9, a)
        ctx.move_to(x0, y0)
        ctx.line_to(x1, y1)
        ctx.set_line_width(pointer_w)
        ctx.set_source_rgb(0.96, 0.95, 0.92)
        ctx.stroke()
        # ... continued as a black notch across the skirt.
        x0, y0 = polar(c, c, r_cap + pointer_w * 1.1, a)
        x1, y1 = polar(c, c, r_skirt - pointer_w * 0.9, a)
        ctx.move_to(x0, y0)
        ctx.line_to(x1, y1)
        ctx.set_line_width(pointer_w * 0.9)
        ctx.set_source_rgb(0.05, 0.05, 0.05)
        ctx.stroke()
        ctx.restore()
    surf.flush()
    return surf


# ------------------------------------------------------------------------------------------
# switches


def draw_button(letters):
    w, h = U * BUTTON_W, U * BUTTON_H
    surf = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, 2 * h)
    ctx = cairo.Context(surf)
    for lit in (0, 1):
        ctx.save()
        ctx.translate(0, lit * h)
        x, y, bw, bh, r = 2, 2, w - 4, h - 4, 7
        rounded_rect(ctx, x, y + 1, bw, bh, r)
        ctx.set_source_rgba(0, 0, 0, 0.5)
        ctx.fill()
        rounded_rect(ctx, x, y, bw, bh, r)
        if lit:
            ctx.set_source(linear(0, y, 0, y + bh, [(0, 0.42, 0.74, 1.0), (0.45, 0.16, 0.50, 0.98),
                                                   (1, 0.06, 0.30, 0.78)]))
        else:
            ctx.set_source(linear(0, y, 0, y + bh, [(0, 0.52, 0.53, 0.55), (0.45, 0.38, 0.39, 0.41),
                                                   (1, 0.26, 0.265, 0.28)]))
        ctx.fill()
        if lit:
            # Light from inside the cap, brightest at its centre.
            rounded_rect(ctx, x, y, bw, bh, r)
            ctx.set_source(radial(w / 2, h / 2, 2, w / 2, h / 2, bw * 0.55,
                                  [(0, 0.75, 0.9, 1.0, 0.55), (1, 0.2, 0.5, 1.0, 0.0)]))
            ctx.fill()
        # Bevel: light top edge, dark bottom edge.
        rounded_rect(ctx, x + 0.75, y + 0.75, bw - 1.5, bh - 1.5, r - 0.75)
        ctx.set_line_width(1.5)
        ctx.set_source(linear(0, y, 0, y + bh, [(0, 1, 1, 1, 0.5 if lit else 0.35), (0.5, 1, 1, 1, 0.04),
                                               (1, 0, 0, 0, 0.35)]))
        ctx.stroke()
        size = 11.5 * U
        base = h / 2 + cap_height(size) / 2
        if lit:
            fill_text(ctx, letters, w / 2, base, size, (0.2, 0.55, 1.0), "center", 0.06, 0.6)
            fill_text(ctx, letters, w / 2, base, size, (1.0, 1.0, 1.0), "center", 0.06)
        else:
            fill_text(ctx, letters, w / 2, base + 1, size, (1, 1, 1), "center", 0.06, 0.18)
            fill_text(ctx, letters, w / 2, base, size, (0.15, 0.155, 0.165), "center", 0.06)
        ctx.restore()
    surf.flush()
    return surf


def draw_over():
    w, h = U * OVER_SIZE[0], U * OVER_SIZE[1]
    surf = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, 2 * h)
    ctx = cairo.Context(surf)
    size = 12.5 * U
    tracking = 0.16
    label = "OVERSAMPLING"
    led_r = 6.0
    gap = 14.0
    tw = text_width(label, size, tracking)
    left = (w - (2 * led_r + gap + tw)) / 2
    led_x = left + led_r
    tx = left + 2 * led_r + gap
    for lit in (0, 1):
        ctx.save()
        ctx.translate(0, lit * h)
        base = h / 2 + cap_height(size) / 2
        # Indicator lamp before the caption.
        ctx.arc(led_x, h / 2, led_r + 1.5, 0, 2 * math.pi)
        ctx.set_source_rgba(0, 0, 0, 0.6)
        ctx.fill()
        ctx.arc(led_x, h / 2, led_r, 0, 2 * math.pi)
        if lit:
            ctx.set_source(radial(led_x - 2, h / 2 - 2, 0.5, led_x, h / 2, led_r,
                                  [(0, 1.0, 0.85, 0.8), (0.5, 1.0, 0.22, 0.16), (1, 0.7, 0.05, 0.03)]))
        else:
            ctx.set_source(radial(led_x - 2, h / 2 - 2, 0.5, led_x, h / 2, led_r,
                                  [(0, 0.55, 0.5, 0.5), (1, 0.22, 0.2, 0.2)]))
        ctx.fill()
        if lit:
            for wdt, al in ((7.0, 0.10), (4.0, 0.16)):
                ctx.new_path()
                text_path(ctx, label, tx, base, size, "left", tracking)
                ctx.set_line_join(cairo.LINE_JOIN_ROUND)
                ctx.set_line_width(wdt)
                ctx.set_source_rgba(1.0, 0.15, 0.1, al)
                ctx.stroke()
            fill_text(ctx, label, tx, base, size, (1.0, 0.23, 0.17), "left", tracking)
        else:
            fill_text(ctx, label, tx, base, size, (0.55, 0.555, 0.57), "left", tracking)
        ctx.restore()
    surf.flush()
    return surf


# ------------------------------------------------------------------------------------------
# meter


def needle_angle(value):
    return NEEDLE_HALF - 2 * NEEDLE_HALF * value


def mark_angle(db):
    return needle_angle(1.0 - 10.0 ** (db / 20.0))


def draw_face():
    w, h = FACE_PX
    surf = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, 2 * h)
    ctx = cairo.Context(surf)
    px, py = PIVOT_FACE
    for lit in (0, 1):
        ctx.save()
        ctx.translate(0, lit * h)
        ctx.rectangle(0, 0, w, h)
        ctx.clip()
        # Bezel: dark metal frame around the window.
        ctx.rectangle(0, 0, w, h)
        ctx.set_source(linear(0, 0, 0, h, [(0, 0.16, 0.165, 0.18), (1, 0.07, 0.072, 0.08)]))
        ctx.fill()
        wx, wy, ww, wh, wr = 12, 12, w - 24, h - 26, 10
        rounded_rect(ctx, wx - 2, wy - 2, ww + 4, wh + 4, wr + 2)
        ctx.set_source(linear(0, wy, 0, wy + wh, [(0, 0, 0, 0, 0.9), (1, 1, 1, 1, 0.18)]))
        ctx.fill()
        rounded_rect(ctx, wx, wy, ww, wh, wr)
        ctx.save()
        ctx.clip()
        # Paper: warm backlight when lit, dull grey-brown when dark.
        if lit:
            ctx.set_source(radial(px, py - 60, 20, px, py - 60, 300,
                                  [(0, 1.0, 0.90, 0.64), (0.55, 0.98, 0.80, 0.48), (1, 0.80, 0.56, 0.28)]))
            ink = (0.10, 0.08, 0.06)
        else:
            ctx.set_source(radial(px, py - 60, 20, px, py - 60, 300,
                                  [(0, 0.44, 0.42, 0.37), (1, 0.30, 0.28, 0.25)]))
            ink = (0.12, 0.11, 0.10)
        ctx.paint()
        # Scale arc, from the left end (value 1) to the 0 mark.
        a_left, a_zero = needle_angle(1.0), needle_angle(0.0)
        ctx.set_line_width(2.5)
        ctx.arc(px, py, SCALE_R, math.radians(a_left - 90), math.radians(a_zero - 90))
        ctx.set_source_rgb(*ink)
        ctx.stroke()
        ctx.set_line_width(1.2)
        ctx.arc(px, py, SCALE_R - 6, math.radians(a_left - 90), math.radians(a_zero - 90))
        ctx.stroke()
        ctx.set_line_cap(cairo.LINE_CAP_BUTT)
        for db, txt in METER_MARKS:
            a = mark_angle(db)
            x0, y0 = polar(px, py, SCALE_R - 1, a)
            x1, y1 = polar(px, py, SCALE_R + 17, a)
            ctx.move_to(x0, y0)
            ctx.line_to(x1, y1)
            ctx.set_line_width(3)
            ctx.set_source_rgb(*ink)
            ctx.stroke()
            tx, ty = polar(px, py, SCALE_R + 34, a)
            fill_text(ctx, txt, tx, ty + cap_height(22) / 2, 22, ink)
        for db in METER_MINOR:
            a = mark_angle(db)
            x0, y0 = polar(px, py, SCALE_R - 1, a)
            x1, y1 = polar(px, py, SCALE_R + 9, a)
            ctx.move_to(x0, y0)
            ctx.line_to(x1, y1)
            ctx.set_line_width(2)
            ctx.set_source_rgb(*ink)
            ctx.stroke()
        # End stop at the left.
        x0, y0 = polar(px, py, SCALE_R - 6, a_left)
        x1, y1 = polar(px, py, SCALE_R + 6, a_left)
        ctx.move_to(x0, y0)
        ctx.line_to(x1, y1)
        ctx.set_line_width(2)
        ctx.stroke()
        fill_text(ctx, "GR dB", px, py - 74, 24, ink, "center", 0.08)
        fill_text(ctx, "QUOVAN", px, py - 48, 14, ink, "center", 0.3, 0.55)
        # Pivot cover.
        ctx.arc(px, py + 4, HUB_R + 3, math.pi, 2 * math.pi)
        ctx.close_path()
        ctx.set_source_rgba(0, 0, 0, 0.3)
        ctx.fill()
        ctx.arc(px, py, HUB_R, math.pi, 2 * math.pi)
        ctx.close_path()
        ctx.set_source(linear(0, py - HUB_R, 0, py, [(0, 0.22, 0.225, 0.24), (1, 0.08, 0.08, 0.09)]))
        ctx.fill()
        ctx.rectangle(wx, py, ww, h)
        ctx.set_source_rgb(0.08, 0.08, 0.09)
        ctx.fill()
        ctx.arc(px, py, HUB_R - 0.75, math.pi, 2 * math.pi)
        ctx.set_line_width(1.5)
        ctx.set_source_rgba(1, 1, 1, 0.25)
        ctx.stroke()
        if lit:
            # Glass: a faint reflection over the upper part of the window.
            ctx.rectangle(wx, wy, ww, wh)
            ctx.set_source(linear(0, wy, 0, wy + wh * 0.6, [(0, 1, 1, 1, 0.16), (1, 1, 1, 1, 0.0)]))
            ctx.fill()
        ctx.restore()
        ctx.restore()
    surf.flush()
    return surf


def draw_needle_strip():
    w, h = NEEDLE_PX
    surf = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h * NEEDLE_FRAMES)
    ctx = cairo.Context(surf)
    px, py = PIVOT_NEEDLE
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    for k in range(NEEDLE_FRAMES):
        ctx.save()
        ctx.translate(0, k * h)
        ctx.rectangle(0, 0, w, h)
        ctx.clip()
        a = needle_angle(k / (NEEDLE_FRAMES - 1.0))
        ux, uy = math.sin(math.radians(a)), -math.cos(math.radians(a))
        nx, ny = -uy, ux

        def needle(dx, dy):
            # Tapered from 4 pixels at the cover to 1.6 at the tip.
            r0, r1, w0, w1 = NEEDLE_R0, NEEDLE_R1, 2.0, 0.8
            ctx.move_to(px + dx + ux * r0 + nx * w0, py + dy + uy * r0 + ny * w0)
            ctx.line_to(px + dx + ux * r1 + nx * w1, py + dy + uy * r1 + ny * w1)
            ctx.line_to(px + dx + ux * r1 - nx * w1, py + dy + uy * r1 - ny * w1)
            ctx.line_to(px + dx + ux * r0 - nx * w0, py + dy + uy * r0 - ny * w0)
            ctx.close_path()

        needle(3, 4)
        ctx.set_source_rgba(0, 0, 0, 0.22)
        ctx.fill()
        needle(0, 0)
        ctx.set_source_rgb(0.07, 0.06, 0.05)
        ctx.fill()
        ctx.restore()
    surf.flush()
    return surf


# ------------------------------------------------------------------------------------------
# output


def png_bytes(surf):
    """8-bit RGBA, not interlaced, straight alpha; no ancillary chunks."""
    w, h, stride = surf.get_width(), surf.get_height(), surf.get_stride()
    data = bytes(surf.get_data())
    little = sys.byteorder == "little"
    raw = bytearray()
    for y in range(h):
        row = data[y * stride: y * stride + 4 * w]
        out = bytearray(4 * w)
        # cairo's ARGB32 is one native-endian word per pixel, alpha premultiplied.
        if little:
            out[0::4], out[1::4], out[2::4], out[3::4] = row[2::4], row[1::4], row[0::4], row[3::4]
        else:
            out[0::4], out[1::4], out[2::4], out[3::4] = row[1::4], row[2::4], row[3::4], row[0::4]
        alpha = out[3::4]
        if alpha.count(0) + alpha.count(255) != w:
            for i in range(w):
                a = alpha[i]
                if 0 < a < 255:
                    o = 4 * i
                    for j in range(3):
                        out[o + j] = min(255, (out[o + j] * 255 + a // 2) // a)
        raw += b"\x00"
        raw += out

    def chunk(tag, body):
        return struct.pack(">I", len(body)) + tag + body + struct.pack(">I", zlib.crc32(tag + body))

    ihdr = struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(bytes(raw), ZLIB_LEVEL))
            + chunk(b"IEND", b""))


def make_all():
    return {
        "BG.png": draw_background(),
        "SKNOB.png": draw_knob_strip(U * SMALL, 42.0, 30.0, 11, 4.0),
        "BKNOB.png": draw_knob_strip(U * LARGE, 74.0, 52.0, 12, 5.5),
        **{f: draw_button(t) for f, t, _, _ in BUTTONS},
        "OVER.png": draw_over(),
        "VUBACK.png": draw_face(),
        "NEEDLE.png": draw_needle_strip(),
    }


EXPECTED = {  # pixel size and frame count
    "BG.png": (2030, 459, 1), "SKNOB.png": (118, 7198, 61), "BKNOB.png": (200, 12200, 61),
    "BY.png": (92, 100, 2), "EXT.png": (92, 100, 2), "SLAM.png": (92, 100, 2),
    "OVER.png": (368, 76, 2), "VUBACK.png": (476, 534, 2), "NEEDLE.png": (330, 13115, 61),
}


def write_preview(images, path, knob_frame=30, needle_frame=18, lit=True):
    """The panel with every control on it at 2x; frames are 0-based."""
    bg = images["BG.png"]
    surf = cairo.ImageSurface(cairo.FORMAT_ARGB32, bg.get_width(), bg.get_height())
    ctx = cairo.Context(surf)
    ctx.set_source_surface(bg, 0, 0)
    ctx.paint()

    def put(name, x, y, k):
        img = images[name]
        fw = img.get_width()
        fh = img.get_height() // EXPECTED[name][2]
        ctx.save()
        ctx.rectangle(U * x, U * y, fw, fh)
        ctx.clip()
        ctx.set_source_surface(img, U * x, U * y - fh * k)
        ctx.paint()
        ctx.restore()

    for _, kind, x, y, _, _ in KNOBS:
        put("SKNOB.png" if kind == "s" else "BKNOB.png", x, y, knob_frame)
    for i, (f, _, x, y) in enumerate(BUTTONS):
        put(f, x, y, (i + int(lit)) % 2)
    put("OVER.png", OVER_POS[0], OVER_POS[1], 1)
    put("VUBACK.png", FACE_POS[0], FACE_POS[1], int(lit))
    put("NEEDLE.png", NEEDLE_POS[0], NEEDLE_POS[1], needle_frame)
    surf.write_to_png(path)


def main():
    global FONT
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", default=os.path.join(here, "..", "resources"), help="output folder")
    ap.add_argument("--preview", help="also write the panel with every control on it (not for the repository)")
    args = ap.parse_args()
    try:
        FONT = TrueTypeFont(FONT_PATH)
    except FontError as e:
        sys.exit("make_artwork: %s (Debian package fonts-roboto-unhinted)" % e)
    images = make_all()
    os.makedirs(args.out, exist_ok=True)
    for name, surf in images.items():
        w, h, frames = EXPECTED[name]
        if (surf.get_width(), surf.get_height()) != (w, h):
            sys.exit("make_artwork: %s came out %dx%d" % (name, surf.get_width(), surf.get_height()))
        with open(os.path.join(args.out, name), "wb") as f:
            f.write(png_bytes(surf))
    if args.preview:
        write_preview(images, args.preview)


if __name__ == "__main__":
    main()
