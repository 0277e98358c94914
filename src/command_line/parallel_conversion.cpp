#include "command_line/parallel_conversion.h"

#include <functional>
#include <memory>
#include <vector>

#include "command_line/conversion_plan.h"
#include "command_line/given_answers.h"
#include "command_line/held_outputs.h"
#include "command_line/output_names.h"
#include "command_line/range_input.h"
#include "command_line/range_outputs.h"
#include "command_line/range_reading_check.h"
#include "command_line/record_ranges.h"
#include "command_line/work_on_threads.h"
#include "conversion/conversion_run.h"
#include "core/run_position.h"
#include "program/run_driver.h"

namespace zubrik::command_line {
namespace {

constexpr std::string_view kInputExtension = ".txt";

// The item counts whose records a range's run converts: above 191 the header's column
// names end the run (step 27), below -3 its first record's cells do (step 88).
constexpr std::int16_t kLeastItems = -3;
constexpr std::int16_t kMostItems = 191;

// Where the serial run stands when it has converted the records before a range and not
// begun the range's first: at the end-of-file test of step 50 on its first pass, of 105
// on every later one.
constexpr std::uint16_t kBeforeTheFirstRecord = 50;
constexpr std::uint16_t kBetweenRecords = 105;

// How a run ended, as its driver told it.
class NotedEnding final : public program::RunEnding {
 public:
  enum class Kind : std::uint8_t { completed, run_error, break_taken };

  // `at_run_end` is told, as the run end begins, whether the run completed.
  NotedEnding(const core::RunPosition& position, std::function<void(bool completed)> at_run_end)
      : position_(position), at_run_end_(std::move(at_run_end)) {}

  void run_error(const core::RunError& error) override {
    kind = Kind::run_error;
    error_ = error;
    step = core::reported_step(error, position_);
  }
  void break_taken() override {
    kind = Kind::break_taken;
    step = position_.step;
  }
  void window_closed() override { break_taken(); }
  void close_window() override { at_run_end_(kind == Kind::completed); }
  void refused_at_close(const core::RunError& error) override {
    if (kind == Kind::completed) run_error(error);
  }

  Kind kind = Kind::completed;
  std::optional<core::RunError> error_;
  std::uint16_t step = 0;

 private:
  const core::RunPosition& position_;
  std::function<void(bool)> at_run_end_;
};

// A range's records and cells, its records told on to the file's count as the run goes.
class RangeProgress final : public conversion::RunProgress {
 public:
  explicit RangeProgress(std::atomic<std::uint64_t>& told) : told_(told) {}
  void report() override { tell(); }
  void tell() {
    told_ += records - told_here_;
    told_here_ = records;
  }

 private:
  std::atomic<std::uint64_t>& told_;
  std::uint64_t told_here_ = 0;
};

// What a range's run came to.
struct RangeResult {
  bool converted = false;  // false: left out behind an earlier range's ending
  bool as_planned = false;
  NotedEnding::Kind kind = NotedEnding::Kind::completed;
  std::optional<core::RunError> error;
  std::uint16_t step = 0;
  std::optional<ReadingChange> change;
  OutputBytes written{};
  std::uint64_t records = 0;       // converted
  std::uint64_t cells = 0;
  std::uint64_t records_read = 0;  // by its reading check
  // Its run gave more bytes than its place holds, of records rewritten after the sizing
  // pass: what lies beyond its place was left out, so none of its bytes are kept.
  bool overran = false;
};

class Conversion {
 public:
  explicit Conversion(const ParallelConversion& given)
      : given_(given),
        run_name_(given.base_name + std::string(kInputExtension)),
        names_(output_names(given.base_name)) {}

  std::optional<ParallelEnding> perform() {
    if (given_.threads.threads < 2 || given_.item_count < kLeastItems ||
        given_.item_count > kMostItems || names_.size() != kOutputCount) {
      return std::nullopt;
    }
    const host::HostResult<host::FileHandle> opened = given_.input.open_for_reading(run_name_);
    if (!opened.ok) return std::nullopt;
    input_ = opened.value;
    const host::HostResult<std::uint64_t> length = given_.input.length(input_);
    if (!length.ok || length.value < given_.threads.least_input_bytes) return std::nullopt;
    const std::uint64_t most_ranges =
        std::uint64_t{given_.threads.threads} * kRangesPerThread;
    const std::uint64_t count =
        std::min(most_ranges, length.value / std::max<std::uint64_t>(1, given_.threads.least_range_bytes));
    if (count < 2) return std::nullopt;
    const std::optional<InputRanges> ranges =
        cut_into_ranges(given_.input, input_, length.value, static_cast<std::size_t>(count));
    if (!ranges || ranges->ranges.size() < 2) return std::nullopt;
    const SizingPass pass{given_.input,   input_,      run_name_,  given_.scan, given_.item_count,
                          given_.process, given_.stop, given_.keys};
    std::optional<ConversionPlan> plan = plan_conversion(pass, *ranges, given_.threads.threads);
    if (!plan) return std::nullopt;
    plan_ = std::move(*plan);
    return convert();
  }

 private:
  std::optional<ParallelEnding> convert() {
    RangeInput header_only(given_.creating, input_, plan_.header_end,
                           {plan_.header_end, plan_.header_end});
    HeldOutputs held(header_only);
    if (std::optional<ParallelEnding> ending = prologue(held)) return ending;
    if (held.refused() || held.outputs().size() != kOutputCount || !allocate(held)) {
      held.close_held();
      return std::nullopt;
    }
    convert_ranges();
    return ending(held);
  }

  // Steps 4 to 49 and the run's end on the header line alone. The file's ending when the
  // run did not complete and no write was refused.
  std::optional<ParallelEnding> prologue(HeldOutputs& held) {
    const RangePlan no_records;
    GivenAnswers answers(given_.base_name, given_.item_count, given_.stop);
    RangeReadingCheck check(given_.scan, no_records, RangeReadingCheck::HeaderLine::looked_at);
    textio::ChannelTable channels(held, given_.buffering, {given_.scan.line_ends, &check});
    core::RunPosition position;
    conversion::RunContext context{answers, channels, position, nullptr};
    context.datum = given_.datum;
    context.keys = given_.keys;
    NotedEnding noted(position, [&](bool completed) {
      if (completed) held.hold();
    });
    given_.process.reset_floating_point();
    program::drive_conversion(context, noted);
    if (noted.kind == NotedEnding::Kind::completed || held.refused()) return std::nullopt;
    ParallelEnding ending;
    ending.step = noted.step;
    if (check.change()) {
      ending.kind = ParallelEnding::Kind::changed;
      ending.change = check.change();
    } else if (noted.kind == NotedEnding::Kind::run_error) {
      ending.kind = ParallelEnding::Kind::run_error;
      ending.error = noted.error_;
    } else {
      ending.kind = ParallelEnding::Kind::stopped;
    }
    ending.bytes_written = held.bytes();
    return ending;
  }

  // Every range's place in every output, behind the headers; every output its final
  // length on the disk, with its 0x1A.
  bool allocate(HeldOutputs& held) {
    const std::size_t ranges = plan_.ranges.size();
    places_.assign(ranges, {});
    for (std::size_t output = 0; output < kOutputCount; ++output) {
      const HeldOutputs::Output& file = held.outputs()[output];
      std::uint64_t at = file.length;
      for (std::size_t range = 0; range < ranges; ++range) {
        places_[range][output] = RangePlace{file.file, file.length, at, 0};
        at += plan_.ranges[range].bytes[output];
      }
      const std::uint64_t length = at + 1;
      // Each range's parts end where its bytes are planned to end (the last one's with
      // the 0x1A): bytes beyond, of a run that writes more, go as writes at offsets.
      for (std::size_t range = 0; range + 1 < ranges; ++range) {
        places_[range][output].mapped_end = places_[range + 1][output].start;
        places_[range][output].next_place = places_[range + 1][output].start;
      }
      places_[ranges - 1][output].mapped_end = length;
      if (!given_.creating.allocate(file.file, length).ok) return false;
    }
    return true;
  }

  void convert_ranges() {
    const std::size_t ranges = plan_.ranges.size();
    results_.assign(ranges, {});
    halts_ = std::make_unique<std::atomic<bool>[]>(ranges);
    first_unplanned_ = ranges;
    std::uint64_t told = 0;
    work_on_threads(
        given_.threads.threads, ranges, [&](std::size_t range) { convert_range(range); },
        [&] {
          const std::uint64_t records = records_told_.load();
          if (records == told) return;
          told = records;
          given_.progress.records_done(records);
        });
  }

  void convert_range(std::size_t index) {
    if (index > first_unplanned_.load()) return;  // behind an ending: left out
    const RangePlan& range = plan_.ranges[index];
    RangeResult& result = results_[index];
    result.converted = true;
    given_.process.reset_floating_point();
    RangeInput input(given_.input, input_, plan_.header_end, range.input);
    RangeOutputs outputs(input, names_, places_[index], given_.threads.mapped_part_bytes);
    GivenAnswers answers(given_.base_name, given_.item_count, given_.stop, &halts_[index]);
    RangeReadingCheck check(given_.scan, range, RangeReadingCheck::HeaderLine::passed_over);
    textio::ChannelTable channels(outputs, given_.buffering, {given_.scan.line_ends, &check});
    core::RunPosition position;
    RangeProgress progress(records_told_);
    conversion::RunContext context{answers, channels, position, &progress};
    context.datum = given_.datum;
    context.keys = given_.keys;
    NotedEnding noted(position, [&](bool) { outputs.run_end_begins(); });
    program::drive_conversion(context, noted);
    progress.tell();

    if (noted.kind == NotedEnding::Kind::completed) check.check_the_end();
    result.kind = noted.kind;
    result.error = noted.error_;
    result.step = noted.kind == NotedEnding::Kind::completed ? position.step : noted.step;
    result.change = check.change();
    for (std::size_t output = 0; output < kOutputCount; ++output) {
      result.written[output] = outputs.written(output);
    }
    result.records = progress.records;
    result.cells = progress.cells;
    result.records_read = check.records();
    for (std::size_t output = 0; output < kOutputCount; ++output) {
      result.overran |= !range.to_the_end && result.written[output] > range.bytes[output];
    }
    result.as_planned = noted.kind == NotedEnding::Kind::completed && !result.change &&
                        (range.to_the_end || result.written == range.bytes);
    if (!result.as_planned) end_at(index);
  }

  // The file ends in range `index` at the latest: the ranges behind it stop.
  void end_at(std::size_t index) {
    std::size_t first = first_unplanned_.load();
    while (index < first && !first_unplanned_.compare_exchange_weak(first, index)) {
    }
    for (std::size_t later = index + 1; later < plan_.ranges.size(); ++later) halts_[later] = true;
  }

  // The ranges' endings in record order; the outputs ended behind the last range kept.
  ParallelEnding ending(HeldOutputs& held) {
    const std::size_t ranges = plan_.ranges.size();
    std::size_t last = 0;
    ParallelEnding ending;
    while (last < ranges) {
      const RangeResult& result = results_[last];
      if (!result.overran) {
        ending.records += result.records;
        ending.cells += result.cells;
      }
      if (!result.as_planned) break;
      ++last;
    }
    if (last == ranges) {
      last = ranges - 1;  // every range as planned: the file is converted
    } else {
      ending_of(results_[last], last, ending);
    }
    for (std::size_t output = 0; output < kOutputCount; ++output) {
      const std::uint64_t kept = results_[last].overran ? 0 : results_[last].written[output];
      held.end_at(output, places_[last][output].start + kept);
    }
    ending.bytes_written = held.bytes();
    return ending;
  }

  // The file's ending where range `index` did not end as planned.
  void ending_of(const RangeResult& result, std::size_t index, ParallelEnding& ending) const {
    ending.step = result.step;
    if (result.overran) {
      ending.kind = ParallelEnding::Kind::changed;
      ending.step = index == 0 ? kBeforeTheFirstRecord : kBetweenRecords;
      ReadingChange change;
      change.kind = ReadingChange::Kind::records_rewritten;
      ending.change = change;
    } else if (result.change) {
      ending.kind = ParallelEnding::Kind::changed;
      ending.change = result.change;
    } else if (result.kind == NotedEnding::Kind::run_error) {
      ending.kind = ParallelEnding::Kind::run_error;
      ending.error = result.error;
    } else if (result.kind == NotedEnding::Kind::break_taken) {
      ending.kind = ParallelEnding::Kind::stopped;
      // Stopped before its first record, it ended where the ranges before it ended.
      if (result.records_read == 0) {
        ending.step = index == 0 ? kBeforeTheFirstRecord : kBetweenRecords;
      }
    } else {
      // Completed, its records read as sized, but other bytes written: they were
      // rewritten after the sizing pass read them.
      ending.kind = ParallelEnding::Kind::changed;
      ReadingChange change;
      change.kind = ReadingChange::Kind::records_rewritten;
      ending.change = change;
    }
  }

  const ParallelConversion& given_;
  std::string run_name_;
  std::vector<std::string> names_;
  host::FileHandle input_ = 0;
  ConversionPlan plan_;
  std::vector<std::array<RangePlace, kOutputCount>> places_;
  std::vector<RangeResult> results_;
  std::unique_ptr<std::atomic<bool>[]> halts_;
  std::atomic<std::size_t> first_unplanned_{0};
  std::atomic<std::uint64_t> records_told_{0};
};

}  // namespace

std::optional<ParallelEnding> convert_on_threads(const ParallelConversion& conversion) {
  return Conversion(conversion).perform();
}

}  // namespace zubrik::command_line
