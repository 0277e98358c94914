// The batch bench: generated first-level-mesh files converted by one command line at
// several --jobs values, buffered and --unbuffered, beside what the machine allows: the
// same files' write plans replayed through 64 KiB buffers as many at once, and plain
// memory copies as many at once.
#pragma once

#include "bench_common.h"

namespace zubrik::bench {

void run_batch_bench(const Options& options);

}  // namespace zubrik::bench
