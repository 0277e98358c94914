#!/bin/bash
# One first-level mesh (6400 records, 15 items) converted by the Windows build under wine
# beside the POSIX build, every run pinned to the same CPUs:
#
#   POSIX command line   zubrik01 --items 15 mesh.txt (native, the Release build)
#   Windows command line wine64 zubrik01.com --items 15 mesh.txt (one worker process)
#   Windows window       wine64 Zubrik01.exe, its answers typed (xdotool) in Xvfb: the
#                        console, one WriteFile per print item
#
# Wine is not Windows: these figures say what the Windows build costs under wine on this
# machine, not what it costs on Windows. The wine server is kept running between runs,
# so no run pays for starting it. The command lines' times are their whole processes;
# the window's is from the Enter of its item count until its four outputs hold all but
# their end-of-file byte (the closing question is then on the screen), polled every
# 10 ms; its outputs are then checked byte for byte against the POSIX build's, as are
# the Windows command line's.
#
#   bench/wine_bench.sh POSIX_BUILD WINDOWS_BUILD [ROUNDS] [WINDOW_ROUNDS] [CPUS]
#
# POSIX_BUILD holds zubrik01 and bench/mesh_file_generator (make bench's build-release),
# WINDOWS_BUILD zubrik01.com and Zubrik01.exe (make windows). ROUNDS of each command line
# (default 5), WINDOW_ROUNDS of the window (default 2), CPUS for taskset (default 13,14).
# Needs wine64, Xvfb, xdotool and xdpyinfo; makes its prefix and work in a temporary
# folder, removed at the end.
set -euo pipefail

posix_build=$(realpath "$1")
windows_build=$(realpath "$2")
rounds=${3:-5}
window_rounds=${4:-2}
cpus=${5:-13,14}
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

work=$(mktemp -d /tmp/zubrik-wine-bench.XXXXXX)
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset LC_ALL
export LANG=C.UTF-8
display=:$((200 + RANDOM % 500))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
cleanup() {
  "$wineserver" -k >/dev/null 2>&1 || true
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY=$display
until xdpyinfo >/dev/null 2>&1; do sleep 0.05; done
"$wine" wineboot --init >/dev/null 2>&1
printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\n"Managed"="N"\n\n[HKEY_CURRENT_USER\\Software\\Wine\\WineDbg]\n"ShowCrashDialog"=dword:00000000\n' \
  >"$work/settings.reg"
"$wine" reg import "$work/settings.reg" >/dev/null 2>&1
"$wineserver" -p || true  # stays up between runs (exits at once when one runs already)

"$posix_build/bench/mesh_file_generator" 1 "$work/mesh.txt"
mkdir "$work/reference"
cp "$work/mesh.txt" "$work/reference/"
(cd "$work/reference" && "$posix_build/zubrik01" --quiet --items 15 mesh.txt)
endings=(.mif .mid _2.mif _2.mid)

now() { date +%s.%N; }
pinned() { taskset -c "$cpus" "$@"; }

# A fresh folder with the input; prints its path.
fresh() {
  local folder=$work/run
  rm -rf "$folder"
  mkdir "$folder"
  cp "$work/mesh.txt" "$folder/"
  sync
  echo "$folder"
}

same_as_reference() {
  local folder=$1 ending
  for ending in "${endings[@]}"; do
    cmp -s "$folder/mesh$ending" "$work/reference/mesh$ending" || {
      echo "mesh$ending differs from the POSIX build's" >&2
      exit 1
    }
  done
}

time_command() {  # prints the seconds the command took in a fresh folder
  local folder start end
  folder=$(fresh)
  start=$(now)
  (cd "$folder" && pinned "$@" >/dev/null 2>&1)
  end=$(now)
  same_as_reference "$folder"
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }'
}

# The window program: started, its window waited for, the answers typed; timed from the
# item count's Enter until every output holds all of the reference but its 0x1A.
time_window() {
  local folder window start end ending full
  folder=$(fresh)
  (cd "$folder" && pinned "$wine" "$windows_build/Zubrik01.exe" </dev/null >/dev/null 2>&1) &
  local program=$!
  until window=$(xdotool search --onlyvisible --name '^Zubrik01$' 2>/dev/null | head -1) &&
    [ -n "$window" ]; do sleep 0.1; done
  sleep 0.5
  xdotool type --delay 40 mesh
  xdotool key Return
  sleep 0.5
  xdotool type --delay 40 15
  start=$(now)
  xdotool key Return
  for ending in "${endings[@]}"; do
    full=$(($(stat -c %s "$work/reference/mesh$ending") - 1))
    until [ -f "$folder/mesh$ending" ] && [ "$(stat -c %s "$folder/mesh$ending")" -ge "$full" ]; do
      sleep 0.01
    done
  done
  end=$(now)
  xdotool key Return
  wait "$program"
  same_as_reference "$folder"
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }'
}

# Median and range of the numbers given.
summary() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.3f s (%.3f-%.3f, %d rounds)", m, v[1], v[NR], NR }'
}

echo "wine $("$wine" --version 2>/dev/null); CPUs $cpus; load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
posix=() windows=() window=()
for ((round = 0; round < rounds; ++round)); do
  posix+=("$(time_command "$posix_build/zubrik01" --quiet --items 15 mesh.txt)")
  windows+=("$(time_command "$wine" "$windows_build/zubrik01.com" --quiet --items 15 mesh.txt)")
done
for ((round = 0; round < window_rounds; ++round)); do window+=("$(time_window)"); done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "POSIX command line:   $(summary "${posix[@]}")   rounds: ${posix[*]}"
echo "Windows command line: $(summary "${windows[@]}")   rounds: ${windows[*]}"
echo "Windows window:       $(summary "${window[@]}")   rounds: ${window[*]}"
