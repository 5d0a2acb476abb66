#!/usr/bin/env python3
"""Writes the DXF fixtures of the import tests with ezdxf, an independent DXF writer.
Usage: make_dxf_fixtures.py <output folder>"""
import math
import sys
from pathlib import Path

import ezdxf

out = Path(sys.argv[1])
out.mkdir(parents=True, exist_ok=True)


def new(version="R2000", units=4):
    doc = ezdxf.new(version)
    doc.header["$INSUNITS"] = units
    return doc, doc.modelspace()


def lw(name, points, closed, extrusion=None):
    doc, msp = new()
    doc.layers.add("CUT")
    dxfattribs = {"layer": "CUT"}
    if extrusion:
        dxfattribs["extrusion"] = extrusion
    msp.add_lwpolyline(points, format="xyb", close=closed, dxfattribs=dxfattribs)
    doc.saveas(out / name)


lw("lw_closed_repeat.dxf", [(0, 0, 0), (10, 0, 0), (10, 5, 0), (0, 5, 0), (0, 0, 0)], True)
lw("lw_closed_open_end.dxf", [(0, 0, 0), (10, 0, 0), (10, 5, 0), (0, 5, 0)], True)
# A slot: a half circle below the first edge, then straight back.
lw("lw_bulges.dxf", [(0, 0, 1), (10, 0, 0)], True)
# Extrusion (0, 0, -1): OCS x runs along WCS -x.
lw("lw_extrusion_down.dxf", [(1, 0, 1), (3, 0, 0), (3, 2, 0), (1, 2, 0)], True, extrusion=(0, 0, -1))

doc, msp = new()
msp.add_circle((10, 20, 5), 3, dxfattribs={"layer": "HOLES"})
doc.saveas(out / "circle_height.dxf")

doc, msp = new()
for a, b in [((0, 0), (4, 0)), ((4, 0), (4, 3)), ((4, 3), (0, 3)), ((0, 3), (0, 0))]:
    msp.add_line(a, b, dxfattribs={"layer": "A"})
doc.saveas(out / "lines_rectangle.dxf")

doc, msp = new()
msp.add_line((0, 0), (4, 0), dxfattribs={"layer": "A"})
msp.add_line((4, 0), (4, 3), dxfattribs={"layer": "A"})
msp.add_line((4, 3), (0, 3), dxfattribs={"layer": "B"})
msp.add_line((0, 3), (0, 0), dxfattribs={"layer": "B"})
doc.saveas(out / "lines_two_layers.dxf")

# Nested blocks: LEAF (a line and a half circle on layer 0) inserted in MID at (1, 0), scale 2,
# rotated 90 degrees; MID inserted on layer PARTS at (100, 0) with x scale -1 (a mirror).
doc, msp = new()
doc.layers.add("PARTS")
leaf = doc.blocks.new("LEAF")
leaf.add_line((0, 0), (1, 0), dxfattribs={"layer": "0"})
leaf.add_lwpolyline([(0, 0, 1), (1, 0, 0)], format="xyb", dxfattribs={"layer": "0"})
mid = doc.blocks.new("MID")
mid.add_blockref("LEAF", (1, 0), dxfattribs={"xscale": 2, "yscale": 2, "rotation": 90, "layer": "0"})
msp.add_blockref("MID", (100, 0), dxfattribs={"xscale": -1, "layer": "PARTS"})
doc.saveas(out / "nested_blocks.dxf")

# An array insert: 3 columns x 2 rows of a unit square, spacing 10 and 20.
doc, msp = new()
sq = doc.blocks.new("SQ")
sq.add_lwpolyline([(0, 0), (1, 0), (1, 1), (0, 1)], close=True)
msp.add_blockref("SQ", (0, 0), dxfattribs={"column_count": 3, "row_count": 2, "column_spacing": 10,
                                             "row_spacing": 20, "layer": "ARRAY"})
doc.saveas(out / "array_insert.dxf")

# The same drawing in every release from R12 to R2018.
for version in ["R12", "R2000", "R2004", "R2007", "R2010", "R2013", "R2018"]:
    doc, msp = new(version)
    msp.add_line((0, 0), (20, 0), dxfattribs={"layer": "EDGE"})
    msp.add_circle((5, 5), 2, dxfattribs={"layer": "HOLES"})
    msp.add_arc((15, 5), 3, 0, 180, dxfattribs={"layer": "EDGE"})
    msp.add_polyline2d([(0, 10, 0, 0, 0.5), (10, 10, 0, 0, 0), (10, 15, 0, 0, 0)], format="xyseb",
                       dxfattribs={"layer": "EDGE"})
    doc.saveas(out / f"release_{version}.dxf")

doc, msp = new(units=1)
msp.add_lwpolyline([(0, 0), (2, 0), (2, 1), (0, 1)], close=True)
doc.saveas(out / "inch_rectangle.dxf")

doc, msp = new()
msp.add_ellipse((0, 0), major_axis=(10, 0), ratio=0.5, dxfattribs={"layer": "CURVES"})
doc.saveas(out / "ellipse.dxf")

doc, msp = new()
msp.add_spline([(0, 0), (10, 10), (20, 0), (30, 10)], dxfattribs={"layer": "CURVES"})
doc.saveas(out / "spline_fit_points.dxf")

# A quarter circle of radius 10 about the origin as a rational quadratic.
doc, msp = new()
msp.add_rational_spline([(10, 0), (10, 10), (0, 10)], weights=[1, math.sqrt(0.5), 1], degree=2,
                        knots=[0, 0, 0, 1, 1, 1], dxfattribs={"layer": "CURVES"})
doc.saveas(out / "spline_rational.dxf")

# A triangular polyface face.
doc, msp = new()
mesh = msp.add_polyface(dxfattribs={"layer": "MESH"})
mesh.append_face([(0, 0, 0), (4, 0, 0), (0, 3, 0)])
doc.saveas(out / "polyface_triangle.dxf")

# Layers: "Walls" in the table, entities on "WALLS" (another case) and on "Ghost" (no record).
doc, msp = new()
doc.layers.add("Walls")
doc.layers.add("Frozen").freeze()
doc.layers.add("Off").off()
msp.add_line((0, 0), (1, 0), dxfattribs={"layer": "WALLS"})
msp.add_line((0, 5), (1, 5), dxfattribs={"layer": "Ghost"})
msp.add_line((0, 9), (1, 9), dxfattribs={"layer": "Frozen"})
msp.add_line((0, 9), (1, 9), dxfattribs={"layer": "Off"})
doc.layouts.get("Layout1").add_line((0, 100), (1, 100), dxfattribs={"layer": "Walls"})
doc.saveas(out / "layers.dxf")

# A pre-2007 file in a Cyrillic code page.
doc, msp = new("R2000")
doc.encoding = "cp1251"
doc.layers.add("Стены")
msp.add_line((0, 0), (1, 0), dxfattribs={"layer": "Стены"})
doc.saveas(out / "codepage_1251.dxf")

# A linear dimension, drawn through its anonymous block.
doc, msp = new()
doc.layers.add("DIMS")
dim = msp.add_linear_dim(base=(0, 5), p1=(0, 0), p2=(10, 0), dxfattribs={"layer": "DIMS"})
dim.render()
msp.add_text("Label", dxfattribs={"layer": "DIMS"})
doc.saveas(out / "dimension.dxf")

# Extrusion (0, 0, -1) on an arc and an insert: both mirror in x.
doc, msp = new()
msp.add_arc((5, 0), 1, 0, 90, dxfattribs={"layer": "ARC", "extrusion": (0, 0, -1)})
sq = doc.blocks.new("UNIT")
sq.add_lwpolyline([(0, 0), (1, 0), (1, 1), (0, 1)], close=True)
msp.add_blockref("UNIT", (10, 0), dxfattribs={"layer": "INS", "extrusion": (0, 0, -1)})
doc.saveas(out / "extrusion_down_arc_insert.dxf")
