#!/usr/bin/env python3
"""Makes L03_62M_47.txt, the bundled synthetic land-use subdivided-mesh file.

Synthetic, not survey data: 100 third-level meshes of second-level mesh 392725 (first-level
mesh 3927, southern Okinawa main island), item count 15, in the national land information's
unified text layout, with CR LF line ends and a final 0x1A byte, the way such files come.

Header line (byte positions from 1):
    1-3      layer code "H"               4-13     producing agency (CP932)
    14-23    data code "L03-62M"          24-25    data kind, 4 for mesh data
    26-29    year                         30-33    line width of a record: 230
    34-41    number of lines, the header line included: 101

Record layout for 15 items:
    1-3      record code "M"              4-5      mesh size, 3 for third-level meshes
    6-13     mesh code                    14-18    administrative (municipality) code
    19-123   15 area fields of 7 bytes (square metres)
    124-130  the total of the area fields 131-230  100 cell codes, row 0 (south) first

The conversion reads only the mesh code, the area fields and the cell codes; the command
line also checks the header's line width and line count.

Cell codes are land-use classes; "F" is sea. The west of the block is sea, so about a
fifth of the cells are "F" and add nothing to the cell layer.

    python3 samples/make_sample.py            (writes samples/L03_62M_47.txt)
"""
import os
import random

ITEM_COUNT = 15
# land-use class of each cell code -> area item (1-based)
ITEM_OF_CODE = {"1": 1, "2": 2, "5": 3, "6": 4, "7": 5, "9": 6, "A": 7, "B": 8,
                "E": 9, "F": 10, "G": 11}
CELL_AREA = 11560  # square metres of a 3 x 4.5 second cell near 26 degrees north
LAND_CODES = "1" * 2 + "2" * 6 + "5" * 5 + "6" * 1 + "7" * 14 + "9" * 3 + "A" * 3 + "B" * 1


def cell_codes(rng, mesh_row, mesh_col):
    codes = []
    for row in range(10):
        coast = 34 - (mesh_row * 10 + row) // 6  # the shore runs a little east going north
        for col in range(10):
            x = mesh_col * 10 + col
            if x < coast - 1:
                codes.append("F")
            elif x < coast + 1:
                codes.append("E" if rng.random() < 0.6 else "F")
            elif rng.random() < 0.01:
                codes.append("G")
            else:
                codes.append(rng.choice(LAND_CODES))
    return codes


def record(rng, mesh_row, mesh_col):
    codes = cell_codes(rng, mesh_row, mesh_col)
    areas = [0] * ITEM_COUNT
    for code in codes:
        areas[ITEM_OF_CODE[code] - 1] += CELL_AREA
    mesh_code = "392725%d%d" % (mesh_row, mesh_col)
    text = "M  " + " 3" + mesh_code + "47201"
    text += "".join("%7d" % a for a in areas)
    text += "%7d" % sum(areas)
    text += "".join(codes)
    assert len(text) == 7 * ITEM_COUNT + 125
    return text.encode("ascii")


def header(records):
    agency = "合成データ".encode("cp932")  # "synthetic data", 10 bytes
    assert len(agency) == 10
    fields = b"H  " + agency + b"%-10s" % b"L03-62M" + b" 4" + b"1987"
    fields += b"%4d" % (7 * ITEM_COUNT + 125) + b"%8d" % (records + 1)
    assert len(fields) == 41
    return fields


def main():
    rng = random.Random(4701)
    records = [record(rng, r, c) for r in range(10) for c in range(10)]
    lines = [header(len(records))] + records
    data = b"\r\n".join(lines) + b"\r\n\x1a"
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "L03_62M_47.txt")
    with open(path, "wb") as out:
        out.write(data)


if __name__ == "__main__":
    main()
