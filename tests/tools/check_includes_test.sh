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
gdal_header_in_gis_formats|0|gis_formats/gdal_datasets.cpp|#include <ogrsf_frmts.h>
gdal_header_in_conversion|1|conversion/layer_writer.cpp|#include <gdal.h>
gdal_header_in_command_line|1|command_line/file_conversion.cpp|#include <cpl_error.h>
host_header_in_gis_formats|1|gis_formats/record_features.cpp|#include <unistd.h>
gis_formats_includes_command_line|1|gis_formats/record_features.cpp|#include "command_line/options.h"
command_line_includes_gis_formats|0|command_line/file_conversion.cpp|#include "gis_formats/gdal_datasets.h"
conversion_includes_gis_formats|1|conversion/conversion_run.cpp|#include "gis_formats/feature_layers.h"
CASES

[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
