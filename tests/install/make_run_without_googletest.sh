#!/usr/bin/env bash
# make run in a scratch copy of the source on a machine without GoogleTest (hidden from
# CMake): configuring succeeds with a one-line note, only the program and its message
# library (and the static libraries of the layers the program is made of, and the GDAL
# module where GDAL is found) are built, and the run converts the bundled sample with the
# answers piped in.
#   make_run_without_googletest.sh SOURCE SCRATCH
set -u
source "$(dirname "$0")/scratch_copy.sh"
source_dir=$1
scratch=$2
copy_source "$source_dir" "$scratch/src"
cd "$scratch/src" || fail "no scratch copy"
export LANG=C.UTF-8
unset LC_ALL
printf 'L03_62M_47\n15\n\n' |
  make run CMAKE_ARGS=-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >make-run.log 2>&1 ||
  { cat make-run.log; fail "make run"; }

grep -qx -- "-- GoogleTest not found: the tests are not configured (make test installs it)" \
  make-run.log || { cat make-run.log; fail "no note about GoogleTest"; }
ctest --test-dir build -N | grep -qx "Total Tests: 0" || fail "tests were configured"

built=$(find build -path build/CMakeFiles -prune -o -path build/run-settings -prune -o \
  -type f \( -name '*.a' -o -name '*.so' -o -perm -u+x \) -print | sort | tr '\n' ' ')
expected="build/libzubrik_command_line_front_end.a build/libzubrik_error_core.a \
build/libzubrik_gis_formats.a build/libzubrik_host_posix.a build/libzubrik_mesh_conversion.a build/libzubrik_program_driver.a \
build/libzubrik_text_console.a build/libzubrik_text_files.a build/msglib/libzubrik01msg.so build/zubrik01 "
grep -q -- "-- GDAL not found" make-run.log || expected+="build/zubrik01-gdal.so "
[ "$built" = "$expected" ] || fail "built: $built; expected: $expected"

grep -q "処理終了 ?" make-run.log || { cat make-run.log; fail "the run did not finish"; }
outputs=$(cd run/*/ && ls | sort | tr '\n' ' ')
[ "$outputs" = "L03_62M_47.mid L03_62M_47.mif L03_62M_47.txt L03_62M_47_2.mid L03_62M_47_2.mif " ] ||
  fail "the run folder holds: $outputs"
echo "make run without GoogleTest: configured, built $built, converted the sample"
