#!/usr/bin/env python3
"""Makes L03_62M_47.txt, the bundled synthetic land-use subdivided-mesh file.

Synthetic, not survey data: 100 third-level meshes of second-level mesh 392725 (first-level
mesh 3927, southern Okinawa main island), item count 15, CP932 header line, CR LF line
ends and a final 0x1A byte, the way such files come.

Record layout for 15 items (byte positions from 1):
    1-5      municipality code            6-13     mesh code
    14-18    blank                        19-123   15 area fields of 7 bytes (square metres)
    124-130  spare field                  131-230  100 cell codes, row 0 (south) first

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
    text = "47201" + mesh_code + " " * 5
    text += "".join("%7d" % a for a in areas)
    text += "%7d" % 0  # spare field
    text += "".join(codes)
    return text.encode("ascii")


def main():
    rng = random.Random(4701)
    header = "L03-b 土地利用細分メッシュ 沖縄県 (合成サンプル) 項目数15".encode("cp932")
    lines = [header] + [record(rng, r, c) for r in range(10) for c in range(10)]
    data = b"\r\n".join(lines) + b"\r\n\x1a"
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "L03_62M_47.txt")
    with open(path, "wb") as out:
        out.write(data)


if __name__ == "__main__":
    main()
