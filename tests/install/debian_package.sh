#!/usr/bin/env bash
# CI's check of the Debian package (.ci/run runs it after make test):
#   make package; lintian on the .deb (errors fail, warnings are shown);
#   as root only: dpkg -i, zubrik01 from PATH on the sample in a scratch folder (its
#   layers byte for byte those of the tested build tree's program) and on a missing input
#   (the report shows the message text from /etc/xdg/zubrik01/settings.ini, with
#   $XDG_CONFIG_DIRS naming another folder), then dpkg -r (the conffile stays, as dpkg
#   keeps conffiles), dpkg -P, and nothing of the package is left.
#   debian_package.sh [BUILD]   BUILD: the tested build tree (default build)
set -u
cd "$(dirname "$0")/../.." || exit 1
root=$(pwd)
build=$root/${1:-build}
fail() {
  echo "FAILED: $*"
  exit 1
}
export LANG=C.UTF-8
unset LC_ALL

make package >package.log 2>&1 || { cat package.log; fail "make package"; }
rm -f package.log
deb=$(ls build-package/zubrik01_*_amd64.deb) || fail "no .deb"
echo "== $deb"
dpkg-deb -c "$deb"
# GDAL's library is a dependency exactly when the package ships the GDAL module (--format),
# found by dpkg-shlibdeps on the module; the program itself never links GDAL.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
if readelf -d build-package/zubrik01 | grep -q 'NEEDED.*libgdal\.so'; then
  fail "the packaged program links GDAL: only its module may"
fi
if dpkg-deb -c "$deb" | grep -q ' \./usr/lib/[^ ]*/zubrik01/zubrik01-gdal\.so$'; then
  gdal_module=yes
  [[ $depends == *libgdal* ]] || fail "the package ships the GDAL module, but does not depend on GDAL"
else
  gdal_module=no
  [[ $depends != *libgdal* ]] || fail "the package depends on GDAL without shipping the GDAL module"
fi
if command -v lintian >/dev/null 2>&1; then
  echo "== lintian"
  lintian --fail-on error --display-info "$deb" || fail "lintian found errors"
  echo "(end of lintian's output)"
else
  echo "lintian skipped: not installed (.ci/run installs it)"
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "dpkg -i skipped: installing the package needs root"
  exit 0
fi
if dpkg -s zubrik01 >/dev/null 2>&1; then
  echo "dpkg -i skipped: a zubrik01 package is installed already; not touching it"
  exit 0
fi
files=$(dpkg-deb -c "$deb" | awk '{print substr($6, 2)}' | grep -v '/$')
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

dpkg -i "$deb" || fail "dpkg -i"
[ "$(command -v zubrik01)" = /usr/bin/zubrik01 ] || fail "zubrik01 is not /usr/bin/zubrik01 on PATH"
mkdir -p "$scratch/home" "$scratch/xdg" "$scratch/sample" "$scratch/missing"
cp samples/L03_62M_47.txt "$scratch/sample/"
run() {
  (cd "$scratch/$1" && printf 'L03_62M_47\n15\n\n' |
     HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" XDG_CONFIG_DIRS="$scratch/xdg" \
     zubrik01) >"$scratch/$1.log" 2>&1
}
run sample || fail "zubrik01 on the sample"
grep -q "処理終了 ?" "$scratch/sample.log" || { cat "$scratch/sample.log"; fail "the conversion did not finish"; }
layers="L03_62M_47.mif L03_62M_47.mid L03_62M_47_2.mif L03_62M_47_2.mid"
if [ -x "$build/zubrik01" ]; then
  mkdir -p "$scratch/reference"
  cp samples/L03_62M_47.txt "$scratch/reference/"
  (cd "$scratch/reference" && printf 'L03_62M_47\n15\n\n' |
     HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" XDG_CONFIG_DIRS="$scratch/xdg" \
     "$build/zubrik01") >/dev/null 2>&1
  for layer in $layers; do
    cmp "$scratch/sample/$layer" "$scratch/reference/$layer" || fail "$layer differs from $build/zubrik01's"
  done
  echo "the packaged zubrik01 wrote the same four layers as $build/zubrik01"
else
  for layer in $layers; do [ -s "$scratch/sample/$layer" ] || fail "no $layer"; done
  echo "the packaged zubrik01 wrote the four layers ($build/zubrik01 not built: not compared)"
fi
if [ "$gdal_module" = yes ]; then
  (cd "$scratch/sample" && HOME="$scratch/home" zubrik01 --quiet --datum tokyo --format GPKG \
     L03_62M_47.txt) || fail "zubrik01 --format GPKG on the sample"
  [ -s "$scratch/sample/L03_62M_47.gpkg" ] || fail "no L03_62M_47.gpkg"
  echo "the packaged zubrik01 wrote L03_62M_47.gpkg through its GDAL module"
fi
run missing
grep -qx "ファイルが見つかりません" "$scratch/missing.log" ||
  { cat "$scratch/missing.log"; fail "the report of a missing input has no message text"; }
echo "the report of a missing input shows its message text"

dpkg -r zubrik01 || fail "dpkg -r"
for file in $files; do
  if [ "$file" = /etc/xdg/zubrik01/settings.ini ]; then
    [ -e "$file" ] || fail "dpkg -r removed the conffile $file"
  elif [ -e "$file" ]; then
    fail "dpkg -r left $file"
  fi
done
dpkg -P zubrik01 || fail "dpkg -P"
for file in $files /etc/xdg/zubrik01 /usr/lib/x86_64-linux-gnu/zubrik01 /usr/share/doc/zubrik01; do
  [ ! -e "$file" ] || fail "dpkg -P left $file"
done
! dpkg -s zubrik01 >/dev/null 2>&1 || fail "dpkg still knows zubrik01"
echo "dpkg -r removed all but the conffile, dpkg -P the conffile: nothing of the package is left"
