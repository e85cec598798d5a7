#!/usr/bin/env python3
"""Draws the splash animation: a ring with a breathing core and three dots orbiting it,
on the splash background. Writes two looping GIF89a files (standard library only, own LZW
encoder): the picture for ordinary screens and one for screens of scale 2 or more.

Usage: make_splash_animation.py [FOLDER]   (default: the assets folder)
  writes FOLDER/splash_animation.gif and FOLDER/splash_animation@2x.gif
"""

import math
import multiprocessing
import os
import struct
import sys
from pathlib import Path

# (file name, width, height). The first is shown scaled to cover the window. The second has the
# window's own size in device pixels at scale 2 (960x680 logical), so it is drawn pixel for pixel.
PICTURES = [("splash_animation.gif", 640, 452), ("splash_animation@2x.gif", 1920, 1360)]
FRAMES = 55
DELAY_CS = 7  # per frame, in hundredths of a second: a 3.85 s loop at about the spinner's rate

BACKGROUND = (0xFC, 0xFC, 0xFC)
MARK = (0x2A, 0x5F, 0x73)  # ring, core and glow
DOT = (0xE0, 0x8A, 0x5C)  # the orbiting dots

# Palette: 0 the background, 1..127 background to MARK, 128..254 background to DOT, 255 "unchanged".
LEVELS = 127
TRANSPARENT = 255

GLOW_STRENGTH = 0.16
TRACK_STRENGTH = 0.16
# Each dot is followed by fainter, smaller ones: (angle behind it, radius factor, strength).
TRAIL = [(0.0, 1.0, 1.0), (0.1, 0.72, 0.5), (0.19, 0.5, 0.25)]


def configure(width, height):
    """Sets the geometry for a picture of this size; the sizes below are for a width of 480."""
    global WIDTH, HEIGHT, CX, CY, RING_RADIUS, RING_WIDTH, CORE_RADIUS, CORE_SWING, GLOW_RADIUS
    global ORBIT_RADIUS, DOT_RADIUS, TRACK_WIDTH, X0, X1, Y0, Y1
    WIDTH, HEIGHT = width, height
    s = WIDTH / 480
    CX, CY = WIDTH / 2, HEIGHT / 2
    RING_RADIUS, RING_WIDTH = 46.0 * s, 6.5 * s
    CORE_RADIUS, CORE_SWING = 17.0 * s, 3.0 * s
    GLOW_RADIUS = RING_RADIUS - RING_WIDTH / 2
    ORBIT_RADIUS, DOT_RADIUS = 80.0 * s, 5.5 * s
    TRACK_WIDTH = 1.2 * s
    # Only this square around the centre ever changes.
    reach = int(ORBIT_RADIUS + DOT_RADIUS + 3)
    X0, X1 = int(CX - reach), int(CX + reach)
    Y0, Y1 = int(CY - reach), int(CY + reach)


def palette():
    colours = [BACKGROUND]
    for target in (MARK, DOT):
        for k in range(1, LEVELS + 1):
            t = k / LEVELS
            colours.append(tuple(round(b + (c - b) * t) for b, c in zip(BACKGROUND, target)))
    colours.append(BACKGROUND)  # the transparent slot
    return colours


def coverage(distance_outside):
    """Anti-aliased coverage of a pixel whose centre lies this far outside a shape's edge."""
    return min(1.0, max(0.0, 0.5 - distance_outside))


def smooth(x):
    return 0.5 - 0.5 * math.cos(2 * math.pi * x)


def frame(index):
    phase = index / FRAMES
    breath = smooth(phase)  # 0 -> 1 -> 0 over the loop
    core_radius = CORE_RADIUS + CORE_SWING * (breath - 0.5) * 2
    # A third of a turn per loop: the three dots then stand where the next one started.
    turn = phase * (2 * math.pi / 3) - math.pi / 2
    dots = []
    for k in range(3):
        for behind, size, strength in TRAIL:
            angle = turn + k * 2 * math.pi / 3 - behind
            dots.append((CX + ORBIT_RADIUS * math.cos(angle), CY + ORBIT_RADIUS * math.sin(angle),
                         DOT_RADIUS * size, strength))

    pixels = bytearray(WIDTH * HEIGHT)  # all background
    for y in range(Y0, Y1):
        py = y + 0.5
        row = y * WIDTH
        for x in range(X0, X1):
            px = x + 0.5
            d = math.hypot(px - CX, py - CY)
            mark = 0.0
            if d < RING_RADIUS + RING_WIDTH:
                ring = coverage(abs(d - RING_RADIUS) - RING_WIDTH / 2)
                core = coverage(d - core_radius)
                glow = 0.0
                if d < GLOW_RADIUS:
                    glow = GLOW_STRENGTH * (1 - (d / GLOW_RADIUS) ** 2)
                mark = max(ring, core + (1 - core) * glow)
            dot = 0.0
            if abs(d - ORBIT_RADIUS) < DOT_RADIUS + 1:
                mark = max(mark, TRACK_STRENGTH * coverage(abs(d - ORBIT_RADIUS) - TRACK_WIDTH / 2))
                for dx, dy, radius, strength in dots:
                    dot = max(dot, strength * coverage(math.hypot(px - dx, py - dy) - radius))
            if mark >= dot:
                level = round(mark * LEVELS)
                pixels[row + x] = level
            else:
                level = round(dot * LEVELS)
                pixels[row + x] = LEVELS + level if level else 0
    return pixels


def lzw(indices, min_code_size=8):
    """GIF's variable-width LZW, packed least significant bit first."""
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    out = bytearray()
    bits = nbits = 0

    def emit(code, width):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += width
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8

    def reset():
        return {(-1, i): i for i in range(clear)}, end + 1, min_code_size + 1

    table, next_code, width = reset()
    emit(clear, width)
    prefix = -1
    for value in indices:
        key = (prefix, value)
        if key in table:
            prefix = table[key]
            continue
        emit(prefix, width)
        if next_code < 4096:
            table[key] = next_code
            if next_code == (1 << width) and width < 12:
                width += 1
            next_code += 1
        else:
            emit(clear, width)
            table, next_code, width = reset()
        prefix = value
    if prefix != -1:
        emit(prefix, width)
    emit(end, width)
    if nbits:
        out.append(bits & 0xFF)
    return out


def sub_blocks(data):
    out = bytearray()
    for i in range(0, len(data), 255):
        chunk = data[i:i + 255]
        out.append(len(chunk))
        out += chunk
    out.append(0)
    return bytes(out)


def image_block(pixels, left, top, width, height, transparent):
    flags = 0x05 if transparent else 0x04  # keep the frame in place for the next; transparency
    gce = b"\x21\xF9\x04" + struct.pack("<BHB", flags, DELAY_CS, TRANSPARENT if transparent else 0) + b"\x00"
    descriptor = b"\x2C" + struct.pack("<HHHHB", left, top, width, height, 0)
    return gce + descriptor + bytes([8]) + sub_blocks(lzw(pixels))


def changed_box(previous, current):
    """The smallest box holding every pixel that differs, or None."""
    xs, ys = [], []
    for y in range(Y0, Y1):
        row = y * WIDTH
        a, b = previous[row + X0:row + X1], current[row + X0:row + X1]
        if a != b:
            ys.append(y)
            diff = [i for i in range(len(a)) if a[i] != b[i]]
            xs += (diff[0] + X0, diff[-1] + X0)
    if not ys:
        return None
    return min(xs), min(ys), max(xs) + 1, max(ys) + 1


def change_block(previous, current):
    """The next frame as the pixels that changed, the others transparent."""
    box = changed_box(previous, current)
    if box is None:
        box = (int(CX), int(CY), int(CX) + 1, int(CY) + 1)
    left, top, right, bottom = box
    part = bytearray()
    for y in range(top, bottom):
        for x in range(left, right):
            i = y * WIDTH + x
            part.append(current[i] if current[i] != previous[i] else TRANSPARENT)
    return image_block(part, left, top, right - left, bottom - top, transparent=True)


def encode(frames, blocks):
    """`blocks` holds change_block of each frame after the first."""
    colours = palette()
    out = bytearray(b"GIF89a")
    out += struct.pack("<HHBBB", WIDTH, HEIGHT, 0xF7, 0, 0)  # global table of 256 colours
    for colour in colours:
        out += bytes(colour)
    out += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"  # loop for ever
    out += image_block(frames[0], 0, 0, WIDTH, HEIGHT, transparent=False)
    for block in blocks:
        out += block
    out += b"\x3B"
    return bytes(out)


# Pool workers: each sets the geometry of the picture it works on.
def frame_of(args):
    width, height, index = args
    configure(width, height)
    return frame(index)


def change_block_of(args):
    width, height, previous, current = args
    configure(width, height)
    return change_block(previous, current)


def main():
    folder = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2] / "assets"
    folder.mkdir(parents=True, exist_ok=True)
    # Frames and their encodings are independent; the large picture takes minutes on one core.
    with multiprocessing.Pool(min(4, os.cpu_count() or 1)) as pool:
        for name, width, height in PICTURES:
            frames = pool.map(frame_of, [(width, height, i) for i in range(FRAMES)])
            blocks = pool.map(change_block_of, [(width, height, a, b) for a, b in zip(frames, frames[1:])])
            configure(width, height)
            data = encode(frames, blocks)
            target = folder / name
            target.write_bytes(data)
            print(f"{target}: {len(data)} bytes, {FRAMES} frames of {WIDTH}x{HEIGHT}")


if __name__ == "__main__":
    main()
