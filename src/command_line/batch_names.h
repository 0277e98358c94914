// The files of a batch and the outputs they would write, looked at before anything is
// converted, as the file system sees them:
//
//   the same FILE named twice   one file however it is reached ("x.txt", "$PWD/x.txt",
//                               "link/x.txt" through a link to its folder), by identity;
//                               a FILE that does not exist, by its spelling with "." and
//                               ".." parts and doubled separators taken out
//   an output name shared       "a.txt" writes a_2.mif, which is also "a_2.txt"'s area
//                               layer: the same last part in one folder (its identity),
//                               however the folder is reached; in a folder that does not
//                               exist, by spelling
//
// Either is a usage error: converting would fail one of the files at an output the
// other wrote or, with --replace, put one file's outputs in place of the other's.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_command_line.h"

namespace zubrik::command_line {

// The names a file FILE.txt writes, from FILE (`base`, its folder part kept).
using OutputNamesOf = std::function<std::vector<std::string>(std::string_view base)>;

// `files` as named, each ending in ".txt" (the locale's character set), writing the MIF
// layers (output_names.h) or `outputs_of` (--format's datasets); the usage error's text,
// if any.
std::optional<std::string> batch_names_refusal(const std::vector<std::string>& files,
                                               host::HostCommandLine& command_line);
std::optional<std::string> batch_names_refusal(const std::vector<std::string>& files,
                                               host::HostCommandLine& command_line,
                                               const OutputNamesOf& outputs_of);

// A set (--into NAME): no file named twice, and none of NAME's outputs (`into_outputs`,
// the locale's character set) in the place of any of the files, judged as above.
std::optional<std::string> set_names_refusal(const std::vector<std::string>& files,
                                             const std::vector<std::string>& into_outputs,
                                             host::HostCommandLine& command_line);

}  // namespace zubrik::command_line
