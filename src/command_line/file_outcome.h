// What converting one file of a command-line batch came to, and how far a conversion has
// come while it runs. Each file is converted in a worker process, apart from the batch; its
// outcome travels back to the batch, which reports the files in the order they were named.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace zubrik::command_line {

enum class FileResult : std::uint8_t { converted, failed, not_started };

struct FileOutcome {
  FileResult result = FileResult::not_started;
  int error_number = 0;      // the run-time error; 0 when converted or refused before the run
  int step = 0;              // the step the run-time error was raised at
  std::string failure_line;  // the whole line for standard error (locale's character set)
  std::uint64_t records = 0;
  std::uint64_t cells = 0;
  std::uint64_t bytes_written = 0;
};

// Told the number of records converted so far; the conversion calls it every few
// thousand records at most, never once per record.
class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  virtual void records_done(std::uint64_t records) = 0;
};

// Converts the file at `index` of the batch, in the calling process (the batch calls it
// in a worker's process, one file after another). `stop` is raised from a signal handler when the batch
// is interrupted: the conversion then ends through its run end at its next message
// check, so that every output it has begun still ends with its 0x1A byte.
using ConvertOneFile = std::function<FileOutcome(std::size_t index, ProgressSink& progress,
                                                 const std::atomic<bool>& stop)>;

}  // namespace zubrik::command_line
