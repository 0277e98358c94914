#!/bin/sh
# The benchmark's fast script peer (bench/mesh_to_mif.py) writes the converter's bytes: on
# the bundled sample against the console's four outputs, and on a generated first-level
# mesh of 16 items against the command line's, byte for byte. Skips (77) without python3.
#
#   fast_script_peer_test.sh ZUBRIK01 PEER_SCRIPT SAMPLE MESH_FILE_GENERATOR SCRATCH
set -eu
program=$1 peer=$2 sample=$3 generator=$4 scratch=$5
if ! command -v python3 >/dev/null 2>&1; then
  echo "skipped: no python3 on PATH (the bench's fast script peer needs it)"
  exit 77
fi
rm -rf "$scratch"
mkdir -p "$scratch/console" "$scratch/peer" "$scratch/settings" "$scratch/cli16" "$scratch/peer16"

same_outputs() {  # FOLDER_A FOLDER_B BASE
  for suffix in .mif .mid _2.mif _2.mid; do
    if ! cmp "$1/$3$suffix" "$2/$3$suffix"; then
      echo "the peer's $3$suffix differs from the converter's"
      exit 1
    fi
  done
}

cp "$sample" "$scratch/console/L03_62M_47.txt"
cp "$sample" "$scratch/peer/L03_62M_47.txt"
(cd "$scratch/console" &&
  printf 'L03_62M_47\n15\n\n' | XDG_CONFIG_HOME="$scratch/settings" "$program" >transcript.txt)
(cd "$scratch/peer" && python3 "$peer" L03_62M_47 15)
same_outputs "$scratch/console" "$scratch/peer" L03_62M_47

"$generator" --items 16 1 "$scratch/cli16/mesh.txt"
cp "$scratch/cli16/mesh.txt" "$scratch/peer16/mesh.txt"
(cd "$scratch/cli16" && "$program" --quiet mesh.txt)
(cd "$scratch/peer16" && python3 "$peer" mesh 16)
same_outputs "$scratch/cli16" "$scratch/peer16" mesh
rm -rf "$scratch"
echo "the peer wrote the converter's bytes on the sample and on a mesh of 16 items"
