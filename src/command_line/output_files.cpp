#include "command_line/output_files.h"

#include <algorithm>
#include <array>

#include "command_line/quoted_name.h"

namespace zubrik::command_line {
namespace {

// The refusals of an exclusive creation whose name is taken (ERROR_FILE_EXISTS,
// ERROR_ALREADY_EXISTS): a temporary name then gives way to another.
constexpr std::array<std::uint32_t, 2> kNameTaken{80, 183};

// The refusals of a name too long (ERROR_BUFFER_OVERFLOW, ERROR_FILENAME_EXCED_RANGE): an
// output's name may leave room for a brief temporary name where the telling one has none.
constexpr std::array<std::uint32_t, 2> kNameTooLong{111, 206};

// Temporary names are random enough that a second one is taken only by a rare chance, a
// sixteenth never but by design.
constexpr int kTemporaryNameAttempts = 16;

template <std::size_t size>
bool is_one_of(const host::SystemError& error, const std::array<std::uint32_t, size>& codes) {
  return std::find(codes.begin(), codes.end(), error.code) != codes.end();
}

}  // namespace

// An output's name for a failure line: the locale's character set, quoted where it needs
// to be.
std::string OutputFiles::shown(std::string_view name) const {
  return quoted_name(command_line_.locale_text(name), command_line_);
}

OutputFiles::OutputFiles(host::HostFiles& files, host::HostCommandLine& command_line,
                         const std::vector<std::string>& names, bool replacing,
                         bool held_until_complete)
    : ForwardingFiles(files),
      command_line_(command_line),
      replacing_(replacing),
      temporaries_(replacing || held_until_complete),
      held_(held_until_complete) {
  for (const std::string& name : names) outputs_.push_back(Output{name, {}, {}});
}

host::HostResult<host::FileHandle> OutputFiles::create_new(std::string_view name) {
  const auto output = std::find_if(outputs_.begin(), outputs_.end(),
                                   [&](const Output& each) { return each.name == name; });
  if (output == outputs_.end()) return files_.create_new(name);
  if (temporaries_) return create_temporary(*output);
  host::HostResult<host::FileHandle> created = files_.create_new(name);
  if (created.ok) {
    output->created_as = output->name;
    output->identity = command_line_.identity_of_created(created.value);
  }
  return created;
}

host::HostResult<host::FileHandle> OutputFiles::create_temporary(Output& output) {
  host::HostResult<host::FileHandle> created;
  host::TemporaryNameForm form = host::TemporaryNameForm::telling;
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    const std::string temporary = command_line_.temporary_name(output.name, form);
    created = files_.create_new(temporary);
    if (created.ok) {
      output.created_as = temporary;
      output.identity = command_line_.identity_of_created(created.value);
      return created;
    }
    if (form == host::TemporaryNameForm::telling && is_one_of(created.error, kNameTooLong)) {
      form = host::TemporaryNameForm::brief;
    } else if (!is_one_of(created.error, kNameTaken)) {
      break;
    }
  }
  return created;
}

std::optional<std::string> OutputFiles::settle() {
  for (std::size_t i = 0; held_ && i < outputs_.size(); ++i) {
    if (std::optional<std::string> refusal = place_held(i)) return refusal;
  }
  for (std::size_t i = 0; !held_ && replacing_ && i < outputs_.size(); ++i) {
    const Output& output = outputs_[i];
    if (output.created_as.empty()) continue;
    const host::HostResult<bool> renamed =
        command_line_.rename_over(output.created_as, output.name);
    if (renamed.ok) continue;
    const std::vector<std::string> staying = remove_temporaries(i);
    std::string reason = "--replace could not put the new " + shown(output.name) +
                         " in place (error " + std::to_string(renamed.error.host_code) + "); ";
    if (i == 0) {
      reason += "the earlier outputs are as they were";
    } else {
      std::vector<std::string> replaced;
      for (std::size_t done = 0; done < i; ++done) replaced.push_back(outputs_[done].name);
      reason += listed(replaced) + (i == 1 ? " is the new one" : " are the new ones") +
                ", the others as they were";
    }
    if (!staying.empty()) reason += "; " + listed(staying) + " could not be removed";
    return reason;
  }
  for (const Output& output : outputs_) {
    const std::optional<host::FileIdentity> now =
        command_line_.identity(output.name, host::LinkFollowing::not_followed);
    if (!output.identity || now != output.identity) {
      return "its outputs were removed or replaced while it ran: " + shown(output.name) +
             " is not the file this conversion wrote";
    }
  }
  return std::nullopt;
}

std::string OutputFiles::discard() {
  if (held_) {
    const std::vector<std::string> staying = remove_temporaries(0);
    std::string note = replacing_ ? "no output was written; any earlier ones are as they were"
                                  : "no output was written";
    if (!staying.empty()) note += "; " + listed(staying) + " could not be removed";
    return note;
  }
  if (!replacing_) return {};
  const bool any_new = std::any_of(outputs_.begin(), outputs_.end(),
                                   [](const Output& output) { return !output.created_as.empty(); });
  const std::vector<std::string> staying = remove_temporaries(0);
  std::string note =
      any_new ? "--replace left any earlier outputs as they were and removed the new ones"
              : "--replace left any earlier outputs as they were";
  if (!staying.empty()) note += "; " + listed(staying) + " could not be removed";
  return note;
}

void OutputFiles::withdraw() {
  for (Output& output : outputs_) {
    if (output.created_as.empty()) continue;
    if (output.identity &&
        command_line_.identity(output.created_as, host::LinkFollowing::not_followed) ==
            output.identity) {
      command_line_.remove_regular_file(output.created_as);
    }
    output.created_as.clear();
    output.identity.reset();
  }
}

// An output held until complete, put in place: over an earlier regular file with
// --replace, else only while its name is free (what appears there meanwhile is never
// replaced). Where it cannot be, the outputs put in place before it are taken back and
// every temporary file removed: all or nothing.
std::optional<std::string> OutputFiles::place_held(std::size_t index) {
  const Output& output = outputs_[index];
  if (output.created_as.empty()) return std::nullopt;
  const host::HostResult<bool> renamed =
      replacing_ ? command_line_.rename_over(output.created_as, output.name)
                 : command_line_.rename_to_free_name(output.created_as, output.name);
  if (renamed.ok && renamed.value) {
    outputs_[index].created_as = output.name;
    return std::nullopt;
  }
  std::string reason = renamed.ok ? shown(output.name) + " appeared while it ran"
                                  : "could not put " + shown(output.name) + " in place (error " +
                                        std::to_string(renamed.error.host_code) + ")";
  take_back_placed(index);
  const std::vector<std::string> staying = remove_temporaries(index);
  if (!replacing_) {
    reason += "; no output was left";
  } else if (index > 0) {
    reason +=
        "; the new outputs put in place before it were removed, and the earlier ones "
        "they replaced are gone";
  } else {
    reason += "; the earlier outputs are as they were";
  }
  if (!staying.empty()) reason += "; " + listed(staying) + " could not be removed";
  return reason;
}

// The first `count` outputs, put in place already, removed while they are the files
// written.
void OutputFiles::take_back_placed(std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    Output& output = outputs_[i];
    if (output.identity &&
        command_line_.identity(output.name, host::LinkFollowing::not_followed) == output.identity) {
      command_line_.remove_regular_file(output.name);
    }
    output.created_as.clear();
  }
}

std::vector<std::string> OutputFiles::remove_temporaries(std::size_t first) {
  std::vector<std::string> staying;
  for (std::size_t i = first; i < outputs_.size(); ++i) {
    Output& output = outputs_[i];
    if (output.created_as.empty()) continue;
    if (!command_line_.remove_regular_file(output.created_as).ok) {
      staying.push_back(output.created_as);
    }
    output.created_as.clear();
  }
  return staying;
}

// "a", "a and b", "a, b and c", in the locale's character set.
std::string OutputFiles::listed(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += shown(names[i]);
  }
  return text;
}

}  // namespace zubrik::command_line
