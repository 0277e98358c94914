// The command line's options and files, read from the program's arguments by one table
// (options.cpp) that also gives the --help text.
//
//   zubrik01 [--items N] [--trust-items] [--allow-short] [--jobs N] [--quiet]
//            [--unbuffered] [--replace] [--datum tokyo|jgd2000] [--keys] [--format DRIVER]
//            [--into NAME] [--help] [--version] FILE.txt...
//
// A value may follow its option as the next argument or after "=" ("--items=15"); "--"
// ends the options, so that a FILE may begin with "-".
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/datum.h"
#include "conversion/join_keys.h"

namespace zubrik::command_line {

struct Options {
  std::optional<int> items;  // --items N: the item count of every file
  bool trust_items = false;  // --trust-items: N even where a file says otherwise
  bool allow_short = false;  // --allow-short: a file of fewer or more lines than its header says
  std::optional<unsigned> jobs;    // --jobs N; none: the number of processors
  bool quiet = false;              // --quiet: no progress line, no summary
  bool unbuffered = false;         // --unbuffered: one write request per print item, as the console
  bool replace = false;            // --replace: earlier outputs replaced once converted
  conversion::Datum datum = conversion::Datum::unnamed;  // --datum: named in the layers
  // --keys: join keys in the MIF layers (the GDAL layers have them always)
  conversion::JoinKeys keys = conversion::JoinKeys::none;
  std::optional<std::string> format;  // --format DRIVER: the layers through GDAL, not MIF
  std::optional<std::string> into;    // --into NAME: every file into NAME's one pair of layers
  std::vector<std::string> files;  // as given, in the locale's character set
};

enum class Request { convert, help, version, usage_error };

struct ParsedArguments {
  Request request = Request::convert;
  Options options;
  std::string usage_error;  // what was wrong, for Request::usage_error
};

inline constexpr int kMostItems = 32767;  // the conversion's 16-bit item count
inline constexpr unsigned kMostJobs = 1024;

// The arguments after the program's name.
// How a usage error shows an argument it names: in quotes, escaped where the argument
// holds what would break its line.
using ArgumentQuoting = std::function<std::string(std::string_view argument)>;
std::string in_plain_quotes(std::string_view argument);  // '...', as it is

ParsedArguments parse_arguments(const std::vector<std::string_view>& arguments,
                                const ArgumentQuoting& quoted = in_plain_quotes);

// The --help text; `program` is the name the program was started by.
std::string help_text(std::string_view program);

// "zubrik01 0.1.0", then the copyright and licence lines.
std::string version_text();

}  // namespace zubrik::command_line
