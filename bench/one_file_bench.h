// The one-file bench: one mesh file of 1 or 10 first-level meshes, converted by the
// command line (buffered), replayed through a 64 KiB buffer, converted by the console
// against the floor of its write calls, and written by GDAL's ogr2ogr and by the awk
// script, in rounds (A B A B ...).
#pragma once

#include "bench_common.h"

namespace zubrik::bench {

// Runs every size of `options` and prints its runs and tables.
void run_one_file_bench(const Options& options);

}  // namespace zubrik::bench
