// The conversion run with buffered output, against an in-memory file system whose disk
// fills up at various byte counts: with room enough the four files are those of the
// per-item run byte for byte; else each file is the per-item run's items up to a whole
// item, its end-of-file byte where the disk has room, and the error names the step that
// printed the first item lost, not the step at which the buffer was written.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/text_console.h"
#include "conversion/conversion_run.h"
#include "core/run_error.h"
#include "core/run_position.h"
#include "host/forwarding_files.h"
#include "program/console_front_end.h"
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
  RecordingFiles(MemoryFiles& files, const core::RunPosition& position)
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

Outcome convert(OutputBuffering buffering, std::optional<std::uint64_t> room,
                std::map<std::string, std::vector<Request>>* requests = nullptr) {
  MemoryFiles files;
  files.stored["M.txt"] = mesh_file(30);
  files.disk_room = room;
  core::RunPosition position;
  RecordingFiles recording(files, position);
  testing::ScriptWindow window("M\r15\r\r");
  console::TextConsole console(window);
  textio::ChannelTable channels(recording, buffering);
  program::ConsoleFrontEnd front_end(console);
  RunContext context{front_end, channels, position};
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
  if (requests) *requests = recording.requests;
  return outcome;
}

// The complete run, one write request an item: the reference.
struct Reference {
  Reference() : outcome(convert(OutputBuffering::per_item, std::nullopt, &requests)) {}
  std::size_t total_items_bytes() const {
    std::size_t total = 0;
    for (const std::string& name : kOutputs) total += outcome.files.at(name).size() - 1;
    return total;
  }
  std::map<std::string, std::vector<Request>> requests;  // the last one of a file: its 0x1A
  Outcome outcome;                                       // made after `requests`, into it
};

const Reference& reference() {
  static const Reference made;
  return made;
}

TEST(BufferedConversion, WritesTheSameFilesAsThePerItemRun) {
  const Outcome buffered = convert(OutputBuffering::buffered, std::nullopt);
  EXPECT_FALSE(buffered.error);
  EXPECT_FALSE(reference().outcome.error);
  EXPECT_GT(reference().outcome.files.at("M_2.mif").size(), 4 * textio::kOutputBufferSize);
  EXPECT_EQ(buffered.files, reference().outcome.files);
}

struct RoomCase {
  const char* what;
  std::int64_t room;  // bytes; counted from the items' total when `after_total`
  bool after_total = false;
};

void PrintTo(const RoomCase& room, std::ostream* out) { *out << room.what; }

class BufferedFullDisk : public ::testing::TestWithParam<RoomCase> {};

TEST_P(BufferedFullDisk, EveryFileIsThePerItemRunUpToAWholeItem) {
  const std::size_t total = reference().total_items_bytes();
  const RoomCase& given = GetParam();
  const auto room = static_cast<std::uint64_t>(given.room + (given.after_total ? total : 0));

  for (const OutputBuffering buffering : {OutputBuffering::per_item, OutputBuffering::buffered}) {
    SCOPED_TRACE(buffering == OutputBuffering::buffered ? "buffered" : "per item");
    const Outcome run = convert(buffering, room);
    std::map<std::string, std::size_t> items_kept;  // per file: whole items it holds
    bool lacks_end_byte = false;
    for (const std::string& name : kOutputs) {
      SCOPED_TRACE(name);
      if (!run.files.contains(name)) continue;  // the run ended before the step creating it
      std::string bytes = run.files.at(name);
      if (!bytes.empty() && bytes.back() == '\x1a') {
        bytes.pop_back();
      } else {
        lacks_end_byte = true;
      }
      const std::string& complete = reference().outcome.files.at(name);
      ASSERT_LT(bytes.size(), complete.size());
      EXPECT_EQ(bytes, complete.substr(0, bytes.size()));
      std::size_t end = 0;
      std::size_t items = 0;
      const std::vector<Request>& requests = reference().requests.at(name);
      while (end < bytes.size()) end += requests[items++].size;
      EXPECT_EQ(end, bytes.size()) << "not at the end of an item";
      items_kept[name] = items;
    }
    if (lacks_end_byte) {
      EXPECT_EQ(run.room_left, 0u) << "an end-of-file byte left out with room for it";
    }

    if (room >= total) {
      EXPECT_FALSE(run.error);
      continue;
    }
    ASSERT_TRUE(run.error);
    EXPECT_EQ(run.error->number, kDiskFullError);
    // The step that printed the first item lost from the file refused first.
    ASSERT_FALSE(run.refused_writes.empty());
    const std::string& refused = run.refused_writes.front();
    EXPECT_EQ(run.reported_step, reference().requests.at(refused)[items_kept[refused]].step)
        << refused << " after " << items_kept[refused] << " items";
  }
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
                                           RoomCase{"two_end_bytes", 2, true}),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace zubrik::conversion
