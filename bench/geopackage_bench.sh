#!/usr/bin/env bash
# Both layers of one generated first-level mesh (6400 records) into a GeoPackage: the
# command line's --format GPKG against what the README's way took before it, the MIF
# conversion and then `ogr2ogr -a_srs EPSG:4301` of each layer into a GeoPackage of its
# own. Rounds interleaved, every run pinned to one CPU, fresh outputs each run; medians
# and ranges of wall seconds, peak RSS, and the load average before and after.
#
#   bench/geopackage_bench.sh [--rounds N] [--cpu LIST] [--work FOLDER] ZUBRIK01 MESH_FILE_GENERATOR
#
# --cpu: the CPUs every run is pinned to (taskset's list, default the last CPU); GDAL's
# GeoPackage driver builds the spatial index in a thread of its own where it may.
#
# Prints one line per run and a summary table. Checks first that both ways write the same
# number of features into each layer.
set -euo pipefail

rounds=5
cpu=$(($(nproc) - 1))
work=""
while [ $# -gt 2 ]; do
  case $1 in
    --rounds) rounds=$2; shift 2 ;;
    --cpu) cpu=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    *) echo "unknown option $1"; exit 2 ;;
  esac
done
[ $# -eq 2 ] || { sed -n '2,12p' "$0"; exit 2; }
zubrik01=$(realpath "$1")
generator=$(realpath "$2")
command -v ogr2ogr >/dev/null || { echo "ogr2ogr (gdal-bin) is needed"; exit 1; }

scratch=$(mktemp -d "${work:-${TMPDIR:-/tmp}}/geopackage-bench.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
"$generator" 1 mesh.txt
export CPL_LOG=/dev/null

# Seconds and peak RSS (KiB) of one command, pinned: "SECONDS KIB".
measured() {
  /usr/bin/time -f '%e %M' -o measured.txt taskset -c "$cpu" "$@" >/dev/null 2>&1
  cat measured.txt
}

clean() { rm -f mesh.gpkg mesh.mif mesh.mid mesh_2.mif mesh_2.mid out.gpkg out_2.gpkg; sync; }

through_gdal() { measured "$zubrik01" --quiet --datum tokyo --format GPKG mesh.txt; }
mif_then_ogr2ogr() {
  local mif area cell
  mif=$(measured "$zubrik01" --quiet mesh.txt)
  area=$(measured ogr2ogr -a_srs EPSG:4301 out.gpkg mesh.mif)
  cell=$(measured ogr2ogr -a_srs EPSG:4301 out_2.gpkg mesh_2.mif)
  # The three in turn: their seconds add up, the peak is the largest.
  echo "$mif $area $cell" | awk '{ printf "%.2f %d %.2f %.2f %.2f\n", $1 + $3 + $5,
    ($2 > $4 ? ($2 > $6 ? $2 : $6) : ($4 > $6 ? $4 : $6)), $1, $3, $5 }'
}

count() { ogrinfo -ro -so "$1" "$2" | awk '/^Feature Count:/ { print $3 }'; }

clean
through_gdal >/dev/null
mif_then_ogr2ogr >/dev/null
for pair in "area mesh" "cell mesh_2"; do
  set -- $pair
  ours=$(count mesh.gpkg "$1")
  theirs=$(count "out${2#mesh}.gpkg" "$2")
  [ "$ours" = "$theirs" ] || { echo "the $1 layer: $ours features, ogr2ogr's $theirs"; exit 1; }
  echo "the $1 layer: $ours features either way"
done

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
: >gdal.txt
: >ogr.txt
for round in $(seq 1 "$rounds"); do
  clean
  line=$(through_gdal)
  echo "$line" >>gdal.txt
  echo "round $round  --format GPKG: $line"
  clean
  line=$(mif_then_ogr2ogr)
  echo "$line" >>ogr.txt
  echo "round $round  MIF + ogr2ogr: $line (MIF, ogr2ogr area, ogr2ogr cell)"
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

# Median, least and most of column 1 of a file (seconds) and the median of column 2.
summary() {
  sort -n -k1,1 "$1" | awk '{ s[NR] = $1; m[NR] = $2 } END {
    printf "%.2f s (%.2f to %.2f), peak RSS %.1f MiB", s[int((NR + 1) / 2)], s[1], s[NR],
      m[int((NR + 1) / 2)] / 1024 }'
}
echo
echo "| run | median wall s (range) |"
echo "|---|---|"
echo "| zubrik01 --datum tokyo --format GPKG | $(summary gdal.txt) |"
echo "| zubrik01, then ogr2ogr of each layer | $(summary ogr.txt) |"
paste gdal.txt ogr.txt | awk '{ printf "%.4f\n", $3 / $1 }' | sort -n | awk '{ r[NR] = $1 } END {
  printf "ratio (MIF + ogr2ogr) / --format GPKG, per round: median %.1f (%.1f to %.1f)\n",
    r[int((NR + 1) / 2)], r[1], r[NR] }'
