// The conversion run with buffered output, against an in-memory file system whose disk
// fills up at various byte counts (or one of whose files does): with room enough the four
// files are those of the per-item run byte for byte; else each file is the per-item run's
// items up to a whole item, its end-of-file byte where the disk has room, and the error
// names the step that printed the first item lost, not the step at which the buffer was
// written. So for the console's front end, and for the command line's, whose records are
// formed in one go (and, for reference, through their steps), with join keys and without.
#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "command_line/given_answers.h"
#include "console/text_console.h"
#include "conversion/conversion_run.h"
#include "core/run_error.h"
#include "core/run_position.h"
#include "host/forwarding_files.h"
#include "program/console_front_end.h"
#include "support/limited_files.h"
#include "support/memory_files.h"
#include "support/script_window.h"
#include "textio/channel_table.h"

namespace zubrik::conversion {
namespace {

using testing::MemoryFiles;
using textio::OutputBuffering;

constexpr int kDiskFullError = 67;
const std::vector<std::string> kOutputs{"M.mif", "M.mid", "M_2.mif", "M_2.mid"};

// Mesh records of 15 items around first-level mesh 5339; most cells land, some sea ("F").
std::string mesh_file(int records) {
  std::string file = "H  header line, read and passed over\r\n";
  const char codes[] = "0156F7A9B";
  for (int r = 0; r < records; ++r) {
    std::string record =
        "M   35339" + std::to_string(10 + r % 70 / 10 * 10 + r % 8) + "13" + "13201";
    for (int item = 0; item < 16; ++item) {
      const std::string value = std::to_string((r * 37 + item * 1111) % 99999);
      record += std::string(7 - value.size(), ' ') + value;
    }
    for (int cell = 0; cell < 100; ++cell) record += codes[(r * 3 + cell * 7) % 9];
    file += record + "\r\n";
  }
  return file + "\x1a";
}

// Every write request of the per-item run: its size and the step that made it.
struct Request {
  std::size_t size;
  std::uint16_t step;
};

class RecordingFiles final : public host::ForwardingFiles {
 public:
  RecordingFiles(host::HostFiles& files, const core::RunPosition& position)
      : ForwardingFiles(files), position_(position) {}
  host::HostResult<host::FileHandle> create_new(std::string_view name) override {
    const host::HostResult<host::FileHandle> created = files_.create_new(name);
    if (created.ok) names_[created.value] = std::string(name);
    return created;
  }
  host::HostResult<bool> write(host::FileHandle file, std::string_view bytes) override {
    requests[names_[file]].push_back({bytes.size(), position_.step});
    return files_.write(file, bytes);
  }

  std::map<std::string, std::vector<Request>> requests;

 private:
  const core::RunPosition& position_;
  std::map<host::FileHandle, std::string> names_;
};

struct Outcome {
  std::map<std::string, std::string> files;
  std::optional<core::RunError> error;  // raised by the run, else refused at the close
  std::uint16_t reported_step = 0;
  std::optional<std::uint64_t> room_left;
  std::vector<std::string> refused_writes;
};

// Who runs the conversion: the console's operator, or the command line with its records
// formed in one go or through their steps.
enum class FrontEnd { console, command_line, command_line_by_the_steps };

struct Conversion {
  OutputBuffering buffering = OutputBuffering::per_item;
  FrontEnd front_end = FrontEnd::console;
  bool for_every_buffer = false;  // the input of records_for_every_buffer(), else mesh_file(30)
  std::map<std::string, std::uint64_t> file_limits = {};  // bytes a file may hold
  JoinKeys keys = JoinKeys::none;  // the command line's --keys
};

std::string records_for_every_buffer();

Outcome convert(const Conversion& conversion, std::optional<std::uint64_t> room,
                std::map<std::string, std::vector<Request>>* requests = nullptr) {
  MemoryFiles files;
  files.stored["M.txt"] = conversion.for_every_buffer ? records_for_every_buffer() : mesh_file(30);
  files.disk_room = room;
  testing::LimitedFiles limited(files);
  limited.limits = conversion.file_limits;
  core::RunPosition position;
  RecordingFiles recording(limited, position);
  testing::ScriptWindow window("M\r15\r\r");
  console::TextConsole console(window);
  textio::ChannelTable channels(recording, conversion.buffering);
  program::ConsoleFrontEnd console_front_end(console);
  const std::atomic<bool> never_stopped{false};
  command_line::GivenAnswers answers("M", 15, never_stopped);
  RunFrontEnd& front_end = conversion.front_end == FrontEnd::console
                               ? static_cast<RunFrontEnd&>(console_front_end)
                               : static_cast<RunFrontEnd&>(answers);
  RunContext context{front_end, channels, position};
  context.keys = conversion.keys;
  if (conversion.front_end == FrontEnd::command_line_by_the_steps) {
    context.record_path = RecordPath::steps;
  }
  Outcome outcome;
  try {
    conversion_run(context);
  } catch (const core::RunError& error) {
    outcome.error = error;
  }
  channels.close_all();
  if (!outcome.error) outcome.error = channels.refused_at_close();
  if (outcome.error) outcome.reported_step = core::reported_step(*outcome.error, position);
  for (const std::string& name : kOutputs) {
    if (files.stored.contains(name)) outcome.files[name] = files.stored.at(name);
  }
  outcome.room_left = files.disk_room;
  outcome.refused_writes = files.refused_writes;
  outcome.refused_writes.insert(outcome.refused_writes.end(), limited.refused_writes.begin(),
                                limited.refused_writes.end());
  if (requests) *requests = recording.requests;
  return outcome;
}

// The complete run, one write request an item: the reference. With keys the command
// line's, the console having none.
struct Reference {
  explicit Reference(bool for_every_buffer, JoinKeys keys = JoinKeys::none)
      : outcome(convert({OutputBuffering::per_item,
                         keys == JoinKeys::written ? FrontEnd::command_line : FrontEnd::console,
                         for_every_buffer, {}, keys},
                        std::nullopt, &requests)) {}
  std::size_t total_items_bytes() const {
    std::size_t total = 0;
    for (const std::string& name : kOutputs) total += outcome.files.at(name).size() - 1;
    return total;
  }
  std::map<std::string, std::vector<Request>> requests;  // the last one of a file: its 0x1A
  Outcome outcome;                                       // made after `requests`, into it
};

const Reference& reference(JoinKeys keys = JoinKeys::none) {
  static const Reference without_keys(false);
  static const Reference keyed(false, JoinKeys::written);
  return keys == JoinKeys::written ? keyed : without_keys;
}

constexpr JoinKeys kBothKeys[] = {JoinKeys::none, JoinKeys::written};

// Records enough for every file to write its buffer before its close: the area layer's
// region blocks fill one after 420 records, the rows' 8192 items (the cell rows': in 440
// records of 20 written cells). All but one cell in five sea, to keep the runs quick.
std::string records_for_every_buffer() {
  std::string file = mesh_file(440);
  std::size_t line = file.find("\r\n") + 2;
  while (line + 1 < file.size()) {
    const std::size_t end = file.find("\r\n", line);
    const std::size_t cells = line + 7 * 15 + 25;  // byte 7N + 26, counted from 1
    for (std::size_t cell = 0; cell < 100; ++cell) file[cells + cell] = cell % 5 == 2 ? '7' : 'F';
    line = end + 2;
  }
  return file;
}

TEST(BufferedConversion, WritesTheSameFilesAsThePerItemRun) {
  const Outcome buffered = convert({OutputBuffering::buffered}, std::nullopt);
  EXPECT_FALSE(buffered.error);
  EXPECT_FALSE(reference().outcome.error);
  EXPECT_GT(reference().outcome.files.at("M_2.mif").size(), 4 * textio::kOutputBufferSize);
  EXPECT_EQ(buffered.files, reference().outcome.files);
  EXPECT_FALSE(reference(JoinKeys::written).outcome.error);
  EXPECT_GT(reference(JoinKeys::written).outcome.files.at("M_2.mid").size(),
            reference().outcome.files.at("M_2.mid").size());
  for (const JoinKeys keys : kBothKeys) {
    for (const FrontEnd front_end : {FrontEnd::command_line, FrontEnd::command_line_by_the_steps}) {
      const Outcome command_line =
          convert({OutputBuffering::buffered, front_end, false, {}, keys}, std::nullopt);
      EXPECT_FALSE(command_line.error);
      EXPECT_EQ(command_line.files, reference(keys).outcome.files);
    }
  }
}

struct RoomCase {
  const char* what;
  std::int64_t room;  // bytes; counted from the items' total when `after_total`
  bool after_total = false;
};

void PrintTo(const RoomCase& room, std::ostream* out) { *out << room.what; }

// What a run that met a full disk (or a full file) left, against the complete per-item run.
void expect_whole_items_and_the_step_of_the_first_lost(
    const Outcome& run, const Reference& complete, bool room_for_all,
    const std::map<std::string, std::uint64_t>& file_limits = {}) {
  std::map<std::string, std::size_t> items_kept;  // per file: whole items it holds
  for (const std::string& name : kOutputs) {
    SCOPED_TRACE(name);
    if (!run.files.contains(name)) continue;  // the run ended before the step creating it
    std::string bytes = run.files.at(name);
    if (!bytes.empty() && bytes.back() == '\x1a') {
      bytes.pop_back();
    } else if (file_limits.contains(name)) {
      EXPECT_EQ(bytes.size(), file_limits.at(name)) << "no end-of-file byte with room for it";
    } else {
      ASSERT_TRUE(run.room_left);
      EXPECT_EQ(run.room_left, 0u) << "an end-of-file byte left out with room for it";
    }
    const std::string& whole = complete.outcome.files.at(name);
    ASSERT_LT(bytes.size(), whole.size());
    EXPECT_EQ(bytes, whole.substr(0, bytes.size()));
    std::size_t end = 0;
    std::size_t items = 0;
    const std::vector<Request>& requests = complete.requests.at(name);
    while (end < bytes.size()) end += requests[items++].size;
    EXPECT_EQ(end, bytes.size()) << "not at the end of an item";
    items_kept[name] = items;
  }
  if (room_for_all) {
    EXPECT_FALSE(run.error);
    return;
  }
  ASSERT_TRUE(run.error);
  EXPECT_EQ(run.error->number, kDiskFullError);
  // The step that printed the first item lost from the file refused first.
  ASSERT_FALSE(run.refused_writes.empty());
  const std::string& refused = run.refused_writes.front();
  EXPECT_EQ(run.reported_step, complete.requests.at(refused)[items_kept[refused]].step)
      << refused << " after " << items_kept[refused] << " items";
}

struct Runner {
  const char* what;
  Conversion conversion;
};

// With keys, only the command line's run: the console has none.
const Runner kRunners[] = {
    {"per item", {OutputBuffering::per_item, FrontEnd::console}},
    {"command line, per item", {OutputBuffering::per_item, FrontEnd::command_line}},
    {"buffered", {OutputBuffering::buffered, FrontEnd::console}},
    {"command line, records formed in one go", {OutputBuffering::buffered, FrontEnd::command_line}},
    {"command line, records through their steps",
     {OutputBuffering::buffered, FrontEnd::command_line_by_the_steps}},
};

bool same_ending(const Outcome& a, const Outcome& b) {
  return a.files == b.files && a.error.has_value() == b.error.has_value() &&
         a.reported_step == b.reported_step && a.refused_writes == b.refused_writes &&
         (!a.error || a.error->number == b.error->number);
}

class BufferedFullDisk : public ::testing::TestWithParam<RoomCase> {};

TEST_P(BufferedFullDisk, EveryFileIsThePerItemRunUpToAWholeItem) {
  const std::size_t total = reference().total_items_bytes();
  const RoomCase& given = GetParam();
  const auto room = static_cast<std::uint64_t>(given.room + (given.after_total ? total : 0));

  std::map<FrontEnd, Outcome> command_line;
  for (const Runner& each : kRunners) {
    SCOPED_TRACE(each.what);
    const Outcome run = convert(each.conversion, room);
    expect_whole_items_and_the_step_of_the_first_lost(run, reference(), room >= total);
    if (each.conversion.buffering == OutputBuffering::buffered &&
        each.conversion.front_end != FrontEnd::console) {
      command_line[each.conversion.front_end] = run;
    }
  }
  EXPECT_TRUE(same_ending(command_line.at(FrontEnd::command_line),
                          command_line.at(FrontEnd::command_line_by_the_steps)));
}

// The same rooms with keys, counted from the keyed items' total: the keys' items are lost
// whole, at the steps that print them.
TEST_P(BufferedFullDisk, EveryKeyedFileIsThePerItemRunUpToAWholeItem) {
  const Reference& keyed = reference(JoinKeys::written);
  const std::size_t total = keyed.total_items_bytes();
  const RoomCase& given = GetParam();
  const auto room = static_cast<std::uint64_t>(given.room + (given.after_total ? total : 0));
  std::map<FrontEnd, Outcome> command_line;
  for (const Runner& each : kRunners) {
    if (each.conversion.front_end == FrontEnd::console) continue;
    SCOPED_TRACE(each.what);
    Conversion conversion = each.conversion;
    conversion.keys = JoinKeys::written;
    const Outcome run = convert(conversion, room);
    expect_whole_items_and_the_step_of_the_first_lost(run, keyed, room >= total);
    if (conversion.buffering == OutputBuffering::buffered) command_line[conversion.front_end] = run;
  }
  EXPECT_TRUE(same_ending(command_line.at(FrontEnd::command_line),
                          command_line.at(FrontEnd::command_line_by_the_steps)));
}

INSTANTIATE_TEST_SUITE_P(Rooms, BufferedFullDisk,
                         ::testing::Values(RoomCase{"none", 0}, RoomCase{"one_byte", 1},
                                           RoomCase{"inside_the_area_header", 200},
                                           RoomCase{"one_short_of_a_buffer", 65535},
                                           RoomCase{"a_buffer_and_a_bit", 65536 + 100},
                                           RoomCase{"three_buffers_and_part", 3 * 65536 + 5},
                                           RoomCase{"all_but_a_buffer", -65536, true},
                                           RoomCase{"all_but_one_item_byte", -1, true},
                                           RoomCase{"no_end_bytes", 0, true},
                                           RoomCase{"two_end_bytes", 2, true},
                                           RoomCase{"inside_a_cell_block", 2 * 65536 + 999},
                                           RoomCase{"inside_a_cell_row", 65536 + 40000},
                                           RoomCase{"all_but_a_record", -13000, true},
                                           RoomCase{"all_but_a_cell_block", -150, true}),
                         [](const auto& info) { return std::string(info.param.what); });

// Every file meets its limit in turn, from its first items to its end-of-file byte: in the
// middle of a record, in a buffer written while the run goes on, in the buffer written at its
// close. Each run keeps every file a prefix of whole items and reports the step of the
// first item lost, and the command line's records formed in one go end as through their
// steps.
TEST(BufferedFullFile, EveryFileIsThePerItemRunUpToAWholeItem) {
  for (const JoinKeys keys : kBothKeys) {
    const Reference complete(true, keys);
    for (const std::string& name : kOutputs) {
      const std::uint64_t size = complete.outcome.files.at(name).size();  // with its 0x1A
      ASSERT_GT(size, 40000u) << name;
      for (const std::uint64_t limit :
           {std::uint64_t{0}, std::uint64_t{150}, std::uint64_t{40000}, std::uint64_t{65535},
            std::uint64_t{65536}, std::uint64_t{65536 + 333}, size / 2, size - 150, size - 2,
            size - 1}) {
        SCOPED_TRACE(name + " holding " + std::to_string(limit) + " bytes");
        std::map<FrontEnd, Outcome> command_line;
        for (const Runner& each : kRunners) {
          if (keys == JoinKeys::written && each.conversion.front_end == FrontEnd::console) continue;
          SCOPED_TRACE(each.what);
          Conversion conversion = each.conversion;
          conversion.for_every_buffer = true;
          conversion.file_limits[name] = limit;
          conversion.keys = keys;
          const Outcome run = convert(conversion, std::nullopt);
          expect_whole_items_and_the_step_of_the_first_lost(run, complete, limit >= size - 1,
                                                            conversion.file_limits);
          if (conversion.buffering == OutputBuffering::buffered &&
              conversion.front_end != FrontEnd::console) {
            command_line[conversion.front_end] = run;
          }
        }
        EXPECT_TRUE(same_ending(command_line.at(FrontEnd::command_line),
                                command_line.at(FrontEnd::command_line_by_the_steps)));
      }
    }
  }
}

}  // namespace
}  // namespace zubrik::conversion
