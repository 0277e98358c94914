#!/usr/bin/env python3
"""What a user who writes a fast script might write instead of the converter: the same four
files from a mesh file, with Python 3's standard library alone, for the benchmark's fast
script peer. Not part of the program.

    python3 mesh_to_mif.py NAME ITEMS      (reads NAME.txt in the current folder)

Writes NAME.mif, NAME.mid, NAME_2.mif and NAME_2.mid, each created new and ending in 0x1A.
A mesh's corner and edges depend on its latitude digits (1-2, 5, 7 of the mesh code) or on
its longitude digits (3-4, 6, 8) alone, so their texts are formed once per mesh row and per
mesh column and kept. The values are the converter's, exactly: each operation held with a
64-bit significand and rounded to nearest even, then rounded to a double when stored (done
here in integers); a text is the value scaled into [1, 10) by 10 or 100 with a 64-bit
significand, rounded half away at the eighth decimal. Area fields are read as integers
right-aligned in blanks and records must be 7 x ITEMS + 125 bytes, as the files hold them;
anything else stops the script rather than write other bytes than the converter's.
"""
import math
import sys
from itertools import compress

HEAD = "Region  1\r\n  5\r\n"
SOUTH, NORTH = b"S" * 13, b"N" * 13  # a row's latitudes in a whole row's blocks
WRITTEN = bytes(0 if c == ord("F") else 1 for c in range(256))  # "F" is sea: no cell
NOT_A_DIGIT = b"0123456789 "


def rounded(n, d, e, bits=64):
    """n / d x 2^e (n, d > 0) to `bits` significant bits, ties to even, as (m, e)."""
    shift = bits + 2 - n.bit_length() + d.bit_length()
    n, d = (n << shift, d) if shift > 0 else (n, d << -shift)
    q, r = divmod(n, d)
    excess = q.bit_length() - bits
    kept, rest, half = q >> excess, q & ((1 << excess) - 1), 1 << (excess - 1)
    if rest > half or (rest == half and (r or kept & 1)):
        kept += 1
    return kept, e - shift + excess


def exact(x):  # a double as (m, e), m x 2^e
    p, q = x.as_integer_ratio()
    return p, 1 - q.bit_length()


def extended_sum(a, b):  # a + b, both (m, e), held with a 64-bit significand
    e = min(a[1], b[1])
    return rounded((a[0] << (a[1] - e)) + (b[0] << (b[1] - e)), 1, e)


def stored(v):  # (m, e) rounded to a double
    m, e = rounded(v[0], 1, v[1], 53) if v[0] else (0, 0)
    return math.ldexp(m, e)


def tenth(x):
    p, q = x.as_integer_ratio()
    return stored(rounded(p, 10 * q, 0))


def edge(step, index, corner):  # step x index + corner; the product is exact
    m, e = exact(step)
    return stored(extended_sum((m * index, e), exact(corner))) if index else corner


def far(near, side):
    return stored(extended_sum(exact(near), exact(side)))


def text(v):  # the 13-byte field "####.########"
    m, e = exact(v)
    digits = 9
    for power in (100, 10):
        if (m << e if e >= 0 else m) >= (power if e >= 0 else power << -e):
            m, e = rounded(m, power, e)
            digits += 2 if power == 100 else 1
    if not 1 <= v < 10000 or e >= 0:
        sys.exit("mesh_to_mif.py: a coordinate outside 1 to 9999: %r" % v)
    t = (m * 10 ** (digits - 1) + (1 << (-e - 1))) >> -e
    return "%4d.%08d" % divmod(t, 10**8)


LAT2 = stored(rounded(1, 12, 0))
LON2 = 0.125
LAT3, LON3 = tenth(LAT2), tenth(LON2)
LATC, LONC = tenth(LAT3), tenth(LON3)


def latitudes(key):  # digits 1-2, 5, 7: the square's latitudes, then each cell row's
    first = stored(rounded(2 * int(key[0:2]), 3, 0)) if int(key[0:2]) else 0.0
    y = stored(extended_sum(extended_sum(exact(first), exact(int(key[2:3]) * LAT2)),
                            exact(int(key[3:4]) * LAT3)))
    rows = [(text(y), text(far(y, LAT3)))]
    for i in range(10):
        south = edge(LATC, i, y)
        rows.append((text(south), text(far(south, LATC))))
    return [(s.encode(), n.encode(), tuple(t.encode() for t in (s, s, n, n, s))) for s, n in rows]


def ring(west, east):  # a region block, its latitudes left to fill in
    return (HEAD + "{0}%s\r\n{1}%s\r\n{1}%s\r\n{0}%s\r\n{0}%s\r\n".format(west, east)).encode()


def longitudes(key):  # digits 3-4, 6, 8: the square's block, each cell's, a whole row's
    x = stored(extended_sum(extended_sum(exact(float(int(key[0:2]) + 100)),
                                         exact(int(key[2:3]) * LON2)), exact(int(key[3:4]) * LON3)))
    cells = []
    for i in range(10):
        west = edge(LONC, i, x)
        cells.append(ring(text(west), text(far(west, LONC))))
    row = b"".join(cells) % ((SOUTH, SOUTH, NORTH, NORTH, SOUTH) * 10)
    return ring(text(x), text(far(x, LON3))), cells, row


def main():
    base, items = sys.argv[1], int(sys.argv[2])
    with open(base + ".txt", "rb") as f:
        lines = f.read().split(b"\r\n")
    if lines[-1] in (b"\x1a", b""):
        lines.pop()
    width, cells_at = 7 * items + 125, 7 * items + 25
    preamble = ('Version 300\r\nCharset "WindowsJapanese"\r\nDelimiter ","\r\n'
                "CoordSys Earth Projection 1, 0\r\n")
    names = [base + suffix for suffix in (".mif", ".mid", "_2.mif", "_2.mid")]
    area_mif, area_mid, cell_mif, cell_mid = files = [
        open(name, "xb", buffering=1 << 20) for name in names]
    area_mif.write((preamble + "Columns %d \r\n" % items + "".join(
        "  %c Integer\r\n" % (64 + i) for i in range(1, items + 1)) + "Data\r\n\r\n").encode())
    cell_mif.write((preamble + "Columns 1\r\n  code char(2)\r\nData\r\n\r\n").encode())
    rows_of, columns_of = {}, {}
    for count, line in enumerate(lines[1:], 1):
        if len(line) != width:
            sys.exit("mesh_to_mif.py: record %d is not %d bytes" % (count, width))
        code = line[5:13]
        lat_key, lon_key = code[0:2] + code[4:5] + code[6:7], code[2:4] + code[5:6] + code[7:8]
        rows = rows_of.get(lat_key) or rows_of.setdefault(lat_key, latitudes(lat_key))
        columns = columns_of.get(lon_key) or columns_of.setdefault(lon_key, longitudes(lon_key))
        area_mif.write(columns[0] % rows[0][2])
        fields = line[18:cells_at - 7]
        if fields.translate(None, NOT_A_DIGIT):
            sys.exit("mesh_to_mif.py: record %d has an area field of other than digits" % count)
        values = map(int, [fields[i:i + 7] for i in range(0, 7 * items, 7)])
        area_mid.write(b" %s \r\n" % " , ".join(map(str, values)).encode())
        cells = line[cells_at:]
        written = cells.replace(b"F", b"")
        rows_text = bytearray(b'"?"\r\n' * len(written))  # each written cell's code in quotes
        rows_text[1::5] = written
        cell_mid.write(rows_text)
        for r in range(10):
            codes = cells[10 * r:10 * r + 10]
            south, north, vertices = rows[r + 1]
            if b"F" not in codes:
                cell_mif.write(columns[2].replace(SOUTH, south).replace(NORTH, north))
            elif codes != b"FFFFFFFFFF":
                cell_mif.writelines(compress([block % vertices for block in columns[1]],
                                             codes.translate(WRITTEN)))
    for f in files:
        f.write(b"\x1a")
        f.close()


main()
