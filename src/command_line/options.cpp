/*
 * Turns the program's arguments into a ParsedArguments and writes the --help and --version texts.
 * One table drives both parsing and help: parse_arguments looks each option up in it, converts and
 * range-checks a count, then lets the row's own function store the value or refuse it. Arguments
 * that are not options must look like mesh file names and are collected in order. The first
 * mistake ends the parse with a usage error; checks that concern several arguments together wait
 * until all have been read.
 */
#include "command_line/options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>

#include "core/program_version.h"

namespace zubrik::command_line {
namespace {

// An option's value: a whole number, or the text as given for an option that takes a
// word or a name.
struct OptionValue {
  // Set only for a ValueKind::count option, after the range check; 0 otherwise.
  std::int64_t count = 0;
  // A view into the caller's argument, so an apply that keeps it must copy it into a string.
  std::string_view text;
};

// Decides whether parse_arguments runs count_value before apply; a text goes to apply unchecked.
enum class ValueKind : std::uint8_t { count, text };

// One option: its name, the value it takes ("" for none), that value's kind and (for a
// count) its range, the line of --help, and what it sets. A text is checked by `apply`,
// which says what the option takes when the text is none of that.
struct OptionRow {
  std::string_view name;
  std::string_view value_name;
  // Both ends of the range are allowed; they are read only for a count, so the other rows hold 0,
  // 0.
  std::int64_t least = 0;
  std::int64_t most = 0;
  std::string_view help;
  // Empty, or the usage error of a value it does not take.
  std::string (*apply)(ParsedArguments& parsed, const OptionValue& value);
  // Last, so that a row may leave it out: flags do too, as an empty value_name means the kind is
  // never looked at.
  ValueKind kind = ValueKind::count;
};

using conversion::datum_named;

// The order here is the order of the --help lines. The array's size must be kept equal to the
// number of rows: a larger size would compile, but leave rows with an empty name and a null apply.
const std::array<OptionRow, 13> kOptions{{
    {"--items", "N", 1, kMostItems, "N area items per record; a file saying another is refused",
     [](ParsedArguments& p, const OptionValue& v) -> std::string {
       // The cast cannot lose anything, since count_value has already held the value to 1 to
       // kMostItems.
       p.options.items = static_cast<int>(v.count);
       return {};
     }},
    {"--trust-items", "", 0, 0, "convert with --items N even where a file says another count",
     [](ParsedArguments& p, const OptionValue&) -> std::string {
       p.options.trust_items = true;
       return {};
     }},
    {"--allow-short", "", 0, 0, "convert a file of fewer or more lines than its header says",
     [](ParsedArguments& p, const OptionValue&) -> std::string {
       p.options.allow_short = true;
       return {};
     }},
    {"--jobs", "N", 1, kMostJobs, "convert up to N files at a time (default: the processors)",
     [](ParsedArguments& p, const OptionValue& v) -> std::string {
       p.options.jobs = static_cast<unsigned>(v.count);
       return {};
     }},
    {"--quiet", "", 0, 0, "no progress line and no summary",
     [](ParsedArguments& p, const OptionValue&) -> std::string {
       p.options.quiet = true;
       return {};
     }},
    {"--unbuffered", "", 0, 0, "one write request per print item, as the console makes",
     [](ParsedArguments& p, const OptionValue&) -> std::string {
       p.options.unbuffered = true;
       return {};
     }},
    {"--replace", "", 0, 0, "replace earlier outputs (regular files) once converted",
     [](ParsedArguments& p, const OptionValue&) -> std::string {
       p.options.replace = true;
       return {};
     }},
    {"--datum", "NAME", 0, 0, "name the datum: tokyo (EPSG:4301) or jgd2000 (EPSG:4612)",
     [](ParsedArguments& p, const OptionValue& v) -> std::string {
       const std::optional<conversion::Datum> datum = datum_named(v.text);
       // The returned text completes a message, as in "bad value 'wgs' for --datum: it takes ...",
       // so it begins in lower case and has no full stop.
       if (!datum) return "it takes tokyo (EPSG:4301) or jgd2000 (EPSG:4612)";
       p.options.datum = *datum;
       return {};
     },
     ValueKind::text},
    {"--keys", "", 0, 0, "join keys in the MIF layers: mesh and admin, a mesh per cell",
     [](ParsedArguments& p, const OptionValue&) -> std::string {
       p.options.keys = conversion::JoinKeys::written;
       return {};
     }},
    {"--format", "DRIVER", 0, 0, "write through GDAL's DRIVER (GPKG, ...), not MIF",
     [](ParsedArguments& p, const OptionValue& v) -> std::string {
       if (v.text.empty()) return "it takes the name of a GDAL vector driver";
       p.options.format = std::string(v.text);
       return {};
     },
     ValueKind::text},
    {"--into", "NAME", 0, 0, "all FILEs into NAME.mif/.mid, NAME_2.mif/.mid (one thread)",
     [](ParsedArguments& p, const OptionValue& v) -> std::string {
       // "out/all" passes, while "out/" is refused because it names a folder and leaves nothing to
       // build the layer names from.
       if (v.text.empty() || v.text.back() == '/') return "it takes a name, its folder part optional";
       p.options.into = std::string(v.text);
       return {};
     },
     ValueKind::text},
    {"--help", "", 0, 0, "show this text",
     [](ParsedArguments& p, const OptionValue&) -> std::string {
       p.request = Request::help;
       return {};
     }},
    {"--version", "", 0, 0, "show the version and the licence",
     [](ParsedArguments& p, const OptionValue&) -> std::string {
       // Help wins in either order: "--help --version" keeps help here, and "--version --help" has
       // its version overwritten by the row above.
       if (p.request != Request::help) p.request = Request::version;
       return {};
     }},
}};

// Must stay in lower case: names_an_input lowers only the given name's letters before comparing.
constexpr std::string_view kInputExtension = ".txt";

// Matches the whole name only, so "--item" is unknown; the pointer is into the constant table and
// stays valid.
const OptionRow* find_option(std::string_view name) {
  for (const OptionRow& row : kOptions) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

// The number in `text` if it is a whole decimal number within the row's range, else nothing,
// whether malformed, too large or out of range.
std::optional<std::int64_t> count_value(std::string_view text, const OptionRow& row) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that is no digit, so "15x" parses as 15 with `end` at
  // the x; comparing `end` with the text's end refuses it. An empty text or one beyond 64 bits
  // comes back as an error.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < row.least || value > row.most) return std::nullopt;
  return value;
}

// "data/x.txt", "data/x.TXT": a name before the extension, in any letter case.
bool names_an_input(std::string_view file) {
  // Refuses ".txt" alone, and guarantees that the character before the extension, read below,
  // exists.
  if (file.size() <= kInputExtension.size()) return false;
  const std::string_view extension = file.substr(file.size() - kInputExtension.size());
  const auto lower = [](char byte) {
    return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
  };
  const bool same_letters =
      std::equal(extension.begin(), extension.end(), kInputExtension.begin(),
                 [&](char given, char expected) { return lower(given) == expected; });
  if (!same_letters) return false;
  // For "data/.txt" this is the slash: the last path component would be nothing but the extension.
  const char before = file[file.size() - kInputExtension.size() - 1];
  return before != '/';
}

// Starts from a fresh result, so options and files gathered before the mistake are dropped.
ParsedArguments usage_error(std::string text) {
  ParsedArguments parsed;
  parsed.request = Request::usage_error;
  parsed.usage_error = std::move(text);
  return parsed;
}

}  // namespace

std::string in_plain_quotes(std::string_view argument) { return "'" + std::string(argument) + "'"; }

ParsedArguments parse_arguments(const std::vector<std::string_view>& arguments,
                                const ArgumentQuoting& quoted) {
  ParsedArguments parsed;
  bool options_ended = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    // Only the first "--" ends the options; a later one is taken as a file name and refused for
    // lacking the extension.
    if (!options_ended && argument == "--") {
      options_ended = true;
      continue;
    }
    // A lone "-" is not an option and falls through to the file name check.
    if (!options_ended && argument.size() > 1 && argument.front() == '-') {
      // The first "=" splits, so "--into=a=b" gives the value "a=b"; without one, substr takes the
      // whole argument as the name.
      const std::size_t equals = argument.find('=');
      const std::string_view name = argument.substr(0, equals);
      const OptionRow* row = find_option(name);
      if (row == nullptr) return usage_error("unknown option " + quoted(argument));
      OptionValue value;
      if (!row->value_name.empty()) {
        std::string_view text;
        if (equals != std::string_view::npos) {
          text = argument.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
          // The next argument is taken whatever it looks like, even with a leading "-", and the
          // increment keeps the loop from reading it again.
          text = arguments[++i];
        } else {
          return usage_error(std::string(name) + " needs a value " + std::string(row->value_name));
        }
        value.text = text;
        if (row->kind == ValueKind::count) {
          const std::optional<std::int64_t> count = count_value(text, *row);
          if (!count) {
            return usage_error("bad value " + quoted(text) + " for " + std::string(name) +
                               ": a whole number from " + std::to_string(row->least) + " to " +
                               std::to_string(row->most));
          }
          value.count = *count;
        }
      } else if (equals != std::string_view::npos) {
        return usage_error(std::string(name) + " takes no value");
      }
      // Runs once per occurrence, so for a repeated option with a value the last one stands.
      const std::string refusal = row->apply(parsed, value);
      if (!refusal.empty()) {
        return usage_error("bad value " + quoted(value.text) + " for " + std::string(name) + ": " +
                           refusal);
      }
      continue;
    }
    if (!names_an_input(argument)) {
      return usage_error("the file " + quoted(argument) +
                         " is not a mesh file FILE.txt: its name must end in \".txt\" (any "
                         "letter case) after a name");
    }
    parsed.options.files.emplace_back(argument);
  }
  // Help and version requests need no file.
  if (parsed.request == Request::convert && parsed.options.files.empty()) {
    return usage_error("no FILE.txt to convert");
  }
  // Checked after the loop so that --items may come before or after --trust-items.
  if (parsed.options.trust_items && !parsed.options.items) {
    return usage_error("--trust-items needs --items N");
  }
  return parsed;
}

std::string help_text(std::string_view program) {
  std::string text = "Usage: " + std::string(program) + " [OPTIONS] FILE.txt...\n";
  text +=
      "Converts land-use subdivided-mesh files into MapInfo MIF/MID layers: each\n"
      "FILE.txt gives FILE.mif, FILE.mid (the area layer) and FILE_2.mif, FILE_2.mid\n"
      "(the cell layer) beside it, the same bytes as the console writes. The item\n"
      "count is found from each file unless --items is given. Started without\n"
      "arguments, the program is the interactive console.\n\nOptions:\n";
  for (const OptionRow& row : kOptions) {
    std::string left = "  " + std::string(row.name);
    if (!row.value_name.empty()) left += " " + std::string(row.value_name);
    // Pads the left column to 18 characters, which "  --format DRIVER" with its 17 just fits; a
    // longer entry would still get one space before its help.
    left.resize(std::max<std::size_t>(left.size() + 1, 18), ' ');
    text += left + std::string(row.help) + "\n";
  }
  text += "\nExample:\n  " + std::string(program) +
          " --jobs 8 data/*.txt\n\n"
          "Exit status: 0 every file converted, 1 any failed, 2 a usage error,\n"
          "129, 130 or 143 interrupted by SIGHUP, SIGINT or SIGTERM.\n";
  return text;
}

// After the version line, the copyright and the licence, as GNU tools' --version states
// them; the copyright line is the LICENSE file's.
constexpr std::string_view kCopyrightAndLicence =
    "Copyright (c) 2026-2027 The Zubrik01 developers\n"
    "License: MIT (the Expat licence), in the file LICENSE or copyright beside the README.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// The version macro must expand to a string literal, as it is joined to its neighbours at compile
// time.
std::string version_text() {
  return "zubrik01 " ZUBRIK_PROJECT_VERSION "\n" + std::string(kCopyrightAndLicence);
}

}  // namespace zubrik::command_line
