#!/usr/bin/env python3
"""Checks a GeoPackage layer's spatial index against its features, for the end-to-end
tests: SQLite's rtreecheck() finds the R*Tree sound, it holds one entry per feature, each
entry's box holds its feature's envelope (the floats rounded outward, within 1e-5), and
its insert trigger is in place. Prints "ok N" (N features), else what is wrong.

    check_spatial_index.py DATASET LAYER
"""
import sqlite3
import sys

from osgeo import ogr

dataset_name, layer_name = sys.argv[1], sys.argv[2]
dataset = ogr.Open(dataset_name)
layer = dataset.GetLayerByName(layer_name)
envelopes = {}
for feature in layer:
    envelopes[feature.GetFID()] = feature.GetGeometryRef().GetEnvelope()
column = layer.GetGeometryColumn()
dataset = None

database = sqlite3.connect(dataset_name)
table = "rtree_%s_%s" % (layer_name, column)
problems = []
check = database.execute("SELECT rtreecheck(?)", (table,)).fetchone()[0]
if check != "ok":
    problems.append("rtreecheck: " + check)
entries = {row[0]: row[1:] for row in
           database.execute('SELECT id, minx, maxx, miny, maxy FROM "%s"' % table)}
if set(entries) != set(envelopes):
    problems.append("%d entries for %d features" % (len(entries), len(envelopes)))
for fid, (min_x, max_x, min_y, max_y) in envelopes.items():
    entry = entries.get(fid)
    if entry is None:
        continue
    held = entry[0] <= min_x and entry[1] >= max_x and entry[2] <= min_y and entry[3] >= max_y
    close = all(abs(a - b) < 1e-5 for a, b in zip(entry, (min_x, max_x, min_y, max_y)))
    if not (held and close):
        problems.append("feature %d: box %s for envelope %s" % (fid, entry, (min_x, max_x, min_y, max_y)))
        break
trigger = database.execute("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND name = ?",
                           (table + "_insert",)).fetchone()[0]
if trigger != 1:
    problems.append("no insert trigger " + table + "_insert")
print("\n".join(problems) if problems else "ok %d" % len(envelopes))
