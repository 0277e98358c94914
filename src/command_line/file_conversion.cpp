#include "command_line/file_conversion.h"

#include <memory>
#include <string>
#include <variant>

#include "command_line/counting_files.h"
#include "command_line/dataset_conversion.h"
#include "command_line/dataset_outputs.h"
#include "command_line/failure_lines.h"
#include "command_line/given_answers.h"
#include "command_line/input_opened_once.h"
#include "command_line/input_words.h"
#include "command_line/item_count_scan.h"
#include "command_line/item_count_words.h"
#include "command_line/output_files.h"
#include "command_line/output_names.h"
#include "command_line/parallel_conversion.h"
#include "command_line/reading_check.h"
#include "conversion/conversion_run.h"
#include "core/run_error.h"
#include "core/run_position.h"
#include "program/run_driver.h"
#include "textio/channel_table.h"

namespace zubrik::command_line {
namespace {

constexpr std::string_view kInputExtension = ".txt";

// What a stop leaves of the outputs without --replace; with it the outputs' settlement
// says what became of them.
constexpr std::string_view kStopLeavesOutputs =
    "its outputs end there, each with its end-of-file byte";

// What a failure or a stop leaves of the GDAL datasets (--format).

std::string_view kind_text(host::NameKind kind) {
  switch (kind) {
    case host::NameKind::folder: return "a folder";
    case host::NameKind::symbolic_link: return "a symbolic link";
    default: return "not a regular file";
  }
}

class FileConversion {
 public:
  FileConversion(std::string_view file, const Options& options, host::Host& host,
                 host::HostCommandLine& command_line, ProgressSink& progress,
                 const std::atomic<bool>& stop, const FileThreads& threads)
      : options_(options),
        host_(host),
        command_line_(command_line),
        sink_(progress),
        stop_(stop),
        threads_(threads),
        lines_(file, host, command_line) {}

  FileOutcome perform() {
    const std::optional<std::string> input = command_line_.program_text(lines_.file());
    if (!input) return lines_.refused("the name has no form in the Japanese code page (CP932)");
    base_name_ = input->substr(0, input->size() - kInputExtension.size());
    std::optional<DatasetOutputs> datasets;
    if (options_.format) {
      std::variant<DatasetOutputs, std::string> into =
          dataset_outputs_for(options_, command_line_, base_name_);
      if (std::string* refusal = std::get_if<std::string>(&into)) return lines_.refused(*refusal);
      datasets.emplace(std::move(std::get<DatasetOutputs>(into)));
    }
    // The scan and the run read the one file given, whatever the letter case of its ".txt".
    InputOpenedOnce files(host_.files, *input, base_name_ + std::string(kInputExtension));

    const ItemCountScan scan = scan_item_count(files, *input, item_count_request(), stop_);
    if (scan.failure) return lines_.run_error(scan.failure->error, scan.failure->step);
    if (scan.stopped_at) return lines_.stopped_before_any_output(*scan.stopped_at);
    if (scan.mixed_line_ends) return lines_.refused(mixed_line_ends_text(*scan.mixed_line_ends));
    if (!scan.finding.items) return lines_.refused(refusal_text(scan.finding, scan.records));
    if (options_.replace) {
      if (std::optional<FileOutcome> refusal = refuse_unreplaceable_outputs()) return *refusal;
    }
    if (scan.headerless) files.put_empty_header_line_in_front();
    const auto items = static_cast<std::int16_t>(*scan.finding.items);
    FileOutcome outcome =
        datasets ? into_datasets(files, scan, items, *datasets) : run(files, scan, items);
    const std::string note = note_text(scan.finding);
    if (outcome.result == FileResult::converted && !note.empty()) {
      outcome.failure_line =
          lines_.shown_file() + ": converted although " + command_line_.locale_text(note);
    }
    return outcome;
  }

 private:
  conversion::ItemCountRequest item_count_request() const {
    return {options_.items, options_.trust_items, options_.allow_short};
  }

  // The records as the features of GDAL datasets.
  FileOutcome into_datasets(InputOpenedOnce& input, const ItemCountScan& scan, std::int16_t items,
                            DatasetOutputs& outputs) {
    ReadingCheck check(scan);
    textio::ChannelTable channels(input, textio::OutputBuffering::buffered,
                                  {scan.line_ends, &check});
    const std::string input_name = base_name_ + std::string(kInputExtension);
    return convert_into_datasets(
        {channels, check, input_name, items, outputs, options_, host_, command_line_, sink_, stop_},
        [&](std::uint16_t) -> const FailureLines& { return lines_; }, lines_);
  }

  // Before anything is written, every output name must be free or a regular file, which
  // --replace puts a new file in place of once the conversion has completed.
  std::optional<FileOutcome> refuse_unreplaceable_outputs() {
    for (const std::string_view ending : kOutputEndings) {
      const host::NameKind kind = command_line_.name_kind(base_name_ + std::string(ending));
      if (kind == host::NameKind::absent || kind == host::NameKind::regular_file) continue;
      return lines_.refused(lines_.output(ending) + " is " + std::string(kind_text(kind)) +
                            "; --replace removes only regular files, so nothing was touched");
    }
    return std::nullopt;
  }

  // A completed run is converted only once its outputs are in place and still the files
  // it wrote; with --replace a failed run's new outputs give way to the earlier ones.
  void settle_outputs(OutputFiles& outputs, FileOutcome& outcome) const {
    if (outcome.result != FileResult::converted) {
      const std::string note = outputs.discard();
      if (!note.empty()) outcome.failure_line += "; " + note;
      return;
    }
    if (const std::optional<std::string> lost = outputs.settle()) {
      outcome.result = FileResult::failed;
      outcome.failure_line = lines_.shown_file() + ": " + *lost;
    }
  }

  // The conversion run with the base name and count as its answers, the channels
  // buffered unless --unbuffered, reading the input with the scan's line ends and
  // checking its lines against the scan's, its outputs watched (output_files.h).
  textio::OutputBuffering buffering() const {
    return options_.unbuffered ? textio::OutputBuffering::per_item
                               : textio::OutputBuffering::buffered;
  }

  FileOutcome run(InputOpenedOnce& input, const ItemCountScan& scan, std::int16_t items) {
    if (threads_.threads > 1) {
      if (std::optional<FileOutcome> outcome = run_on_threads(input, scan, items)) return *outcome;
    }
    CountingFiles files(input);
    OutputFiles outputs(files, command_line_, output_names(base_name_), options_.replace);
    GivenAnswers answers(base_name_, items, stop_);
    ReadingCheck check(scan);
    textio::ChannelTable channels(outputs, buffering(), {scan.line_ends, &check});
    core::RunPosition position;
    ProgressRelay progress(sink_);
    conversion::RunContext context{answers, channels, position, &progress};
    context.datum = options_.datum;
    context.keys = options_.keys;
    OutcomeOfRun ending(lines_, position, options_.replace ? "" : kStopLeavesOutputs);

    host_.process.reset_floating_point();
    program::drive_conversion(context, ending);

    if (ending.steps_completed) check.check_the_end();
    if (check.change()) {
      ending.outcome = lines_.refused(changed_text(*check.change()));
      ending.outcome.step = position.step;
    }
    FileOutcome& outcome = ending.outcome;
    settle_outputs(outputs, outcome);
    outcome.records = progress.records;
    outcome.cells = progress.cells;
    outcome.bytes_written = files.bytes_written();
    sink_.records_done(progress.records);
    return outcome;
  }

  // The file on several threads, as the serial run would convert it; nothing when it is
  // converted serially after all (whatever outputs that attempt created are removed).
  std::optional<FileOutcome> run_on_threads(InputOpenedOnce& input, const ItemCountScan& scan,
                                            std::int16_t items) {
    CountingFiles files(input);
    OutputFiles outputs(files, command_line_, output_names(base_name_), options_.replace);
    const std::optional<ParallelEnding> ending =
        convert_on_threads({input, outputs, host_.process, scan, base_name_, items, buffering(),
                            stop_, sink_, threads_, options_.datum, options_.keys});
    if (!ending) {
      outputs.withdraw();
      return std::nullopt;
    }
    FileOutcome outcome;
    outcome.result = FileResult::converted;
    const std::string_view stop_leaves = options_.replace ? "" : kStopLeavesOutputs;
    switch (ending->kind) {
      case ParallelEnding::Kind::completed: break;
      case ParallelEnding::Kind::run_error:
        outcome = lines_.run_error(*ending->error, ending->step);
        break;
      case ParallelEnding::Kind::stopped:
        outcome = lines_.stopped(ending->step, stop_leaves);
        break;
      case ParallelEnding::Kind::changed:
        outcome = lines_.refused(changed_text(*ending->change));
        outcome.step = ending->step;
        break;
    }
    settle_outputs(outputs, outcome);
    outcome.records = ending->records;
    outcome.cells = ending->cells;
    outcome.bytes_written = ending->bytes_written;
    sink_.records_done(ending->records);
    return outcome;
  }

  const Options& options_;
  host::Host& host_;
  host::HostCommandLine& command_line_;
  ProgressSink& sink_;
  const std::atomic<bool>& stop_;
  FileThreads threads_;
  FailureLines lines_;
  std::string base_name_;
};

}  // namespace

FileOutcome convert_file(std::string_view file, const Options& options, host::Host& host,
                         host::HostCommandLine& command_line, ProgressSink& progress,
                         const std::atomic<bool>& stop, const FileThreads& threads) {
  return FileConversion(file, options, host, command_line, progress, stop, threads).perform();
}

}  // namespace zubrik::command_line
