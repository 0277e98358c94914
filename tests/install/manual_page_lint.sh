#!/usr/bin/env bash
# zubrik01(1) renders without a warning: mandoc -T lint, and groff with every warning on
# the UTF-8 terminal device (the page holds the program's Japanese texts, which the
# PostScript device has no glyphs for), as man -l renders it.
#   manual_page_lint.sh PAGE
set -u
page=$1
checked=""
if command -v mandoc >/dev/null 2>&1; then
  out=$(mandoc -T lint "$page" 2>&1) || { echo "$out"; echo "FAILED: mandoc -T lint"; exit 1; }
  [ -z "$out" ] || { echo "$out"; echo "FAILED: mandoc -T lint"; exit 1; }
  checked+=" mandoc"
fi
if command -v groff >/dev/null 2>&1; then
  out=$(LC_ALL=C.UTF-8 groff -k -ww -z -Tutf8 -man "$page" 2>&1)
  [ -z "$out" ] || { echo "$out"; echo "FAILED: groff -k -ww -z -Tutf8 -man"; exit 1; }
  checked+=" groff"
fi
[ -n "$checked" ] || { echo "skipped: neither mandoc nor groff is installed (.ci/run installs them)"; exit 77; }
echo "zubrik01(1) clean for:$checked"
