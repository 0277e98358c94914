// The command line's run with each mesh record formed in one go against the same run with
// every record through its steps (RecordPath::steps, the reference): the same files, the
// same write requests, the same ending at the same step, whatever the records hold,
// wherever the host raises a floating-point flag in a write request, and wherever a disk or
// one file fills up, with join keys and without. A stop is seen where the steps see it or, when the next message check
// would come while a record is formed, at that record's end.
#include <algorithm>
#include <array>
#include <atomic>
#include <cfenv>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "command_line/given_answers.h"
#include "conversion/conversion_run.h"
#include "core/run_error.h"
#include "core/run_position.h"
#include "core/step_ends.h"
#include "host/forwarding_files.h"
#include "support/limited_files.h"
#include "support/memory_files.h"
#include "textio/channel_table.h"

namespace zubrik::conversion {
namespace {

using testing::MemoryFiles;
using textio::OutputBuffering;

const std::vector<std::string> kOutputs{"M.mif", "M.mid", "M_2.mif", "M_2.mid"};

// Record r of 15 items (and the total) over several meshes; its cell codes from `codes` in
// turn.
std::string record(int r, std::string_view codes) {
  std::string line = "M   5" + std::to_string(3339 + r % 3) + std::to_string(r % 8) +
                     std::to_string((r * 3) % 8) + std::to_string(r % 10) +
                     std::to_string((r * 7) % 10) + "13201";
  for (int item = 0; item < 16; ++item) {
    const std::string value = std::to_string((r * 37 + item * 1111) % 99999);
    line += std::string(7 - value.size(), ' ') + value;
  }
  for (int cell = 0; cell < 100; ++cell) {
    line += codes[static_cast<std::size_t>(r * 5 + cell * 7) % codes.size()];
  }
  return line;
}

// A mesh file of `records` records, with `odd_record` in place of record `odd_at`.
std::string mesh_file(int records, std::string_view codes = "F1F7A9BF5",
                      const std::string& odd_record = {}, int odd_at = -1) {
  std::string file = "H  header line\r\n";
  for (int r = 0; r < records; ++r) file += (r == odd_at ? odd_record : record(r, codes)) + "\r\n";
  return file + "\x1a";
}

// Record 5339-46-11 with these 16 fields and cell codes.
std::string record_with(const std::vector<std::string>& fields, const std::string& cells) {
  std::string line = "M   55339461113201";
  for (const std::string& field : fields) line += field;
  return line + cells;
}

std::vector<std::string> fields(const std::string& odd, int at) {
  std::vector<std::string> all(16, "     42");
  all[static_cast<std::size_t>(at)] = odd;
  return all;
}

// The host under the run: a floating-point flag raised in one write request (write or
// append_part, counted from 1), as a library the host calls might leave one, or a stop
// from outside coming in it; every request recorded.
class TestFiles final : public host::ForwardingFiles {
 public:
  explicit TestFiles(host::HostFiles& files) : ForwardingFiles(files) {}

  std::optional<int> flag_at;
  int flag = FE_OVERFLOW;
  std::optional<int> stop_at;  // a stop from outside comes in this request
  std::atomic<bool>* stop = nullptr;
  std::vector<std::pair<std::string, std::size_t>> requests;

  host::HostResult<host::FileHandle> create_new(std::string_view name) override {
    const host::HostResult<host::FileHandle> created = files_.create_new(name);
    if (created.ok) names_[created.value] = std::string(name);
    return created;
  }
  host::HostResult<bool> write(host::FileHandle file, std::string_view bytes) override {
    request(file, bytes);
    return files_.write(file, bytes);
  }
  host::HostResult<std::size_t> append_part(host::FileHandle file, std::string_view bytes) override {
    request(file, bytes);
    return files_.append_part(file, bytes);
  }

 private:
  void request(host::FileHandle file, std::string_view bytes) {
    requests.emplace_back(names_[file], bytes.size());
    if (static_cast<int>(requests.size()) == flag_at) std::feraiseexcept(flag);
    if (static_cast<int>(requests.size()) == stop_at) *stop = true;
  }

  std::map<host::FileHandle, std::string> names_;
};

// A stop from outside that comes as the n-th line is read (counted from 1: the header).
class StopAtLine final : public textio::LineWatch {
 public:
  StopAtLine(std::optional<int> at, std::atomic<bool>& stop) : at_(at), stop_(stop) {}
  void line_read(int, std::string_view) override {
    if (++lines_ == at_) stop_ = true;
  }

 private:
  std::optional<int> at_;
  std::atomic<bool>& stop_;
  int lines_ = 0;
};

class CountedRecords final : public RunProgress {
 public:
  void report() override {}
};

struct Setting {
  std::string input;
  std::int16_t items = 15;
  OutputBuffering buffering = OutputBuffering::buffered;
  std::optional<int> flag_at;
  int flag = FE_OVERFLOW;
  std::optional<std::uint64_t> disk_room;
  std::map<std::string, std::uint64_t> limits;
  std::optional<int> stop_at_line;
  std::optional<int> stop_at_request;
  JoinKeys keys = JoinKeys::none;
};

struct Ending {
  std::map<std::string, std::string> files;
  std::vector<std::pair<std::string, std::size_t>> requests;
  std::optional<std::uint16_t> error;  // number, raised by the run or refused at the close
  bool stopped = false;
  std::uint16_t step = 0;
  std::uint64_t records = 0;
  std::uint64_t cells = 0;
  bool operator==(const Ending&) const = default;
};

void PrintTo(const Ending& ending, std::ostream* out) {
  *out << (ending.stopped ? "stopped" : "error ") << (ending.error ? *ending.error : 0)
       << " at step " << ending.step << " after " << ending.records << " records, "
       << ending.requests.size() << " requests";
}

Ending run(const Setting& setting, RecordPath path,
           GeometryPath geometry = GeometryPath::computed_per_record) {
  std::feclearexcept(FE_ALL_EXCEPT);
  MemoryFiles memory;
  memory.stored["M.txt"] = setting.input;
  memory.disk_room = setting.disk_room;
  testing::LimitedFiles limited(memory);
  limited.limits = setting.limits;
  TestFiles files(limited);
  files.flag_at = setting.flag_at;
  files.flag = setting.flag;
  std::atomic<bool> stop{false};
  files.stop_at = setting.stop_at_request;
  files.stop = &stop;
  StopAtLine stop_at_line(setting.stop_at_line, stop);
  textio::ChannelTable channels(files, setting.buffering,
                                {textio::LineEnds::carriage_return, &stop_at_line});
  core::RunPosition position;
  command_line::GivenAnswers answers("M", setting.items, stop);
  CountedRecords progress;
  RunContext context{answers, channels, position, &progress, geometry, path};
  context.keys = setting.keys;
  Ending ending;
  try {
    conversion_run(context);
  } catch (const core::RunError& error) {
    ending.error = error.number;
    ending.step = core::reported_step(error, position);
  } catch (const core::BreakRequested&) {
    ending.stopped = true;
    ending.step = position.step;
  }
  channels.close_all();
  if (!ending.error && !ending.stopped && channels.refused_at_close()) {
    ending.error = channels.refused_at_close()->number;
    ending.step = core::reported_step(*channels.refused_at_close(), position);
  }
  for (const std::string& name : kOutputs) {
    if (memory.stored.contains(name)) ending.files[name] = memory.stored.at(name);
  }
  ending.requests = files.requests;
  ending.records = progress.records;
  ending.cells = progress.cells;
  std::feclearexcept(FE_ALL_EXCEPT);
  return ending;
}

constexpr JoinKeys kBothKeys[] = {JoinKeys::none, JoinKeys::written};

/* ==== what the records hold ==== */

struct FileCase {
  const char* name;
  std::string input;
  std::int16_t items;
  std::optional<std::uint16_t> error;  // of the steps, to see the case does what it says
};

void PrintTo(const FileCase& c, std::ostream* out) { *out << c.name; }

class RecordPaths : public ::testing::TestWithParam<FileCase> {};

TEST_P(RecordPaths, GiveTheSameFilesRequestsAndEndingForTheseRecords) {
  for (const JoinKeys keys : kBothKeys) {
    for (const OutputBuffering buffering : {OutputBuffering::buffered, OutputBuffering::per_item}) {
      SCOPED_TRACE(keys == JoinKeys::written ? "keyed" : "without keys");
      SCOPED_TRACE(buffering == OutputBuffering::buffered ? "buffered" : "per item");
      Setting setting;
      setting.input = GetParam().input;
      setting.items = GetParam().items;
      setting.buffering = buffering;
      setting.keys = keys;
      const Ending steps = run(setting, RecordPath::steps);
      EXPECT_EQ(steps.error, GetParam().error);
      EXPECT_EQ(run(setting, RecordPath::formed_in_one_go), steps);
    }
  }
}

std::string long_records(int items, int records) {
  std::string file = "H  header line\r\n";
  for (int r = 0; r < records; ++r) {
    std::string line = "M   53394" + std::to_string(r % 8) + "1" + std::to_string(r % 10) + "13201";
    for (int item = 0; item <= items; ++item) line += item % 5 == 0 ? "  10512" : "      3";
    line += std::string(100, "F7755127E9"[r % 10]);
    file += line + "\r\n";
  }
  return file + "\x1a";
}

INSTANTIATE_TEST_SUITE_P(
    Records, RecordPaths,
    ::testing::Values(
        FileCase{"many_records", mesh_file(60), 15, std::nullopt},
        FileCase{"every_cell_written", mesh_file(40, "1234567"), 15, std::nullopt},
        FileCase{"every_cell_sea", mesh_file(40, "F"), 15, std::nullopt},
        FileCase{"an_area_value_overflowing",
                 mesh_file(30, "F1F7A9BF5", record_with(fields("   1E10", 4), std::string(100, '1')), 12),
                 15, std::uint16_t{6}},
        FileCase{"an_exponent_out_of_range",
                 mesh_file(30, "F1F7A9BF5", record_with(fields("1E99999", 14), std::string(100, '1')), 20),
                 15, std::uint16_t{6}},
        FileCase{"a_radix_form_in_the_last_field",
                 mesh_file(30, "F1F7A9BF5", record_with(fields("&HFFFFF", 14), std::string(100, '2')), 29),
                 15, std::nullopt},
        FileCase{"fields_that_are_no_plain_whole_numbers",
                 mesh_file(30, "F1F7A9BF5",
                           record_with({"    -12", "    1.5", "    2E3", "  &H1F ", "   12! ",
                                        "  -.5  ", "      +", "   1 2 ", "   7abc", " 0000  ",
                                        "       ", "   10% ", " 32768#", "  4.5D1", "   .   ",
                                        "     99"},
                                       std::string(100, '3')),
                           7),
                 15, std::nullopt},
        FileCase{"a_record_ending_among_its_fields",
                 mesh_file(30, "F1F7A9BF5", "M   5339461113201      5", 7), 15, std::nullopt},
        FileCase{"a_record_ending_among_its_cells",
                 mesh_file(30, "F1F7A9BF5", record(7, "12F").substr(0, 180), 7), 15, std::nullopt},
        FileCase{"an_empty_mesh_code", mesh_file(20, "F1F7A9BF5", "M", 3), 15, std::nullopt},
        FileCase{"a_record_ending_in_its_administrative_code",
                 mesh_file(20, "F1F7A9BF5", "M   553394611132", 4), 15, std::nullopt},
        FileCase{"a_record_ending_in_its_mesh_code", mesh_file(20, "F1F7A9BF5", "M   55339", 4),
                 15, std::nullopt},
        FileCase{"a_mesh_code_of_letters",
                 mesh_file(20, "F1F7A9BF5", "M   5A3B4C1D13201" + record(1, "9").substr(17), 5), 15,
                 std::nullopt},
        FileCase{"item_count_1", mesh_file(20), 1, std::nullopt},
        FileCase{"item_count_2", mesh_file(20), 2, std::nullopt},
        FileCase{"item_count_0", mesh_file(10), 0, std::nullopt},
        FileCase{"item_count_minus_4", mesh_file(10), -4, std::uint16_t{5}},
        // The most items a layer's header has names for: 191 (192 raises 5 at step 27).
        FileCase{"item_count_191", long_records(191, 30), 191, std::nullopt},
        FileCase{"item_count_192", long_records(192, 3), 192, std::uint16_t{5}}),
    [](const ::testing::TestParamInfo<FileCase>& info) { return info.param.name; });

/* ==== flags the host raises ==== */

// A flag raised in every write request of a run of many buffers, one run a request: the
// formed records meet it where the steps meet it, with the geometry computed per record or
// every operation checked at its step.
TEST(RecordPaths, MeetAFlagTheHostRaisesInAWriteWhereTheStepsMeetIt) {
  for (const JoinKeys keys : kBothKeys) {
    SCOPED_TRACE(keys == JoinKeys::written ? "keyed" : "without keys");
    Setting plain;
    plain.input = mesh_file(150);
    plain.keys = keys;
    const int requests = static_cast<int>(run(plain, RecordPath::steps).requests.size());
    ASSERT_GT(requests, 25);
    int injected = 0;
    int errors = 0;
    for (const int flag : {FE_OVERFLOW, FE_INVALID, FE_DIVBYZERO}) {
      for (int at = 1; at <= requests; ++at) {
        ++injected;
        Setting setting = plain;
        setting.flag_at = at;
        setting.flag = flag;
        const Ending steps = run(setting, RecordPath::steps);
        if (steps.error) ++errors;
        ASSERT_EQ(run(setting, RecordPath::formed_in_one_go), steps)
            << "flag " << flag << " in request " << at;
        ASSERT_EQ(run(setting, RecordPath::steps, GeometryPath::checked_steps), steps)
            << "flag " << flag << " in request " << at;
      }
    }
    EXPECT_GT(errors, injected * 2 / 3);  // nearly every flag was met, but those of the close
  }
}

/* ==== refused writes ==== */

// Records enough for every file to write its buffer during the run, not only at its close:
// the area layer's after 420 records, the rows' after 8192 items.
std::string records_for_every_buffer() { return mesh_file(520, "FFFFF1FF2FFFF3F"); }

// Whether the run wrote at least one full buffer of each file before the close.
void expect_buffers_written_in_the_run(const Ending& complete) {
  std::map<std::string, int> writes;
  for (const auto& [name, size] : complete.requests) ++writes[name];
  for (const std::string& name : kOutputs) EXPECT_GE(writes[name], 3) << name;  // 2 + its close
}

// One file limited at a time, to sizes around its buffers and its end: the run meets the
// refusal in that file's buffer, in the middle of a record, at its close, or at its
// end-of-file byte.
TEST(RecordPaths, CutAFileThatFillsUpBackWhereTheStepsDo) {
  for (const JoinKeys keys : kBothKeys) {
    SCOPED_TRACE(keys == JoinKeys::written ? "keyed" : "without keys");
    Setting plain;
    plain.input = records_for_every_buffer();
    plain.keys = keys;
    const Ending complete = run(plain, RecordPath::steps);
    ASSERT_FALSE(complete.error);
    expect_buffers_written_in_the_run(complete);
    for (const std::string& name : kOutputs) {
      const std::uint64_t size = complete.files.at(name).size();  // with its end-of-file byte
      for (const std::uint64_t limit :
           {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{200}, std::uint64_t{65535},
            std::uint64_t{65536}, std::uint64_t{65536 + 157}, size / 3, size / 2 + 1001, size - 2,
            size - 1, size}) {
        Setting setting = plain;
        setting.limits[name] = limit;
        const Ending steps = run(setting, RecordPath::steps);
        // A refused end-of-file byte is no error.
        EXPECT_EQ(steps.error.has_value(), limit < size - 1) << name << " limited to " << limit;
        EXPECT_EQ(run(setting, RecordPath::formed_in_one_go), steps)
            << name << " limited to " << limit;
      }
    }
  }
}

// The disk filling up, at byte counts all through the run.
TEST(RecordPaths, CutEveryFileBackWhereTheStepsDoWhenTheDiskFillsUp) {
  for (const JoinKeys keys : kBothKeys) {
    SCOPED_TRACE(keys == JoinKeys::written ? "keyed" : "without keys");
    Setting plain;
    plain.input = records_for_every_buffer();
    plain.keys = keys;
    const Ending complete = run(plain, RecordPath::steps);
    std::uint64_t total = 0;
    for (const auto& [name, bytes] : complete.files) total += bytes.size();
    std::vector<std::uint64_t> rooms{0, 1, 500, total - 5, total - 4, total - 1, total};
    for (std::uint64_t room = 65536 - 3; room < total; room += total / 47) rooms.push_back(room);
    for (const std::uint64_t room : rooms) {
      Setting setting = plain;
      setting.disk_room = room;
      const Ending steps = run(setting, RecordPath::steps);
      EXPECT_EQ(steps.error.has_value(), room < total - 4) << room;  // four end-of-file bytes
      EXPECT_EQ(run(setting, RecordPath::formed_in_one_go), steps) << "room " << room;
    }
  }
}

/* ==== stops ==== */

// A stop is seen by the formed records where the steps see it, or else later, but at the
// latest at the end of its record: the run then stops at step 105 (or at step 63, 71 or
// 90, where the steps take over a part of the record), no earlier than the steps stop,
// with the files of a run over the records converted so far.
void expect_the_stop_no_later_than_its_record_end(const Setting& plain, const Ending& steps,
                                                   const Ending& formed, int& at_the_record_end) {
  ASSERT_TRUE(steps.stopped);
  ASSERT_TRUE(formed.stopped);
  if (formed == steps) return;
  // Without the end-of-file bytes, the steps' files are where the formed ones began.
  for (const auto& [name, bytes] : steps.files) {
    EXPECT_EQ(formed.files.at(name).substr(0, bytes.size() - 1), bytes.substr(0, bytes.size() - 1))
        << name;
  }
  EXPECT_GE(formed.records, steps.records);
  if (formed.step != 105) {
    EXPECT_TRUE(formed.step == 63 || formed.step == 71 || formed.step == 90) << formed.step;
    return;
  }
  ++at_the_record_end;
  EXPECT_LE(formed.records, steps.records + 1);
  Setting converted_so_far = plain;
  converted_so_far.input = mesh_file(static_cast<int>(formed.records));
  EXPECT_EQ(formed.files, run(converted_so_far, RecordPath::steps).files);
}

// A stop that comes as a line is read, at step 51: the steps see it within 11 step ends,
// mostly at the mesh corner's steps before the record's items; the formed records, whose
// mesh corner is computed at once, at the record's end.
TEST(RecordPaths, SeeAStopThatComesWithALineNoLaterThanTheEndOfItsRecord) {
  constexpr int kRecords = 60;
  Setting plain;
  plain.input = mesh_file(kRecords);
  int at_the_record_end = 0;
  for (int line = 1; line <= kRecords + 1; ++line) {
    SCOPED_TRACE("line " + std::to_string(line));
    Setting setting = plain;
    setting.stop_at_line = line;
    const Ending formed = run(setting, RecordPath::formed_in_one_go);
    expect_the_stop_no_later_than_its_record_end(plain, run(setting, RecordPath::steps), formed,
                                                 at_the_record_end);
    if (formed.step == 105) {
      EXPECT_EQ(formed.records, static_cast<std::uint64_t>(line - 1));
    }
  }
  EXPECT_GT(at_the_record_end, kRecords / 2);
}

// A stop that comes in a write request, as a buffer is written in the middle of a record.
TEST(RecordPaths, SeeAStopThatComesInAWriteNoLaterThanTheEndOfItsRecord) {
  Setting plain;
  plain.input = mesh_file(100);
  const int requests = static_cast<int>(run(plain, RecordPath::steps).requests.size());
  int at_the_record_end = 0;
  for (int at = 1; at <= requests - 8; ++at) {  // not in the close's requests
    SCOPED_TRACE("request " + std::to_string(at));
    Setting setting = plain;
    setting.stop_at_request = at;
    expect_the_stop_no_later_than_its_record_end(plain, run(setting, RecordPath::steps),
                                                 run(setting, RecordPath::formed_in_one_go),
                                                 at_the_record_end);
  }
  EXPECT_GT(at_the_record_end, 0);
}

// The formed records pass their step ends at once, with one message check where they
// hold one or more; the step ends are counted all the same, so that every check made at a
// step passed alone (the end test's and step 51's, a part's that writes a buffer) comes at
// the very step end where the steps alone make it: the same step, with the same bytes
// printed to each file before it.
class CountingFrontEnd final : public RunFrontEnd, private core::StepEnds::MessageCheck {
 public:
  CountingFrontEnd(const core::RunPosition& position, textio::ChannelTable& channels)
      : position_(position),
        channels_(channels),
        step_ends_(*this, core::StepEnds::Checks::stay_within_the_program) {}
  std::string base_name() override { return "M"; }
  std::int16_t item_count() override { return 15; }
  void show_progress_line(std::string_view) override {}
  std::string closing_answer() override { return {}; }
  core::StepEnds& step_ends() override { return step_ends_; }

  struct Check {
    std::uint16_t step;
    std::array<std::uint64_t, 4> printed;  // bytes printed to channels 2, 4, 6 and 8
    bool operator==(const Check&) const = default;
  };
  std::vector<Check> checks;

 private:
  void check_messages() override {
    Check check{position_.step, {}};
    for (int i = 0; i < 4; ++i) {
      const int channel = 2 + 2 * i;
      if (!channels_.is_open(channel)) continue;
      const textio::OutputBuffer& held = channels_.output_channel(channel).held;
      check.printed[static_cast<std::size_t>(i)] = held.file_length + held.used;
    }
    checks.push_back(check);
  }

  const core::RunPosition& position_;
  textio::ChannelTable& channels_;
  core::StepEnds step_ends_;
};

TEST(RecordPaths, FormedRecordsMakeTheirMessageChecksAtTheStepEndsOfTheSteps) {
  constexpr std::size_t kRecords = 60;
  const auto checks = [&](RecordPath path) {
    MemoryFiles memory;
    memory.stored["M.txt"] = mesh_file(static_cast<int>(kRecords));
    textio::ChannelTable channels(memory, OutputBuffering::buffered);
    core::RunPosition position;
    CountingFrontEnd front_end(position, channels);
    RunContext context{front_end, channels, position, nullptr, GeometryPath::computed_per_record,
                       path};
    conversion_run(context);
    channels.close_all();
    return front_end.checks;
  };
  const auto steps = checks(RecordPath::steps);
  const auto formed = checks(RecordPath::formed_in_one_go);
  EXPECT_GT(steps.size(), kRecords * 100);
  EXPECT_LT(formed.size(), kRecords * 4);
  int at_steps_passed_one_by_one = 0;
  int where_a_part_wrote_a_buffer = 0;
  for (const CountingFrontEnd::Check& check : formed) {
    // Where step ends are passed at once.
    if (check.step == 105 || check.step == 63 || check.step == 71 || check.step == 90) continue;
    ++at_steps_passed_one_by_one;
    if (check.step > 63) ++where_a_part_wrote_a_buffer;
    EXPECT_NE(std::find(steps.begin(), steps.end(), check), steps.end())
        << "a check at step " << check.step << " after " << check.printed[2] << " bytes of _2.mif";
  }
  EXPECT_GT(at_steps_passed_one_by_one, 0);
  EXPECT_GT(where_a_part_wrote_a_buffer, 0);
  // Before the records, the same checks.
  ASSERT_GT(formed.size(), 6u);
  EXPECT_EQ(std::vector(formed.begin(), formed.begin() + 6), std::vector(steps.begin(), steps.begin() + 6));
}

}  // namespace
}  // namespace zubrik::conversion
