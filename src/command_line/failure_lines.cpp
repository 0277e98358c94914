/*
 * Builds the one-line texts and the outcomes for a file that was refused, stopped or ended by a
 * run-time error. The constructor prepares the quoted input name and the base of the output names
 * once. Each outcome method then starts from a default FileOutcome, marks it failed and puts its
 * line together from these, leaving the record, cell and byte counts at zero.
 */
#include "command_line/failure_lines.h"

#include <array>

#include "command_line/error_meanings.h"
#include "command_line/quoted_name.h"
#include "program/message_text.h"

namespace zubrik::command_line {
namespace {

constexpr std::string_view kInputExtension = ".txt";

// The steps of the run that create the outputs, and the output each creates.
struct OutputCreation {
  std::uint16_t step;
  std::string_view ending;
};
// Steps not listed here add no output name to an error line.
constexpr std::array<OutputCreation, 4> kOutputCreations{
    {{19, ".mif"}, {34, ".mid"}, {36, "_2.mif"}, {47, "_2.mid"}}};

}  // namespace

// The extension is cut by length, not compared, so "data/c.TXT" also gives "data/c"; `file` must
// therefore already end in a four-byte extension.
FailureLines::FailureLines(std::string_view file, host::Host& host,
                           host::HostCommandLine& command_line, std::string_view output_base)
    : file_(file),
      shown_file_(quoted_name(file, command_line)),
      output_base_(output_base.empty() ? file.substr(0, file.size() - kInputExtension.size())
                                       : output_base),
      host_(host),
      command_line_(command_line) {}

FileOutcome FailureLines::refused(const std::string& reason) const {
  FileOutcome outcome;
  outcome.result = FileResult::failed;
  outcome.failure_line = shown_file_ + ": not converted: " + reason;
  return outcome;
}

// The error number stays 0, which tells a stop from a run-time error.
FileOutcome FailureLines::stopped(std::uint16_t step, std::string_view outputs_left) const {
  FileOutcome outcome;
  outcome.result = FileResult::failed;
  outcome.step = step;
  outcome.failure_line = shown_file_ + ": stopped at step " + std::to_string(step);
  if (!outputs_left.empty()) outcome.failure_line += "; " + std::string(outputs_left);
  return outcome;
}

// Passing no outputs text keeps the "; " part out, so the words added here follow the step number
// directly.
FileOutcome FailureLines::stopped_before_any_output(std::uint16_t step) const {
  FileOutcome outcome = stopped(step, "");
  outcome.failure_line += " while its item count was being found; no output was created";
  return outcome;
}

FileOutcome FailureLines::run_error(const core::RunError& error, std::uint16_t step) const {
  FileOutcome outcome;
  outcome.result = FileResult::failed;
  outcome.error_number = error.number;
  outcome.step = step;
  const std::optional<std::string> text =
      program::message_text(host_.settings, host_.message_library, error.number);
  // Only the library's text goes through the locale conversion; the built-in meaning is used as it
  // is.
  const std::string meaning =
      text ? command_line_.locale_text(*text) : std::string(built_in_meaning(error.number));
  // Error 63 at step 34 for data/c.txt, without library text: "data/c.txt: error 63 at step 34
  // creating data/c.mid: file not found".
  outcome.failure_line = shown_file_ + ": error " + std::to_string(error.number) + " at step " +
                         std::to_string(step) + created_at(step) + ": " + meaning;
  return outcome;
}

// The ending is joined on before quoting, so that any quotes enclose the whole name.
std::string FailureLines::output(std::string_view ending) const {
  return quoted_name(output_base_ + std::string(ending), command_line_);
}

std::string FailureLines::created_at(std::uint16_t step) const {
  for (const OutputCreation& creation : kOutputCreations) {
    if (creation.step == step) return " creating " + output(creation.ending);
  }
  return "";
}

}  // namespace zubrik::command_line
