#!/usr/bin/env python3
"""Draws the simulation's material textures (data/BitmapTextures) as 24-bit BMP files.

The pictures are made here from a few sine waves (growth rings bent by a slow wobble, with a
fine grain on top); they are the project's own work, under the project's licence.
Run from the repository root: python3 scripts/make_textures.py
"""
import math
import os
import struct

SIZE = 128  # pixels a side; the simulation repeats the picture over the material

# name: (light colour, dark colour) as red, green, blue
WOODS = {
    "Pine": ((236, 206, 150), (196, 150, 92)),
    "Oak": ((208, 168, 112), (150, 106, 60)),
    "Walnut": ((140, 96, 62), (86, 54, 32)),
}


def shade(light, dark, t):
    return tuple(int(d + (l - d) * t) for l, d in zip(light, dark))


def wood(light, dark, seed):
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            u, v = x / SIZE, y / SIZE
            wobble = 0.06 * math.sin(2 * math.pi * (v * 2 + seed)) + 0.02 * math.sin(2 * math.pi * v * 7)
            rings = 0.5 + 0.5 * math.sin(2 * math.pi * (u + wobble) * 9)
            grain = 0.5 + 0.5 * math.sin(2 * math.pi * (u * 61 + 3 * v + seed))
            row.append(shade(light, dark, 0.75 * rings ** 0.6 + 0.25 * grain))
        rows.append(row)
    return rows


def write_bmp(path, rows):
    height, width = len(rows), len(rows[0])
    stride = (3 * width + 3) & ~3
    pixels = bytearray()
    for row in reversed(rows):  # bottom-up
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        pixels += line + bytes(stride - len(line))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + pixels)


def main():
    folder = os.path.join("data", "BitmapTextures", "01_Woods")
    os.makedirs(folder, exist_ok=True)
    for seed, (name, (light, dark)) in enumerate(sorted(WOODS.items())):
        write_bmp(os.path.join(folder, name + ".bmp"), wood(light, dark, seed * 0.37))


if __name__ == "__main__":
    main()
