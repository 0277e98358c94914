// The national-size file: one generated mesh file as large as the national data (473,501
// lines: the header and 473,500 records of 16 items, about 6.2 GB of output), converted by
// the command line at --jobs 1 and at --jobs CPUs, beside the plain writer of the same
// bytes alone and with 4, 8 and CPUs writers at once, in rounds.
#pragma once

#include "bench_common.h"

namespace zubrik::bench {

// Runs the national size in `rounds` rounds and prints its runs and tables; skips with a
// message when the work folder's file system has too little room for two output sets.
void run_national_bench(const Options& options, int rounds);

}  // namespace zubrik::bench
