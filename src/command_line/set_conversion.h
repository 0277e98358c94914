// Converting the files of a set (--into NAME) into one pair of layers, in the calling
// process: the four MIF outputs NAME.mif, NAME.mid, NAME_2.mif and NAME_2.mid, or with
// --format the datasets the driver names for NAME. The layers hold the first file's
// header and then the records of every file in the order named: the bytes the
// conversion of one file holding them so would write.
//
//   1  each file's item count, found as for a file alone (item_count_scan.h: the header
//      line, --items, --trust-items); each file is opened once, and the run reads the
//      files it counted. Files of another count than the first's fail the set
//   2  one conversion run over the files joined (joined_input.h), its reading checked
//      against the scans joined (reading_check.h), on one thread
//   3  the outputs written under temporary names beside NAME's and put in place only once
//      the run completed (output_files.h, held until complete; dataset_outputs.h): a set
//      that fails or is stopped leaves nothing under NAME, and without --replace an
//      output NAME has already refuses the set before anything is written
//
// A failure names the file it came from: the one that could not be read, counted or
// converted, or that held the record the run failed at.
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command_line/file_outcome.h"
#include "command_line/options.h"
#include "host/host.h"
#include "host/host_command_line.h"

namespace zubrik::command_line {

// `options.files` and `options.into` as given (the locale's character set).
FileOutcome convert_set(const Options& options, host::Host& host,
                        host::HostCommandLine& command_line, ProgressSink& progress,
                        const std::atomic<bool>& stop);

// Before anything is converted: the usage error's text when the files that can be counted
// differ in their item counts (a file that cannot be counted fails the set as it is
// converted). `quoted`: how the text shows a file.
std::optional<std::string> set_item_counts_refusal(
    const Options& options, host::HostFiles& files, host::HostCommandLine& command_line,
    const std::function<std::string(std::string_view)>& quoted);

}  // namespace zubrik::command_line
