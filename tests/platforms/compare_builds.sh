#!/usr/bin/env bash
# Compares a cross build under its emulator with the native x86 build, byte for byte:
# the arithmetic tables (every mesh corner and cell edge; field texts and doubles drawn
# from one seed), then the four files of the bundled sample and of generated files of
# three item counts, each converted by both builds.
#     tests/platforms/compare_builds.sh NATIVE_BUILD CROSS_BUILD EMULATOR
# Prints one line per comparison and "N passed, N failed"; exits 1 when any differs.
set -u

native=$1 cross=$2 emulator=$3
source_root=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
passed=0 failed=0

compare() {  # NAME FILE_A FILE_B
  if cmp -s "$2" "$3"; then
    echo "same: $1"
    passed=$((passed + 1))
  else
    echo "DIFFERENT: $1 ($(cmp "$2" "$3" 2>&1 | head -1))"
    failed=$((failed + 1))
  fi
}

table() {  # NAME ARGUMENTS...
  local name=$1
  shift
  "$native/tests/arithmetic_table" "$@" >"$scratch/native.table"
  "$emulator" "$cross/tests/arithmetic_table" "$@" >"$scratch/cross.table"
  compare "arithmetic table $name" "$scratch/native.table" "$scratch/cross.table"
}

convert() {  # NAME INPUT [OPTIONS...]: the input converted by both builds, four files each
  local name=$1 input=$2
  shift 2
  mkdir -p "$scratch/native/$name" "$scratch/cross/$name"
  cp "$input" "$scratch/native/$name/$name.txt"
  cp "$input" "$scratch/cross/$name/$name.txt"
  (cd "$scratch/native/$name" && "$native/zubrik01" --quiet "$@" "$name.txt")
  (cd "$scratch/cross/$name" && "$emulator" "$cross/zubrik01" --quiet "$@" "$name.txt")
  for output in "$name.mif" "$name.mid" "${name}_2.mif" "${name}_2.mid"; do
    compare "$output" "$scratch/native/$name/$output" "$scratch/cross/$name/$output"
  done
}

table coordinates coordinates
table numbers numbers 20270102 300000
convert L03_62M_47 "$source_root/samples/L03_62M_47.txt"
# One first-level mesh (6400 records) each, of three item counts.
for items in 1 15 40; do
  generator=$(find "$native/bench" "$native/tests" -maxdepth 1 -name mesh_file_generator -type f | head -1)
  "$generator" --items "$items" --from "$items" 1 "$scratch/mesh_$items.txt"
  convert "generated_$items" "$scratch/mesh_$items.txt"
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
