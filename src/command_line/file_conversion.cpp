#include "command_line/file_conversion.h"

#include <array>
#include <string>
#include <vector>

#include "command_line/answering_window.h"
#include "command_line/counting_files.h"
#include "command_line/error_meanings.h"
#include "command_line/item_count_scan.h"
#include "command_line/item_count_words.h"
#include "console/line_entry.h"
#include "console/text_console.h"
#include "conversion/conversion_run.h"
#include "core/key_codes.h"
#include "core/run_error.h"
#include "core/run_position.h"
#include "program/message_text.h"
#include "textio/channel_table.h"

namespace zubrik::command_line {
namespace {

constexpr std::string_view kInputExtension = ".txt";
constexpr std::array<std::string_view, 4> kOutputEndings{".mif", ".mid", "_2.mif", "_2.mid"};
constexpr char kQuote = '"';

// The base name typed between double quotes, so that a comma or a colon in it stays part
// of the name (an answer of its own outside quotes).
std::string quoted_answer(std::string_view base_name) {
  return std::string(1, kQuote) + std::string(base_name) + kQuote;
}

// Why the console could not be given this base name as its first answer, if it cannot: a
// double quote would end the quoted answer, a byte below 32 is an editing key, and the
// line entry holds 255 bytes.
std::optional<std::string> answer_problem(std::string_view base_name) {
  for (const char byte : base_name) {
    if (byte == kQuote) return "a base name with a double quote cannot be the console's answer";
    if (static_cast<std::uint8_t>(byte) < core::kFirstCharacterCode) {
      return "a base name with a control character cannot be the console's answer";
    }
  }
  if (quoted_answer(base_name).size() > console::kLongestEntry) {
    return "the base name is longer than the console's answer (" +
           std::to_string(console::kLongestEntry - 2) + " bytes)";
  }
  return std::nullopt;
}

std::string_view kind_text(host::NameKind kind) {
  switch (kind) {
    case host::NameKind::folder: return "a folder";
    case host::NameKind::symbolic_link: return "a symbolic link";
    default: return "not a regular file";
  }
}

// The run's records, cells and reports, passed on to the batch's sink.
class ProgressRelay final : public conversion::RunProgress {
 public:
  explicit ProgressRelay(ProgressSink& sink) : sink_(sink) {}
  void report() override { sink_.records_done(records); }

 private:
  ProgressSink& sink_;
};

class FileConversion {
 public:
  FileConversion(std::string_view file, const Options& options, host::Host& host,
                 host::HostCommandLine& command_line, ProgressSink& progress,
                 const std::atomic<bool>& stop)
      : file_(file),
        options_(options),
        host_(host),
        command_line_(command_line),
        sink_(progress),
        stop_(stop) {}

  FileOutcome perform() {
    const std::optional<std::string> input = command_line_.program_text(file_);
    if (!input) return refused("the name has no form in the Japanese code page (CP932)");
    base_name_ = input->substr(0, input->size() - kInputExtension.size());
    if (const std::optional<std::string> problem = answer_problem(base_name_)) {
      return refused(*problem);
    }

    const ItemCountScan scan = scan_item_count(host_.files, *input, item_count_request());
    if (scan.failure) return run_error(scan.failure->error, scan.failure->step);
    if (!scan.finding.items) return refused(refusal_text(scan.finding, scan.records));
    if (options_.replace) {
      if (std::optional<FileOutcome> refusal = remove_earlier_outputs()) return *refusal;
    }
    FileOutcome outcome = run(*scan.finding.items);
    const std::string note = note_text(scan.finding);
    if (outcome.result == FileResult::converted && !note.empty()) {
      outcome.failure_line = file_ + ": converted although " + command_line_.locale_text(note);
    }
    return outcome;
  }

 private:
  conversion::ItemCountRequest item_count_request() const {
    return {options_.items, options_.trust_items, options_.allow_short};
  }

  // Every output name is looked at before any is removed: one that is not a regular
  // file fails the file with nothing touched.
  std::optional<FileOutcome> remove_earlier_outputs() {
    std::vector<std::string> existing;
    for (const std::string_view ending : kOutputEndings) {
      const std::string name = base_name_ + std::string(ending);
      const host::NameKind kind = command_line_.name_kind(name);
      if (kind == host::NameKind::absent) continue;
      if (kind != host::NameKind::regular_file) {
        return refused(command_line_.locale_text(name) + " is " + std::string(kind_text(kind)) +
                       "; --replace removes only regular files, so nothing was touched");
      }
      existing.push_back(name);
    }
    for (const std::string& name : existing) {
      if (!command_line_.remove_regular_file(name).ok) {
        return refused("--replace could not remove " + command_line_.locale_text(name));
      }
    }
    return std::nullopt;
  }

  FileOutcome run(int items) {
    CountingFiles files(host_.files);
    AnsweringWindow window({quoted_answer(base_name_), std::to_string(items)}, stop_);
    console::TextConsole console(window);
    textio::ChannelTable channels(files, options_.unbuffered ? textio::OutputBuffering::per_item
                                                             : textio::OutputBuffering::buffered);
    core::RunPosition position;
    ProgressRelay progress(sink_);
    conversion::RunContext context{console, channels, position, &progress};

    FileOutcome outcome;
    outcome.result = FileResult::converted;
    host_.process.reset_floating_point();
    try {
      conversion::conversion_run(context);
    } catch (const core::RunError& error) {
      outcome = run_error(error, core::reported_step(error, position));
    } catch (const core::BreakRequested&) {
      outcome = stopped(position.step);
    } catch (const core::WindowClosed&) {
      outcome = window.answer_refused()
                    ? refused("the console asked again for an answer (base name or item count)")
                    : stopped(position.step);
    }
    // The run end: the window, then every channel in ascending order.
    window.close();
    channels.close_all();
    const std::optional<core::RunError>& refused = channels.refused_at_close();
    if (refused && outcome.result == FileResult::converted) {
      outcome = run_error(*refused, core::reported_step(*refused, position));
    }

    outcome.records = progress.records;
    outcome.cells = progress.cells;
    outcome.bytes_written = files.bytes_written();
    sink_.records_done(progress.records);
    return outcome;
  }

  FileOutcome refused(const std::string& reason) const {
    FileOutcome outcome;
    outcome.result = FileResult::failed;
    outcome.failure_line = file_ + ": not converted: " + reason;
    return outcome;
  }

  FileOutcome stopped(std::uint16_t step) const {
    FileOutcome outcome;
    outcome.result = FileResult::failed;
    outcome.step = step;
    outcome.failure_line = file_ + ": stopped at step " + std::to_string(step) +
                           "; its outputs end there, each with its end-of-file byte";
    return outcome;
  }

  FileOutcome run_error(const core::RunError& error, std::uint16_t step) const {
    FileOutcome outcome;
    outcome.result = FileResult::failed;
    outcome.error_number = error.number;
    outcome.step = step;
    const std::optional<std::string> text =
        program::message_text(host_.settings, host_.message_library, error.number);
    const std::string meaning =
        text ? command_line_.locale_text(*text) : std::string(built_in_meaning(error.number));
    outcome.failure_line = file_ + ": error " + std::to_string(error.number) + " at step " +
                           std::to_string(step) + ": " + meaning;
    return outcome;
  }

  std::string file_;
  const Options& options_;
  host::Host& host_;
  host::HostCommandLine& command_line_;
  ProgressSink& sink_;
  const std::atomic<bool>& stop_;
  std::string base_name_;
};

}  // namespace

FileOutcome convert_file(std::string_view file, const Options& options, host::Host& host,
                         host::HostCommandLine& command_line, ProgressSink& progress,
                         const std::atomic<bool>& stop) {
  return FileConversion(file, options, host, command_line, progress, stop).perform();
}

}  // namespace zubrik::command_line
