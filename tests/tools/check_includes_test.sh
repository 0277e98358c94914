#!/usr/bin/env bash
# tools/check-includes against small trees laid out like src/, one include each: the check
# must refuse what goes up a layer, names no folder, lives in a folder without a place or
# reaches the host system outside src/host, and pass what the layering allows.
#     check_includes_test.sh PATH_OF_CHECK_INCLUDES
set -u
check=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

failures=0
# case name | expected exit code | file | its include line
while IFS='|' read -r name expected file include; do
  [ -z "$name" ] && continue
  tree="$scratch/$name"
  mkdir -p "$tree/$(dirname "$file")"
  printf '%s\n' "$include" > "$tree/$file"
  output=$("$check" "$tree" 2>&1)
  status=$?
  if [ "$status" -ne "$expected" ]; then
    echo "FAIL $name: exit $status, expected $expected"
    echo "$output" | sed 's/^/    /'
    failures=$((failures + 1))
  else
    echo "ok   $name: $(echo "$output" | head -n 1)"
  fi
done <<'CASES'
textio_includes_console|1|textio/channel_table.h|#include "console/text_console.h"
console_includes_program|1|console/question.cpp|#include "program/program.h"
core_includes_host|1|core/run_error.h|#include "host/host_files.h"
host_includes_console|1|host/posix/terminal_keys.cpp|#include "console/line_entry.h"
include_without_folder|1|console/question.cpp|#include "question.h"
folder_without_a_place|1|reports/report.cpp|#include "core/run_error.h"
host_header_outside_host|1|textio/channel_table.cpp|#include <unistd.h>
conversion_includes_console|1|conversion/conversion_run.cpp|#include "console/question.h"
console_includes_conversion|1|console/question.cpp|#include "conversion/run_front_end.h"
conversion_includes_textio|0|conversion/conversion_run.cpp|#include "textio/channel_table.h"
program_includes_conversion|0|program/program.h|#include "conversion/conversion_run.h"
host_includes_core|0|host/posix/terminal_keys.cpp|#include "core/key_codes.h"
host_header_inside_host|0|host/posix/posix_files.cpp|#include <unistd.h>
standard_header_anywhere|0|core/run_error.h|#include <cstdint>
entry_point_wires_everything|0|host/posix/main.cpp|#include "program/program.h"
CASES

[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
