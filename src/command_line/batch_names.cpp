/*
 * Refuses a batch or a set before conversion when its names collide, returning the text of the
 * first collision found, or nullopt when there is none. Names are turned into keys that the file
 * system supplies where it can, so that two spellings of one file meet in the same map entry. A
 * batch is checked first for a file named twice, then for two files that would write one output. A
 * set reuses the first check and then compares its shared outputs with its own input files.
 */
#include "command_line/batch_names.h"

#include <filesystem>
#include <map>
#include <string_view>
#include <utility>
#include <variant>

#include "command_line/output_names.h"
#include "command_line/quoted_name.h"

namespace zubrik::command_line {
namespace {

constexpr std::size_t kInputExtensionSize = 4;  // ".txt", which each FILE ends in

// A name as the file system places it, or as spelt where the file system cannot say.
using FileKey = std::variant<host::FileIdentity, std::string>;
using OutputKey = std::variant<host::FolderPlace, std::string>;

// Works on the text alone, without asking the file system: "./a.txt" and "x/../a.txt" both become
// "a.txt".
std::string spelling(std::string_view name) {
  return std::filesystem::path(name).lexically_normal().generic_string();
}

// Links are followed, so a link and its target give one key. The variant keeps an identity and a
// spelling apart: they never compare equal, even for the same name.
FileKey file_key(const std::string& file, host::HostCommandLine& command_line) {
  if (const std::optional<std::string> name = command_line.program_text(file)) {
    if (const auto identity = command_line.identity(*name, host::LinkFollowing::followed)) {
      return *identity;
    }
  }
  return spelling(file);
}

OutputKey output_key(const std::string& output, host::HostCommandLine& command_line) {
  if (const std::optional<std::string> name = command_line.program_text(output)) {
    if (std::optional<host::FolderPlace> place = command_line.place(*name)) {
      return std::move(*place);
    }
  }
  return spelling(output);
}

}  // namespace

std::optional<std::string> batch_names_refusal(const std::vector<std::string>& files,
                                               host::HostCommandLine& command_line) {
  return batch_names_refusal(files, command_line, output_names);
}

// Taking the outputs from a function lets the set check pass one that names none, which leaves
// only the search for repeated files.
std::optional<std::string> batch_names_refusal(const std::vector<std::string>& files,
                                               host::HostCommandLine& command_line,
                                               const OutputNamesOf& outputs_of) {
  std::map<FileKey, std::size_t> named;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!named.emplace(file_key(files[i], command_line), i).second) {
      return "the file " + name_in_quotes(files[i], command_line) + " is named twice";
    }
  }
  struct Writer {
    std::size_t file;
    std::string output;  // as that file names it
  };
  std::map<OutputKey, Writer> written;
  for (std::size_t i = 0; i < files.size(); ++i) {
    // For "in/a.txt", 8 - 4 leaves the base "in/a".
    const std::string_view base =
        std::string_view(files[i]).substr(0, files[i].size() - kInputExtensionSize);
    for (std::string& output : outputs_of(base)) {
      OutputKey key = output_key(output, command_line);
      const auto [found, first] = written.try_emplace(std::move(key), Writer{i, output});
      // An output that one file names twice is no clash; only a different file's claim is. The map
      // keeps the first claimant, so the message names the earlier file first.
      if (first || found->second.file == i) continue;
      return "the files " + name_in_quotes(files[found->second.file], command_line) + " and " +
             name_in_quotes(files[i], command_line) + " would both write " +
             name_in_quotes(found->second.output, command_line);
    }
  }
  return std::nullopt;
}

std::optional<std::string> set_names_refusal(const std::vector<std::string>& files,
                                             const std::vector<std::string>& into_outputs,
                                             host::HostCommandLine& command_line) {
  const auto nothing = [](std::string_view) { return std::vector<std::string>{}; };
  if (std::optional<std::string> twice = batch_names_refusal(files, command_line, nothing)) {
    return twice;
  }
  // A file is found by its place in its folder and, through any links, by the file it is.
  std::map<OutputKey, std::size_t> places;
  std::map<FileKey, std::size_t> identities;
  for (std::size_t i = 0; i < files.size(); ++i) {
    places.emplace(output_key(files[i], command_line), i);
    identities.emplace(file_key(files[i], command_line), i);
  }
  for (const std::string& output : into_outputs) {
    std::optional<std::size_t> file;
    // The place is tried first; an output that is itself a link to an input has a place of its
    // own, and only the identity lookup finds that input.
    if (const auto place = places.find(output_key(output, command_line)); place != places.end()) {
      file = place->second;
    } else if (const auto same = identities.find(file_key(output, command_line));
               same != identities.end()) {
      file = same->second;
    }
    if (!file) continue;
    return "--into would write " + name_in_quotes(output, command_line) + " in place of the file " +
           name_in_quotes(files[*file], command_line);
  }
  return std::nullopt;
}

}  // namespace zubrik::command_line
