#!/usr/bin/env python3
"""Prints one layer of a dataset as GDAL's Python bindings read it, for the end-to-end
tests: a few header lines, then one line per feature with its field values and its
polygon's rings, every coordinate with all 17 digits.

    dump_layer.py DATASET LAYER

    layer NAME
    geometry Polygon
    srs EPSG:4301
    field mesh String 8
    ...
    count N
    feature <TAB> value <TAB> value ... <TAB> x y,x y,...[;x y,...]
"""
import sys

from osgeo import gdal, ogr

gdal.UseExceptions()
gdal.SetConfigOption("CPL_LOG", "/dev/null")
gdal.PushErrorHandler("CPLQuietErrorHandler")
dataset = gdal.OpenEx(sys.argv[1], gdal.OF_VECTOR | gdal.OF_READONLY)
layer = dataset.GetLayerByName(sys.argv[2])
definition = layer.GetLayerDefn()
out = sys.stdout
out.write("layer %s\n" % layer.GetName())
out.write("geometry %s\n" % ogr.GeometryTypeToName(layer.GetGeomType()))
reference = layer.GetSpatialRef()
if reference is None:
    out.write("srs none\n")
else:
    out.write("srs %s:%s\n" % (reference.GetAuthorityName(None), reference.GetAuthorityCode(None)))
    out.write("datum %s\n" % reference.GetAttrValue("DATUM"))
for index in range(definition.GetFieldCount()):
    field = definition.GetFieldDefn(index)
    out.write("field %s %s %d\n" % (field.GetName(), field.GetFieldTypeName(field.GetType()),
                                    field.GetWidth()))
out.write("count %d\n" % layer.GetFeatureCount())
for feature in layer:
    values = [str(feature.GetField(index)) for index in range(definition.GetFieldCount())]
    geometry = feature.GetGeometryRef()
    rings = []
    polygons = [geometry] if geometry.GetGeometryType() == ogr.wkbPolygon else \
        [geometry.GetGeometryRef(i) for i in range(geometry.GetGeometryCount())]
    for polygon in polygons:
        for r in range(polygon.GetGeometryCount()):
            ring = polygon.GetGeometryRef(r)
            rings.append(",".join("%.17g %.17g" % (ring.GetX(i), ring.GetY(i))
                                  for i in range(ring.GetPointCount())))
    out.write("feature\t" + "\t".join(values) + "\t" + ";".join(rings) + "\n")
