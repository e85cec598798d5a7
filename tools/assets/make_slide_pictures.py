#!/usr/bin/env python3
"""Draws the pictures of the installation slides: seven flat illustrations as SVG (one per slide,
a 400x400 view box, transparent, meant for the left half of a slide) and the slide background as
PNG, once for ordinary screens and once at twice the pixels. Standard library only.

The illustrations sit on the background's dark teal, so they are light surfaces with teal and
orange accents, the colours of the splash picture. The background stays calm and dark enough for
white text.

Usage: make_slide_pictures.py [FOLDER]   (default: the assets folder)
"""

import math
import struct
import sys
import zlib
from pathlib import Path

# The distribution's colours: TEAL and ORANGE are the splash picture's ring and dots.
TEAL = "#2A5F73"
TEAL_DEEP = "#1D4756"
NIGHT = "#163A47"  # dark screens and editors
TEAL_MID = "#3F7F94"
TEAL_SOFT = "#8FBCCB"
TEAL_PALE = "#D4E6EC"
MIST = "#EEF5F7"  # window chrome, light panels
PANEL = "#E4EEF2"  # the laptop lid, a side building
WHITE = "#FFFFFF"
ORANGE = "#E08A5C"
ORANGE_DEEP = "#C46F43"
ORANGE_SOFT = "#F3C6AA"
SHADOW = "#0C2630"

# The background: a diagonal gradient between these two, with a soft light behind the picture.
BGRD_LIGHT = (0x2F, 0x6B, 0x80)
BGRD_DARK = (0x15, 0x3A, 0x48)
BGRD_GLOW = (0x5B, 0x9C, 0xB0)
BGRD_DESIGN = (960, 640)  # the space the background is drawn in
BGRD_SIZE = (960, 634)  # its pixels: the slide area, the window's 960x680 less the status line

VIEW = 400


# ---------------------------------------------------------------- SVG helpers

def fmt(v):
    """Numbers as short, stable text."""
    if isinstance(v, float):
        v = round(v, 2)
        if v == int(v):
            v = int(v)
    return str(v)


def attrs(**kw):
    out = []
    for k, v in kw.items():
        if v is None:
            continue
        out.append(f'{k.rstrip("_").replace("_", "-")}="{fmt(v)}"')
    return " ".join(out)


def rect(x, y, w, h, fill, rx=0, **kw):
    return f"<rect {attrs(x=x, y=y, width=w, height=h, rx=rx or None, fill=fill, **kw)}/>"


def circle(cx, cy, r, fill, **kw):
    return f"<circle {attrs(cx=cx, cy=cy, r=r, fill=fill, **kw)}/>"


def ellipse(cx, cy, rx, ry, fill, **kw):
    return f"<ellipse {attrs(cx=cx, cy=cy, rx=rx, ry=ry, fill=fill, **kw)}/>"


def path(d, fill="none", **kw):
    return f"<path {attrs(d=d, fill=fill, **kw)}/>"


def line(d, stroke, width, **kw):
    """An open stroke with round ends."""
    return path(d, stroke=stroke, stroke_width=width, stroke_linecap="round", stroke_linejoin="round", **kw)


def group(items, **kw):
    a = attrs(**kw)
    return f"<g{' ' + a if a else ''}>" + "".join(items) + "</g>"


def svg(title, items, defs=()):
    head = (f'<svg xmlns="http://www.w3.org/2000/svg" width="{VIEW}" height="{VIEW}" '
            f'viewBox="0 0 {VIEW} {VIEW}">')
    body = [f"<title>{title}</title>"]
    if defs:
        body.append("<defs>" + "".join(defs) + "</defs>")
    return head + "\n" + "\n".join(body + list(items)) + "\n</svg>\n"


# ---------------------------------------------------------------- shared motifs

def backdrop():
    """The same calm stage behind every illustration: a faint disc and an orbit with two dots."""
    return [
        circle(200, 200, 170, WHITE, opacity=0.07),
        circle(200, 200, 186, "none", stroke=WHITE, stroke_width=1.5, opacity=0.16),
        circle(200 + 186 * math.cos(math.radians(-38)), 200 + 186 * math.sin(math.radians(-38)), 6, ORANGE),
        circle(200 + 186 * math.cos(math.radians(165)), 200 + 186 * math.sin(math.radians(165)), 4, ORANGE_SOFT),
    ]


def sparkle(x, y, size, fill=WHITE, opacity=0.75):
    s, t = size, size * 0.22
    d = (f"M{fmt(x)} {fmt(y - s)}Q{fmt(x + t)} {fmt(y - t)} {fmt(x + s)} {fmt(y)}"
         f"Q{fmt(x + t)} {fmt(y + t)} {fmt(x)} {fmt(y + s)}Q{fmt(x - t)} {fmt(y + t)} {fmt(x - s)} {fmt(y)}"
         f"Q{fmt(x - t)} {fmt(y - t)} {fmt(x)} {fmt(y - s)}Z")
    return path(d, fill=fill, opacity=opacity)


def drop_shadow(x, y, w, h, rx, dy=10):
    return rect(x, y + dy, w, h, SHADOW, rx=rx, opacity=0.28)


def window(x, y, w, h, body=WHITE, chrome=MIST, bar=26, rx=12, dots=True):
    """A window: shadow, body, title strip with three dots."""
    items = [drop_shadow(x, y, w, h, rx), rect(x, y, w, h, body, rx=rx)]
    items.append(path(f"M{x} {y + bar}V{y + rx}a{rx} {rx} 0 0 1 {rx} {-rx}H{x + w - rx}"
                      f"a{rx} {rx} 0 0 1 {rx} {rx}V{y + bar}Z", fill=chrome))
    if dots:
        for i, c in enumerate((ORANGE, TEAL_SOFT, TEAL_SOFT)):
            items.append(circle(x + 16 + i * 13, y + bar / 2, 4, c))
    return items


def ornifel_mark(cx, cy, s, ring=TEAL, dot=ORANGE, track=TEAL_PALE):
    """The distribution's mark, as in the splash picture: a ring with a core, three dots orbiting."""
    items = [
        circle(cx, cy, 80 * s, "none", stroke=track, stroke_width=max(1.2 * s, 0.8)),
        circle(cx, cy, 46 * s, "none", stroke=ring, stroke_width=9 * s),
        circle(cx, cy, 19 * s, ring),
    ]
    for k in range(3):
        a = math.radians(-60 + k * 120)
        items.append(circle(cx + 80 * s * math.cos(a), cy + 80 * s * math.sin(a), 8 * s, dot))
    return items


def code_glyph(cx, cy, size, stroke, width):
    """'</>' drawn as strokes."""
    s = size
    return [line(f"M{fmt(cx - 0.35 * s)} {fmt(cy - 0.4 * s)}L{fmt(cx - 0.8 * s)} {fmt(cy)}"
                 f"L{fmt(cx - 0.35 * s)} {fmt(cy + 0.4 * s)}", stroke, width),
            line(f"M{fmt(cx + 0.35 * s)} {fmt(cy - 0.4 * s)}L{fmt(cx + 0.8 * s)} {fmt(cy)}"
                 f"L{fmt(cx + 0.35 * s)} {fmt(cy + 0.4 * s)}", stroke, width),
            line(f"M{fmt(cx + 0.12 * s)} {fmt(cy - 0.5 * s)}L{fmt(cx - 0.12 * s)} {fmt(cy + 0.5 * s)}", stroke, width)]


# ---------------------------------------------------------------- the seven pictures

def slide_terminal():
    items = backdrop()
    items.append(ellipse(200, 300, 170, 12, SHADOW, opacity=0.3))
    # The lid: a light bezel around a dark terminal.
    items += [rect(74, 92, 252, 176, PANEL, rx=14), rect(86, 104, 228, 152, NIGHT, rx=6),
              path("M86 126V110a6 6 0 0 1 6 -6H308a6 6 0 0 1 6 6V126Z", fill=TEAL_DEEP)]
    for i, c in enumerate((ORANGE, TEAL_MID, TEAL_MID)):
        items.append(circle(100 + i * 11, 115, 3.5, c))
    items += ornifel_mark(296, 115, 0.085, ring=TEAL_SOFT, dot=ORANGE, track=TEAL_MID)

    def prompt(y):
        return line(f"M102 {y - 5}L108 {y}L102 {y + 5}", ORANGE, 3)

    items += [prompt(148), rect(116, 145, 92, 6, WHITE, rx=3, opacity=0.92),
              rect(102, 162, 150, 6, TEAL_SOFT, rx=3), rect(102, 176, 120, 6, TEAL_SOFT, rx=3),
              rect(102, 190, 168, 6, TEAL_MID, rx=3),
              prompt(214), rect(116, 211, 58, 6, WHITE, rx=3, opacity=0.92),
              rect(180, 206, 9, 16, ORANGE, rx=1.5)]
    # The base, slightly wider than the lid, with its thumb notch.
    items += [path("M44 268H356V276a12 12 0 0 1 -12 12H56a12 12 0 0 1 -12 -12Z", fill="#C9DCE3"),
              rect(44, 266, 312, 8, MIST, rx=4), path("M172 268H228V270a4 4 0 0 1 -4 4H176a4 4 0 0 1 -4 -4Z",
                                                       fill=TEAL_SOFT)]
    items += [sparkle(60, 92, 9), sparkle(345, 210, 7, ORANGE_SOFT, 0.9), sparkle(338, 78, 5)]
    return svg("A terminal on a laptop", items)


def slide_web_dev():
    items = backdrop()
    # The browser, behind.
    items += window(128, 76, 236, 190)
    items.append(rect(186, 84.5, 162, 10, WHITE, rx=5))
    items.append(circle(193, 89.5, 2.5, TEAL_SOFT))
    items += [rect(146, 116, 200, 62, TEAL_PALE, rx=8),
              path("M146 162l40 -26 26 16 22 -12 50 28v2a8 8 0 0 1 -8 8H154a8 8 0 0 1 -8 -8Z", fill=TEAL_SOFT),
              circle(312, 134, 10, ORANGE_SOFT),
              rect(236, 192, 110, 8, TEAL, rx=4), rect(236, 208, 96, 6, TEAL_PALE, rx=3),
              rect(236, 220, 104, 6, TEAL_PALE, rx=3), rect(236, 238, 48, 14, ORANGE, rx=7)]
    # The editor, in front.
    items += window(36, 150, 214, 164, body=NIGHT, chrome=TEAL_DEEP, bar=24)
    items.append(rect(92, 150 + 6, 58, 18, NIGHT, rx=5))
    items.append(rect(100, 163, 40, 4, TEAL_SOFT, rx=2))
    for i in range(8):
        items.append(rect(48, 190 + i * 14, 8, 4, TEAL_MID, rx=2))
    code = [(0, 46), (6, 0), (12, 70), (12, 54), (24, 84), (12, 40), (0, 28), (0, 60)]
    colours = [ORANGE, None, TEAL_SOFT, WHITE, ORANGE_SOFT, TEAL_SOFT, ORANGE, TEAL_SOFT]
    for i, ((indent, w), c) in enumerate(zip(code, colours)):
        if w:
            items.append(rect(66 + indent, 190 + i * 14, w, 4, c, rx=2, opacity=0.95))
    items.append(rect(66 + 12 + 40 + 4, 187.5 + 5 * 14, 2.5, 9, WHITE))  # the caret
    # A badge joining the two.
    items += [circle(318, 300, 36, SHADOW, opacity=0.28, transform="translate(0 6)"),
              circle(318, 300, 36, ORANGE)]
    items += code_glyph(318, 300, 26, WHITE, 5)
    items += [sparkle(58, 112, 8), sparkle(370, 58, 6, ORANGE_SOFT, 0.9)]
    return svg("A code editor and a web browser", items)


def slide_data_science():
    items = backdrop()
    x, y, w, h = 52, 82, 272, 214
    items += [drop_shadow(x, y, w, h, 14), rect(x, y, w, h, WHITE, rx=14)]
    items += [rect(x + 20, y + 20, 96, 10, TEAL, rx=5), rect(x + 20, y + 38, 60, 6, TEAL_PALE, rx=3)]
    for i, c in enumerate((ORANGE, TEAL_MID)):
        items += [circle(x + 188 + i * 40, y + 26, 4.5, c), rect(x + 197 + i * 40, y + 23, 20, 6, TEAL_PALE, rx=3)]
    base = y + h - 28
    for i in range(4):  # grid lines
        items.append(rect(x + 20, base - i * 36, w - 40, 1.5, MIST if i else TEAL_PALE))
    heights = [46, 70, 58, 96, 84, 124]
    for i, bh in enumerate(heights):
        bx = x + 30 + i * 38
        items.append(path(f"M{bx} {base}V{base - bh + 5}a5 5 0 0 1 5 -5h12a5 5 0 0 1 5 5V{base}Z",
                          fill=ORANGE if i == 5 else (TEAL_MID if i % 2 else TEAL_SOFT)))
    pts = [(x + 41 + i * 38, base - bh - 18) for i, bh in enumerate([30, 52, 62, 80, 100, 118])]
    items.append(line("M" + "L".join(f"{fmt(px)} {fmt(py)}" for px, py in pts), ORANGE_DEEP, 3.5))
    for px, py in pts:
        items.append(circle(px, py, 5, WHITE, stroke=ORANGE_DEEP, stroke_width=3))
    # A second card with a ring chart, overlapping the first.
    cx, cy = 300, 288
    items += [drop_shadow(cx - 54, cy - 54, 108, 108, 14), rect(cx - 54, cy - 54, 108, 108, WHITE, rx=14)]
    r = 30
    circ = 2 * math.pi * r
    turned = -90  # from the top, clockwise
    for share, c in ((0.52, TEAL), (0.3, ORANGE), (0.18, TEAL_PALE)):
        items.append(circle(cx, cy, r, "none", stroke=c, stroke_width=14,
                            stroke_dasharray=f"{fmt(share * circ)} {fmt(circ)}",
                            transform=f"rotate({fmt(turned)} {cx} {cy})"))
        turned += share * 360
    items += [sparkle(362, 110, 8), sparkle(40, 320, 6, ORANGE_SOFT, 0.9)]
    return svg("A chart", items)


def slide_graphical_apps():
    items = backdrop()
    x, y, w, h = 46, 74, 308, 236
    items += window(x, y, w, h, bar=30, rx=14)
    items.append(rect(x + w / 2 - 40, y + 12, 80, 7, TEAL_PALE, rx=3.5))
    # Tools down the left side.
    items.append(rect(x + 12, y + 42, 42, h - 54, MIST, rx=8))
    tx = x + 33
    items += [rect(tx - 12, y + 52, 24, 24, TEAL_PALE, rx=6),
              line(f"M{tx - 5} {y + 70}L{tx + 6} {y + 59}", TEAL, 3),
              circle(tx, y + 98, 8, "none", stroke=TEAL_MID, stroke_width=3),
              rect(tx - 8, y + 122, 16, 16, "none", rx=3, stroke=TEAL_MID, stroke_width=3),
              path(f"M{tx} {y + 152}L{tx + 9} {y + 168}H{tx - 9}Z", fill="none", stroke=TEAL_MID,
                   stroke_width=3, stroke_linejoin="round")]
    # The canvas: a landscape.
    clip = f'<clipPath id="canvas"><rect x="{x + 64}" y="{y + 42}" width="{w - 76}" height="{h - 92}" rx="8"/></clipPath>'
    cx0, cy0, cw, ch = x + 64, y + 42, w - 76, h - 92
    scene = [rect(cx0, cy0, cw, ch, TEAL_PALE), circle(cx0 + cw - 56, cy0 + 40, 18, ORANGE),
             path(f"M{cx0} {cy0 + ch}V{cy0 + ch - 40}L{cx0 + 60} {cy0 + 62}L{cx0 + 110} {cy0 + ch - 36}"
                  f"L{cx0 + 150} {cy0 + 78}L{cx0 + cw} {cy0 + ch - 30}V{cy0 + ch}Z", fill=TEAL_SOFT),
             path(f"M{cx0} {cy0 + ch}V{cy0 + ch - 16}Q{cx0 + cw / 2} {cy0 + ch - 52} {cx0 + cw} {cy0 + ch - 12}"
                  f"V{cy0 + ch}Z", fill=TEAL_MID),
             path(f"M{cx0 + 60} {cy0 + 62}l-13 20 9 -4 4 8 4 -8 9 4Z", fill=WHITE, opacity=0.9)]
    items.append(group(scene, clip_path="url(#canvas)"))
    # Colour swatches and a slider under the canvas.
    sy = y + h - 30
    for i, c in enumerate((ORANGE, TEAL, TEAL_SOFT, ORANGE_SOFT)):
        items.append(circle(cx0 + 10 + i * 24, sy + 10, 8, c))
    items.append(circle(cx0 + 10, sy + 10, 11.5, "none", stroke=ORANGE, stroke_width=2))
    items += [rect(cx0 + 116, sy + 8, cw - 116, 4, TEAL_PALE, rx=2), rect(cx0 + 116, sy + 8, 60, 4, TEAL, rx=2),
              circle(cx0 + 176, sy + 10, 7, WHITE, stroke=TEAL, stroke_width=3)]
    # The pointer, resting on the picture.
    px, py = 258, 176
    items.append(path(f"M{px} {py}v34l9 -8 6 14 7 -3 -6 -14h12Z", fill=WHITE, stroke=NIGHT, stroke_width=2.5,
                      stroke_linejoin="round"))
    items += [sparkle(372, 104, 8), sparkle(32, 330, 7, ORANGE_SOFT, 0.9)]
    return svg("An application window", items, defs=[clip])


def gear(cx, cy, r, fill):
    teeth = []
    for k in range(8):
        a = k * 45
        teeth.append(rect(cx - r * 0.2, cy - r * 1.28, r * 0.4, r * 0.5, fill, rx=r * 0.08,
                          transform=f"rotate({a} {fmt(cx)} {fmt(cy)})"))
    return teeth + [circle(cx, cy, r, fill), circle(cx, cy, r * 0.42, WHITE)]


def slide_devops():
    items = backdrop()
    nodes = [(88, 122), (312, 122), (312, 282), (88, 282)]
    # The pipe between the stages: along the top, round the right, back along the bottom.
    pipe = "M88 122H312C372 122 372 282 312 282H88"
    items += [line(pipe, SHADOW, 20, opacity=0.25, transform="translate(0 6)"),
              line(pipe, TEAL_SOFT, 20), line(pipe, WHITE, 5, stroke_dasharray="0 16", opacity=0.9)]
    # Direction marks on the pipe.
    for x0, y0, d in ((200, 122, 1), (200, 282, -1)):
        items.append(line(f"M{x0 - 6 * d} {y0 - 9}L{x0 + 6 * d} {y0}L{x0 - 6 * d} {y0 + 9}", TEAL, 4.5))
    items.append(line("M348 196L357 205L366 196", TEAL, 4.5))
    for i, (nx, ny) in enumerate(nodes):
        last = i == len(nodes) - 1
        items += [circle(nx, ny + 7, 40, SHADOW, opacity=0.28), circle(nx, ny, 40, ORANGE if last else WHITE)]
    # Code, build, test, ship.
    items += code_glyph(88, 122, 24, TEAL, 5)
    items += gear(312, 122, 15, TEAL)
    items += [rect(290, 262, 44, 40, TEAL_PALE, rx=8),
              line("M300 283l8 8 16 -17", TEAL, 6)]
    items += [path("M70 292a14 14 0 0 1 3 -27.6a17 17 0 0 1 32 1.6a12 12 0 0 1 2 26Z", fill=WHITE),
              line("M88 287V270M80 277l8 -8 8 8", ORANGE, 4.5)]
    items += [sparkle(40, 205, 6, ORANGE_SOFT, 0.9), sparkle(214, 345, 7)]
    return svg("A pipeline", items)


def slide_enterprises():
    items = backdrop()
    ground = 310
    items.append(ellipse(200, ground + 4, 168, 11, SHADOW, opacity=0.3))
    # The side buildings, then the tower in front.
    for bx, by, bw, body in ((60, 176, 90, TEAL_PALE), (252, 142, 94, PANEL)):
        items.append(path(f"M{bx} {ground}V{by + 6}a6 6 0 0 1 6 -6H{bx + bw - 6}a6 6 0 0 1 6 6V{ground}Z", fill=body))
        for row in range((ground - by - 30) // 24):
            for col in range(3):
                items.append(rect(bx + 14 + col * 26, by + 18 + row * 24, 12, 12, TEAL_SOFT, rx=2.5))
    tx, ty, tw = 132, 74, 136
    items += [rect(tx, ty + 8, tw, ground - ty - 2, SHADOW, rx=8, opacity=0.28),
              path(f"M{tx} {ground}V{ty + 8}a8 8 0 0 1 8 -8H{tx + tw - 8}a8 8 0 0 1 8 8V{ground}Z", fill=WHITE),
              path(f"M{tx} {ty + 30}V{ty + 8}a8 8 0 0 1 8 -8H{tx + tw - 8}a8 8 0 0 1 8 8V{ty + 30}Z", fill=TEAL)]
    items += ornifel_mark(tx + tw / 2, ty + 15, 0.13, ring=WHITE, dot=ORANGE, track=TEAL_MID)
    lit = {(1, 2), (3, 0), (4, 3), (5, 1)}
    for row in range(6):
        for col in range(4):
            items.append(rect(tx + 16 + col * 28, ty + 44 + row * 24, 20, 14,
                              ORANGE_SOFT if (row, col) in lit else TEAL_PALE, rx=3))
    items += [rect(tx + tw / 2 - 20, ground - 38, 40, 38, TEAL, rx=4),
              rect(tx + tw / 2 - 1, ground - 38, 2, 38, TEAL_SOFT), rect(tx - 6, ground - 2, tw + 12, 4, MIST, rx=2)]
    # Trees in front of the side buildings.
    for x0, r0 in ((74, 22), (334, 18)):
        items += [rect(x0 - 3, ground - r0 - 8, 6, r0 + 8, TEAL_DEEP, rx=3),
                  circle(x0, ground - r0 * 2 - 6, r0, TEAL_MID),
                  circle(x0 - r0 * 0.35, ground - r0 * 2.35 - 6, r0 * 0.45, TEAL_SOFT, opacity=0.5)]
    # The certification rosette.
    rx0, ry0 = 318, 92
    items += [path(f"M{rx0 - 14} {ry0 + 18}l-10 40 14 -8 8 14 8 -36Z", fill=ORANGE_DEEP),
              path(f"M{rx0 + 14} {ry0 + 18}l10 40 -14 -8 -8 14 -8 -36Z", fill=ORANGE_DEEP)]
    for k in range(16):
        a = math.radians(k * 22.5)
        items.append(circle(rx0 + 28 * math.cos(a), ry0 + 28 * math.sin(a), 7, ORANGE))
    items += [circle(rx0, ry0, 28, ORANGE), circle(rx0, ry0, 20, "none", stroke=WHITE, stroke_width=2, opacity=0.7),
              line(f"M{rx0 - 10} {ry0}l7 7 13 -14", WHITE, 5)]
    items += [sparkle(64, 120, 8), sparkle(372, 200, 6, ORANGE_SOFT, 0.9)]
    return svg("An office building", items)


# A small stroke font: each glyph is path data on a grid with the cap (or x-) height 10 and its
# advance width. Only the letters the logo uses.
CAPS = {
    "A": ("M0 10L3.75 0L7.5 10M1.45 6.4H6.05", 7.5),
    "D": ("M0 0H3A5 5 0 0 1 3 10H0Z", 8),
    "E": ("M6 0H0V10H6M0 5H5", 6),
    "H": ("M0 0V10M7 0V10M0 5H7", 7),
    "I": ("M0 0V10", 0),
    "L": ("M0 0V10H5.8", 5.8),
    "M": ("M0 10V0L4.25 7L8.5 0V10", 8.5),
    "N": ("M0 10V0L7 10V0", 7),
    "O": ("M4.6 0A4.6 5 0 1 0 4.6 10A4.6 5 0 1 0 4.6 0Z", 9.2),
    "S": ("M6.4 1.6C5.7 0.5 4.6 0 3.4 0C1.6 0 0.3 1 0.3 2.6C0.3 6.1 6.8 4.2 6.8 7.4C6.8 9.1 5.4 10 3.5 10"
          "C2 10 0.8 9.4 0 8.3", 6.8),
    "T": ("M0 0H7M3.5 0V10", 7),
    "U": ("M0 0V6.5A3.5 3.5 0 0 0 7 6.5V0", 7),
    "W": ("M0 0L2.6 10L5.2 1.6L7.8 10L10.4 0", 10.4),
    "X": ("M0 0L7 10M7 0L0 10", 7),
}
# Lower case for the word mark: x-height 10, ascenders up to -5.
SMALL = {
    "o": ("M5 0A5 5 0 1 0 5 10A5 5 0 1 0 5 0Z", 10),
    "r": ("M0 10V0M0 5.5C0 2 2.4 0 6 0", 6),
    "n": ("M0 10V0M0 5A4.5 4.5 0 0 1 9 5V10", 9),
    "i": ("M0 0V10", 0),
    "f": ("M1.8 10V-1.5A3.8 3.8 0 0 1 5.6 -5.3H6.4M-0.6 0H5.4", 6.2),
    "e": ("M0.1 5H9.9A4.9 5 0 1 0 8.55 8.5", 9.9),
    "l": ("M0 -5.5V10", 0),
}


def lettering(text, glyphs, x, y, size, spacing, stroke, width, centre=True, dots=()):
    """Text set in the stroke font: `size` pixels per 10 grid units, (x, y) the top of the letters
    (their middle when `centre`). `dots` are extra filled circles (grid x offset, y, r) per letter."""
    k = size / 10
    advance = []
    for ch in text:
        advance.append(6 if ch == " " else glyphs[ch][1])
    total = sum(advance) + spacing * (len(text) - 1)
    left = x - total * k / 2 if centre else x
    parts, marks, pos = [], [], 0.0
    for ch, adv in zip(text, advance):
        if ch != " ":
            parts.append(f'<path transform="translate({fmt(pos)} 0)" d="{glyphs[ch][0]}"/>')
            for gx, gy, gr in dict(dots).get(ch, []):
                marks.append(circle(fmt(pos + gx), gy, gr, stroke))
        pos += adv + spacing
    g = (f'<g transform="translate({fmt(left)} {fmt(y)}) scale({fmt(k)})" fill="none" stroke="{stroke}" '
         f'stroke-width="{fmt(width / k)}" stroke-linecap="round" stroke-linejoin="round">'
         + "".join(parts) + "</g>")
    dots_g = (f'<g transform="translate({fmt(left)} {fmt(y)}) scale({fmt(k)})">' + "".join(marks) + "</g>"
              if marks else "")
    return [g, dots_g] if dots_g else [g]


def slide_logo():
    items = []
    cx, cy = 200, 146
    items += [circle(cx, cy, 110, WHITE, opacity=0.07), circle(cx, cy + 6, 92, SHADOW, opacity=0.28),
              circle(cx, cy, 92, WHITE)]
    glow = ('<radialGradient id="glow"><stop offset="0" stop-color="#E6EEF1"/>'
            '<stop offset="1" stop-color="#FFFFFF"/></radialGradient>')
    items.append(circle(cx, cy, 37, "url(#glow)"))
    items += ornifel_mark(cx, cy, 0.9)
    items += lettering("ornifel", SMALL, 200, 272, 30, 3.6, WHITE, 6.5, dots={"i": [(0, -5.2, 1.5)]})
    items.append(rect(160, 323, 80, 2, ORANGE, rx=1))
    items += lettering("LINUX AT HOME ON WINDOWS", CAPS, 200, 339, 12, 3.4, TEAL_PALE, 2.1)
    return svg("Ornifel: Linux at home on Windows", items, defs=[glow])


PICTURES = [
    ("1-Ornifel_on_WSL.svg", slide_terminal),
    ("2-Ornifel_WSL_for_Web_Dev.svg", slide_web_dev),
    ("3-Ornifel_WSL_for_Data_Science.svg", slide_data_science),
    ("4-Ornifel_WSL_for_Graphical_Apps.svg", slide_graphical_apps),
    ("5-Ornifel_WSL_for_DevOps.svg", slide_devops),
    ("6-Ornifel_WSL_for_Enterprises.svg", slide_enterprises),
    ("7-Ornifel_Logo_TAG.svg", slide_logo),
]


# ---------------------------------------------------------------- the background

def background(scale):
    """RGB rows of the background at `scale` device pixels per logical pixel."""
    w, h = BGRD_SIZE[0] * scale, BGRD_SIZE[1] * scale
    # The design stretched to the slide area, as the program would stretch it: drawn at the
    # area's own pixels, it needs no stretch there.
    stretch_y = BGRD_DESIGN[1] / BGRD_SIZE[1]
    dw, dh = BGRD_DESIGN[0] * scale, BGRD_DESIGN[1] * scale
    # A soft light behind the picture column, and faint orbits round the top right corner.
    gx, gy, gr = 250 * scale, 330 * scale, 430 * scale
    ox, oy = 990 * scale, -40 * scale
    orbits = [(r * scale, 1.1 * scale) for r in (230, 330, 450)]
    # 4x4 ordered dither, so the gradient shows no bands.
    bayer = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]
    diag = dw * dw + dh * dh
    rows = []
    for y in range(h):
        row = bytearray(w * 3)
        py = (y + 0.5) * stretch_y
        for x in range(w):
            px = x + 0.5
            t = (px * dw + py * dh) / diag  # 0 at the top left, 1 at the bottom right
            t = t * t * (3 - 2 * t)
            glow = max(0.0, 1 - ((px - gx) ** 2 + (py - gy) ** 2) / (gr * gr))
            glow = 0.22 * glow * glow
            ring = 0.0
            d = math.hypot(px - ox, py - oy)
            for r, half in orbits:
                off = abs(d - r) - half
                if off < 1:
                    ring += 0.05 * min(1.0, max(0.0, 0.5 - off))
            threshold = (bayer[y & 3][x & 3] + 0.5) / 16
            for c in range(3):
                v = BGRD_LIGHT[c] + (BGRD_DARK[c] - BGRD_LIGHT[c]) * t
                v += (BGRD_GLOW[c] - v) * glow
                v += (255 - v) * ring
                row[x * 3 + c] = min(255, int(v + threshold))
        rows.append(bytes(row))
    return w, h, rows


def png(width, height, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + r for r in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    folder = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2] / "assets"
    folder.mkdir(parents=True, exist_ok=True)
    for name, draw in PICTURES:
        text = draw()
        (folder / name).write_text(text)
        print(f"{folder / name}: {len(text)} bytes")
    for scale in (1, 2):
        w, h, rows = background(scale)
        data = png(w, h, rows)
        target = folder / f"Ornifel_WSL_bgrd_x{scale}.png"
        target.write_bytes(data)
        print(f"{target}: {len(data)} bytes, {w}x{h}")


if __name__ == "__main__":
    main()
