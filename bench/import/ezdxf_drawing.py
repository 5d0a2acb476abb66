#!/usr/bin/env python3
"""Writes the DXF import benchmark's drawing with ezdxf, an independent DXF writer: the same
layers, block and entities as the benchmark's own writer makes.
Usage: ezdxf_drawing.py <entities> <output file>"""
import math
import sys

import ezdxf

entities = int(sys.argv[1])
doc = ezdxf.new("R2000")
doc.header["$INSUNITS"] = 4
for l in range(8):
    doc.layers.add("L%d" % l, color=l + 1)
bolt = doc.blocks.new("BOLT")
bolt.add_circle((0, 0), 2.5)
bolt.add_lwpolyline(
    [(5.0 * math.cos(k * 1.0471975512), 5.0 * math.sin(k * 1.0471975512)) for k in range(6)], close=True
)
msp = doc.modelspace()
for i in range(entities):
    x, y = float(i % 1000) * 12.0, float(i // 1000) * 12.0
    attribs = {"layer": "L%d" % (i % 8)}
    kind = i % 5
    if kind == 0:
        msp.add_line((x, y), (x + 10, y + 3), dxfattribs=attribs)
    elif kind == 1:
        msp.add_arc((x + 5, y + 5), 4, 15, 250, dxfattribs=attribs)
    elif kind == 2:
        msp.add_circle((x + 5, y + 5), 3, dxfattribs=attribs)
    elif kind == 3:
        msp.add_lwpolyline(
            [(x, y, 0.4), (x + 10, y, 0), (x + 10, y + 10, -0.2), (x, y + 10, 0)],
            format="xyb",
            close=True,
            dxfattribs=attribs,
        )
    else:
        attribs["rotation"] = 30
        msp.add_blockref("BOLT", (x + 5, y + 5), dxfattribs=attribs)
doc.saveas(sys.argv[2])
