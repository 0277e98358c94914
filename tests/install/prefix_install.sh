#!/usr/bin/env bash
# make install into a scratch prefix with DESTDIR, then make uninstall:
#   - the install manifest and the staged tree hold nothing outside the prefix;
#   - the tree moved into place runs, and its report of a missing input shows the
#     message text (the store under the prefix's etc/xdg names the library's folder),
#     with no store of the user's and $XDG_CONFIG_DIRS naming none, and no text when a
#     store of $XDG_CONFIG_DIRS names another folder (that one comes first);
#   - cmake --install --prefix elsewhere gives a tree that finds its library as well;
#   - both trees write a GeoPackage through their own GDAL module, where it is built;
#   - make uninstall leaves no file of the program's behind, and removes the folders the
#     install made and no other: a folder that existed before stays, a folder made is
#     gone (the prefix too, where the install made it), one given a foreign file stays.
#   prefix_install.sh SOURCE SCRATCH
set -u
source "$(dirname "$0")/scratch_copy.sh"
source_dir=$1
scratch=$2
rm -rf "$scratch/prefix" "$scratch/stage" "$scratch/moved" "$scratch/home"
[ -d "$scratch/src" ] || copy_source "$source_dir" "$scratch/src"
cd "$scratch/src" || fail "no scratch copy"
export LANG=C.UTF-8
unset LC_ALL
prefix=$scratch/prefix
stage=$scratch/stage

# A folder that exists before the install (the staged share/man); the install makes man1 in it.
mkdir -p "$stage$prefix/share/man"
make install PREFIX="$prefix" DESTDIR="$stage" >install.log 2>&1 || { cat install.log; fail "make install"; }

manifest=build-install/install_manifest.txt
[ -s "$manifest" ] || fail "no install manifest"
outside=$(grep -v "^$prefix/" "$manifest")
[ -z "$outside" ] || fail "the manifest lists files outside $prefix: $outside"
staged=$(cd "$stage" && find . -type f | LC_ALL=C sort | tr '\n' ' ')
expected=".$prefix/bin/zubrik01 .$prefix/etc/xdg/zubrik01/settings.ini"
expected+=" .$prefix/lib/zubrik01/libzubrik01msg.so"
files=7
# The GDAL module beside the message library, where GDAL is found.
if ! grep -q -- "-- GDAL not found" install.log; then
  expected+=" .$prefix/lib/zubrik01/zubrik01-gdal.so"
  files=8
fi
expected+=" .$prefix/share/doc/zubrik01/README.md"
expected+=" .$prefix/share/doc/zubrik01/changelog.gz .$prefix/share/doc/zubrik01/copyright"
# The pages the README links, beside it.
for page in $(cd doc && ls -- *.md | LC_ALL=C sort); do
  expected+=" .$prefix/share/doc/zubrik01/doc/$page"
  files=$((files + 1))
done
expected+=" .$prefix/share/man/man1/zubrik01.1.gz "
[ "$staged" = "$expected" ] || fail "staged: $staged; expected: $expected"
[ "$(grep -c "" "$manifest")" -eq $files ] ||
  fail "the manifest lists $(grep -c "" "$manifest") files, not $files"

# Runs an installed program on a missing input; its transcript in $1.report.
report_of_missing_input() {
  mkdir -p "$scratch/home/empty-xdg" "$scratch/home/work-$2"
  (cd "$scratch/home/work-$2" && printf 'L03_62M_47\n15\n\n' |
     HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" \
     XDG_CONFIG_DIRS="$scratch/home/empty-xdg" "$1/bin/zubrik01") >"$scratch/$2.report" 2>&1
  grep -qx "Zubrik01 \[15行\]:エラー\[63\]" "$scratch/$2.report" ||
    { cat "$scratch/$2.report"; fail "$2: no report of error 63"; }
  grep -qx "ファイルが見つかりません" "$scratch/$2.report" ||
    { cat "$scratch/$2.report"; fail "$2: the report has no message text"; }
}

# An installed program writes a GeoPackage through its installed GDAL module (found from
# the program's own folder), where the module was built.
geopackage_from() {
  [ "$files" -eq 8 ] || return 0
  mkdir -p "$scratch/home/gpkg-$2"
  cp samples/L03_62M_47.txt "$scratch/home/gpkg-$2/"
  (cd "$scratch/home/gpkg-$2" &&
     "$1/bin/zubrik01" --quiet --datum tokyo --format GPKG L03_62M_47.txt) ||
    fail "$2: --format GPKG failed"
  [ -s "$scratch/home/gpkg-$2/L03_62M_47.gpkg" ] || fail "$2: no GeoPackage written"
}

# What a packager does with the staged tree: put it where it was configured for.
mkdir -p "$prefix"
cp -a "$stage$prefix/." "$prefix/"
report_of_missing_input "$prefix" installed
geopackage_from "$prefix" installed
# A store of $XDG_CONFIG_DIRS comes first: one naming a folder without the library wins,
# and the report has no text.
mkdir -p "$scratch/home/other-xdg/zubrik01" "$scratch/home/work-other"
printf '[MessageLibrary]\nFolder = "%s"\n' "$scratch/home" >"$scratch/home/other-xdg/zubrik01/settings.ini"
(cd "$scratch/home/work-other" && printf 'L03_62M_47\n15\n\n' |
   HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" \
   XDG_CONFIG_DIRS="$scratch/home/other-xdg" "$prefix/bin/zubrik01") >"$scratch/other.report" 2>&1
grep -qx "Zubrik01 \[15行\]:エラー\[63\]" "$scratch/other.report" || fail "no report with another store first"
! grep -q "ファイルが見つかりません" "$scratch/other.report" ||
  fail "the installation's store was taken before the one of \$XDG_CONFIG_DIRS"
grep -qx "Folder = \"$prefix/lib/zubrik01\"" "$prefix/etc/xdg/zubrik01/settings.ini" ||
  fail "the store does not name $prefix/lib/zubrik01"

# A file of someone else's in a folder the install made.
echo "notes" >"$stage$prefix/share/doc/zubrik01/notes.txt"
DESTDIR="$stage" make uninstall >uninstall.log 2>&1 || { cat uninstall.log; fail "make uninstall"; }
left=$(cd "$stage$prefix" && find . | sort | tr '\n' ' ')
expected=". ./share ./share/doc ./share/doc/zubrik01 ./share/doc/zubrik01/notes.txt ./share/man "
[ "$left" = "$expected" ] || { cat uninstall.log; fail "make uninstall left: $left; expected: $expected"; }

# Installed elsewhere than configured, as cmake --install --prefix does.
cmake --install build-install --prefix "$scratch/moved" >moved.log 2>&1 || { cat moved.log; fail "cmake --install --prefix"; }
report_of_missing_input "$scratch/moved" moved
geopackage_from "$scratch/moved" moved
DESTDIR= make uninstall >>uninstall.log 2>&1 || fail "make uninstall of the moved tree"
# The install made the whole tree, its prefix included.
[ ! -e "$scratch/moved" ] || fail "make uninstall left in the moved tree: $(find "$scratch/moved" | tr '\n' ' ')"
echo "installed under $prefix with DESTDIR and elsewhere with --prefix; both showed the message text; uninstalled"
