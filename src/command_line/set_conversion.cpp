/*
 * Converts several input files as one: each is scanned for its item count, the files are joined
 * into a single input, and one conversion run reads that input. convert_set() builds a
 * SetConversion and calls perform(), which counts all files, checks the outputs and then goes to
 * run() for MIF or to into_datasets() for --format. The scans collected in files_ and merged in
 * joined_scan_ tell the run what it must read, and the lines counted on the way lead a failure
 * back to its file. set_item_counts_refusal() is a pass of its own with its own scans, sharing
 * only the request they are made with.
 */
#include "command_line/set_conversion.h"

#include <map>
#include <memory>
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
#include "command_line/joined_input.h"
#include "command_line/output_files.h"
#include "command_line/output_names.h"
#include "command_line/quoted_name.h"
#include "command_line/reading_check.h"
#include "conversion/conversion_run.h"
#include "program/run_driver.h"
#include "textio/channel_table.h"

namespace zubrik::command_line {
namespace {

// The joined input goes by NAME plus this ending, NAME "OUT" giving "OUT.txt". perform() and
// into_datasets() both build the name from it, so they agree.
constexpr std::string_view kInputExtension = ".txt";
constexpr std::string_view kNoOutputWritten = "no output was written";
// The channel whose lines CountedLines counts; a line of another channel goes to the reading check
// but must not shift the record number lines_at() derives.
constexpr int kMeshFile = 1;

// Both scans of a file ask through this, so set_item_counts_refusal() and SetConversion::count()
// judge it by the same options.
conversion::ItemCountRequest item_count_request(const Options& options) {
  return {options.items, options.trust_items, options.allow_short};
}

// One file of the set, open once, and what its scan found.
struct CountedFile {
  std::string name;  // CP932
  // Behind a pointer so that the input stays at its address when the CountedFile is moved into
  // files_ or that vector grows. It lives there until the set is done, so what the scan opened is
  // still held for the run.
  std::unique_ptr<InputOpenedOnce> input;
  ItemCountScan scan;
};

// The lines the run reads, passed on to the reading check and counted, so that a failure
// can name the file its record came from.
class CountedLines final : public textio::LineWatch {
 public:
  explicit CountedLines(ReadingCheck& check) : check_(check) {}
  void line_read(int channel, std::string_view line) override {
    if (channel == kMeshFile) ++lines_;
    check_.line_read(channel, line);
  }
  std::int64_t lines() const { return lines_; }

 private:
  ReadingCheck& check_;
  std::int64_t lines_ = 0;
};

// How the set's run ended: a run-time error or a stop, to be told once the file it came
// from is known.
class SetRunEnding final : public program::RunEnding {
 public:
  void run_error(const core::RunError& error) override {
    // The first failure is the one told; a later one changes nothing here.
    if (!failure) failure = Failure{error, false};
    steps_completed = false;
  }
  void break_taken() override { stop(); }
  void window_closed() override { stop(); }
  // Leaves steps_completed as it is: a refusal at the close does not mean that a step was cut
  // short, so run() may still check the end of the reading.
  void refused_at_close(const core::RunError& error) override {
    if (!failure) failure = Failure{error, false};
  }

  struct Failure {
    core::RunError error;
    bool stopped = false;
  };
  std::optional<Failure> failure;
  bool steps_completed = true;

 private:
  void stop() {
    // The RunError is only a filler: run() looks at `stopped` first and then takes the step from
    // the run's position.
    if (!failure) failure = Failure{core::RunError{}, true};
    steps_completed = false;
  }
};

// The set's files scanned, in CP932, as one input for the run, and the failure lines of each.
class SetConversion {
 public:
  SetConversion(const Options& options, host::Host& host, host::HostCommandLine& command_line,
                ProgressSink& progress, const std::atomic<bool>& stop)
      : options_(options), host_(host), command_line_(command_line), sink_(progress), stop_(stop) {
    // One FailureLines for each file, all made here, so index i names the same file in
    // options.files, lines_ and files_, and references into lines_ stay valid. `into` must be set.
    for (const std::string& file : options.files) {
      lines_.emplace_back(file, host, command_line, *options.into);
    }
  }

  FileOutcome perform() {
    const std::optional<std::string> into = command_line_.program_text(*options_.into);
    if (!into) {
      // A failure that belongs to no one file is told under the first.
      return lines_.front().refused(
          "the name of --into has no form in the Japanese code page (CP932)");
    }
    base_name_ = *into;
    // Stops at the first file that fails; past this loop files_ holds every file, which items()
    // and lines_of_record() rely on.
    for (std::size_t i = 0; i < options_.files.size(); ++i) {
      if (std::optional<FileOutcome> refusal = count(i)) return *refusal;
    }
    std::optional<DatasetOutputs> datasets;
    // With --format the names to check are the datasets' own, so the four MIF names are not looked
    // at.
    if (options_.format) {
      std::variant<DatasetOutputs, std::string> outputs =
          dataset_outputs_for(options_, command_line_, base_name_);
      if (std::string* refusal = std::get_if<std::string>(&outputs)) {
        return lines_.front().refused(*refusal);
      }
      datasets.emplace(std::move(std::get<DatasetOutputs>(outputs)));
    } else if (std::optional<FileOutcome> refusal = refuse_taken_outputs()) {
      return *refusal;
    }
    std::vector<SetFile> set_files;
    for (CountedFile& file : files_) {
      const host::HostResult<host::FileHandle> open = file.input->open_for_reading(file.name);
      set_files.push_back({open.value, file.scan.headerless, file.scan.line_ends});
    }
    const JoinedParts parts = joined_parts(host_.files, set_files);
    if (parts.refused_file) {
      // set_files was filled in the order of files_, so the refused index is also the index into
      // lines_.
      return lines_[*parts.refused_file].refused("it could not be read (error " +
                                                 std::to_string(parts.refusal.host_code) + "); " +
                                                 std::string(kNoOutputWritten));
    }
    JoinedInput input(host_.files, base_name_ + std::string(kInputExtension), parts.parts,
                      joined_scan_.headerless);
    FileOutcome outcome = datasets ? into_datasets(input, *datasets) : run(input);
    // On success failure_line carries the notes, so a text there does not by itself mean that the
    // set failed.
    if (outcome.result == FileResult::converted) outcome.failure_line = notes();
    return outcome;
  }

 private:
  // The scan of file `index`; why the set fails there, if it does.
  std::optional<FileOutcome> count(std::size_t index) {
    const FailureLines& lines = lines_[index];
    const std::optional<std::string> name = command_line_.program_text(lines.file());
    if (!name) return lines.refused("the name has no form in the Japanese code page (CP932)");
    CountedFile file{*name, std::make_unique<InputOpenedOnce>(host_.files, *name, *name), {}};
    file.scan = scan_item_count(*file.input, file.name, item_count_request(options_), stop_);
    const ItemCountScan& scan = file.scan;
    // The order matters: the item count is looked at only once the scan is known to have ended by
    // itself with consistent line ends, and it must be known to exist before it is dereferenced
    // below.
    if (scan.failure) {
      FileOutcome outcome = lines.run_error(scan.failure->error, scan.failure->step);
      outcome.failure_line += "; " + std::string(kNoOutputWritten);
      return outcome;
    }
    if (scan.stopped_at) return lines.stopped_before_any_output(*scan.stopped_at);
    if (scan.mixed_line_ends) return lines.refused(mixed_line_ends_text(*scan.mixed_line_ends));
    if (!scan.finding.items) return lines.refused(refusal_text(scan.finding, scan.records));
    // With a first file of 5 items and a third of 7, the third is refused. The first has nothing
    // to be compared with, and for a later index files_ already holds it.
    if (index > 0 && *scan.finding.items != *files_.front().scan.finding.items) {
      return lines.refused("its item count " + std::to_string(*scan.finding.items) +
                           " is not the first file's " +
                           std::to_string(*files_.front().scan.finding.items) + "; " +
                           std::string(kNoOutputWritten));
    }
    // Must come before the move: `scan` refers into `file`, whose contents are gone afterwards.
    join_scan(scan, index == 0);
    files_.push_back(std::move(file));
    return std::nullopt;
  }

  // What the run must find reading the files joined: the first file's line 1, then every
  // file's records.
  void join_scan(const ItemCountScan& scan, bool first) {
    if (first) {
      joined_scan_.headerless = scan.headerless;
      joined_scan_.header_line = scan.header_line;
    }
    // A record's line in the joined input: behind the header line and the records before
    // it, where its own file had its header line or, without one, nothing.
    joined_scan_.records.join(scan.records,
                              joined_scan_.records.records() + (scan.headerless ? 1 : 0));
    joined_scan_.lengths.join(scan.lengths);
    // Once one file needs the wider reading of line ends, the whole joined input is read so; a
    // later file does not narrow it again.
    if (scan.line_ends == textio::LineEnds::carriage_return_or_line_feed) {
      joined_scan_.line_ends = scan.line_ends;
    }
  }

  // The first file's count stands for the set, since count() refused any file that differs.
  std::int16_t items() const {
    return static_cast<std::int16_t>(*files_.front().scan.finding.items);
  }

  // The converted files' notes (--allow-short, ...), one line each.
  std::string notes() const {
    std::string text;
    for (std::size_t i = 0; i < files_.size(); ++i) {
      const std::string note = note_text(files_[i].scan.finding);
      if (note.empty()) continue;
      if (!text.empty()) text += "\n";
      text += lines_[i].shown_file() + ": converted although " + command_line_.locale_text(note);
    }
    return text;
  }

  // NAME's outputs, before anything is written: without --replace none may exist; with it
  // each may be a regular file, put in place of once the set is converted.
  std::optional<FileOutcome> refuse_taken_outputs() const {
    // The first taken name decides. With --replace a regular file passes and anything else
    // present, such as a directory, refuses the set.
    for (const std::string_view ending : kOutputEndings) {
      const host::NameKind kind = command_line_.name_kind(base_name_ + std::string(ending));
      if (kind == host::NameKind::absent) continue;
      if (options_.replace && kind == host::NameKind::regular_file) continue;
      const std::string output = lines_.front().output(ending);
      return lines_.front().refused(
          options_.replace ? output +
                                 " is not a regular file; --replace removes only regular "
                                 "files, so nothing was touched"
                           : output + " exists; --replace replaces it, so nothing was written");
    }
    return std::nullopt;
  }

  // The file that holds the run's record `record` (from 1; the first file for none).
  const FailureLines& lines_of_record(std::int64_t record) const {
    // `before` is the last record number of the files up to i. With files of 3 and 2 records,
    // record 3 is in the first and record 4 in the second; 0 or less gives the first, and a number
    // past 5 the last.
    std::int64_t before = 0;
    for (std::size_t i = 0; i < files_.size(); ++i) {
      before += files_[i].scan.records.records();
      if (record <= before) return lines_[i];
    }
    return lines_[files_.size() - 1];
  }

  // The file the run was in at `step`, having read `lines` lines: the record last read,
  // or at step 51 the one it was reading.
  const FailureLines& lines_at(std::uint16_t step, std::int64_t lines) const {
    constexpr std::uint16_t kRecordRead = 51;
    // One line is the header, so after 4 lines the last record read is 3; at step 51 the record
    // being read is 4.
    const std::int64_t record = lines - 1 + (step == kRecordRead ? 1 : 0);
    return lines_of_record(record);
  }

  textio::OutputBuffering buffering() const {
    return options_.unbuffered ? textio::OutputBuffering::per_item
                               : textio::OutputBuffering::buffered;
  }

  FileOutcome run(JoinedInput& input) {
    // Each object is built on those before it: the counting files on the joined input, the outputs
    // on those, the channels on the outputs. Keep the order of declaration, as they are destroyed
    // in reverse.
    CountingFiles files(input);
    OutputFiles outputs(files, command_line_, output_names(base_name_), options_.replace, true);
    GivenAnswers answers(base_name_, items(), stop_);
    ReadingCheck check(joined_scan_);
    CountedLines lines(check);
    textio::ChannelTable channels(outputs, buffering(), {joined_scan_.line_ends, &lines});
    core::RunPosition position;
    ProgressRelay progress(sink_);
    conversion::RunContext context{answers, channels, position, &progress};
    context.datum = options_.datum;
    context.keys = options_.keys;
    SetRunEnding ending;

    // The run shares the calling process, so it must not start from floating-point settings left
    // by earlier work.
    host_.process.reset_floating_point();
    program::drive_conversion(context, ending);

    // A run cut short need not have reached the end of its input, so only a completed one is held
    // to it.
    if (ending.steps_completed) check.check_the_end();
    FileOutcome outcome;
    outcome.result = FileResult::converted;
    // Comes before the run's own failure: input that no longer matches its scan may be what made
    // the run fail, so the change is the cause to tell.
    if (check.change()) {
      outcome = lines_at(position.step, lines.lines()).refused(changed_text(*check.change()));
      outcome.step = position.step;
    } else if (ending.failure) {
      const std::uint16_t step = ending.failure->stopped
                                     ? position.step
                                     : core::reported_step(ending.failure->error, position);
      const FailureLines& named = lines_at(step, lines.lines());
      outcome = ending.failure->stopped ? named.stopped(step, "")
                                        : named.run_error(ending.failure->error, step);
    }
    // Either the outputs are discarded or they are settled. Settling can still fail, and then a
    // completed run ends as a failed set.
    if (outcome.result != FileResult::converted) {
      outcome.failure_line += "; " + outputs.discard();
    } else if (const std::optional<std::string> lost = outputs.settle()) {
      outcome.result = FileResult::failed;
      outcome.failure_line = lines_.front().shown_file() + ": " + *lost;
    }
    // Filled in last, because the branches above assign a whole new outcome and would wipe figures
    // set earlier.
    outcome.records = progress.records;
    outcome.cells = progress.cells;
    outcome.bytes_written = files.bytes_written();
    sink_.records_done(progress.records);
    return outcome;
  }

  // The records as the features of GDAL datasets.
  FileOutcome into_datasets(JoinedInput& input, DatasetOutputs& outputs) {
    ReadingCheck check(joined_scan_);
    CountedLines lines(check);
    // The channels sit directly on the joined input, without CountingFiles or OutputFiles, as the
    // results go through `outputs`.
    textio::ChannelTable channels(input, textio::OutputBuffering::buffered,
                                  {joined_scan_.line_ends, &lines});
    const std::string input_name = base_name_ + std::string(kInputExtension);
    return convert_into_datasets(
        {channels, check, input_name, items(), outputs, options_, host_, command_line_, sink_,
         stop_},
        [&](std::uint16_t step) -> const FailureLines& { return lines_at(step, lines.lines()); },
        lines_.front());
  }

  const Options& options_;
  host::Host& host_;
  host::HostCommandLine& command_line_;
  ProgressSink& sink_;
  const std::atomic<bool>& stop_;
  std::vector<FailureLines> lines_;  // of each file, in the order named
  std::vector<CountedFile> files_;   // counted, in the order named
  // Holds no item count of its own: join_scan() leaves `finding` alone, and items() asks the first
  // file.
  ItemCountScan joined_scan_;
  std::string base_name_;  // NAME, CP932
};

}  // namespace

FileOutcome convert_set(const Options& options, host::Host& host,
                        host::HostCommandLine& command_line, ProgressSink& progress,
                        const std::atomic<bool>& stop) {
  // perform() is for one call per object, as count() appends to files_ and joined_scan_.
  return SetConversion(options, host, command_line, progress, stop).perform();
}

std::optional<std::string> set_item_counts_refusal(
    const Options& options, host::HostFiles& files, host::HostCommandLine& command_line,
    const std::function<std::string(std::string_view)>& quoted) {
  // The scan wants a stop flag; this one stays false, so the pass runs through all files.
  const std::atomic<bool> no_stop{false};
  std::map<int, std::vector<std::string>> files_of_count;  // item count: its files, as named
  // The map sorts by count; this keeps the order in which the counts were first met, which the
  // text follows.
  std::vector<int> counts_in_order;
  for (const std::string& file : options.files) {
    const std::optional<std::string> name = command_line.program_text(file);
    if (!name) continue;
    InputOpenedOnce input(files, *name, *name);
    const ItemCountScan scan = scan_item_count(input, *name, item_count_request(options), no_stop);
    if (scan.failure || scan.stopped_at || scan.mixed_line_ends || !scan.finding.items) continue;
    auto& named = files_of_count[*scan.finding.items];
    // operator[] has just made an empty list for a count not seen before, so emptiness marks a new
    // one.
    if (named.empty()) counts_in_order.push_back(*scan.finding.items);
    named.push_back(quoted(file));
  }
  // Also the way out when no file could be counted.
  if (counts_in_order.size() < 2) return std::nullopt;
  std::string text = "--into needs files of one item count, and these differ:";
  for (std::size_t i = 0; i < counts_in_order.size(); ++i) {
    const std::vector<std::string>& named = files_of_count[counts_in_order[i]];
    text += i == 0 ? " " : "; ";
    for (std::size_t j = 0; j < named.size(); ++j) {
      // With A, B and C of 5 items and D of 7 the text ends "A, B and C have 5 items; D has 7
      // items": " and " goes only before the last name of a list.
      if (j > 0) text += j + 1 == named.size() ? " and " : ", ";
      text += named[j];
    }
    text +=
        (named.size() == 1 ? " has " : " have ") + std::to_string(counts_in_order[i]) + " items";
  }
  return text;
}

}  // namespace zubrik::command_line
