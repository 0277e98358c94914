// The batch of many small files: copies of the bundled sample (100 records each) under
// distinct names, converted by one command line at several --jobs values, beside the plain
// writer creating and writing the same output files with as many writers at once, and one
// file holding all their records at --jobs 1, which tells what each file costs besides its
// records.
#pragma once

#include "bench_common.h"

namespace zubrik::bench {

void run_small_files_bench(const Options& options);

}  // namespace zubrik::bench
