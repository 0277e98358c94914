// Buffered output channels against an in-memory file system: the same bytes as per-item
// output in a few large write requests, a request only for a full buffer (or a full item
// list) and at the close, and refusals that leave each file at a whole item, told with
// the step that printed the first item left out.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/run_error.h"
#include "core/run_position.h"
#include "support/memory_files.h"
#include "support/run_errors.h"
#include "textio/channel_table.h"

namespace zubrik::textio {
namespace {

using core::Detail;
using core::RunError;
using testing::raised;
using zubrik::testing::MemoryFiles;
using Request = MemoryFiles::Request;

constexpr std::uint32_t kDiskFull = 112;  // ERROR_DISK_FULL
constexpr int kDiskFullError = 67;

// One print item of a scripted run: its channel, its bytes, the step printing it.
struct Item {
  int channel;
  std::string bytes;
  std::uint16_t step;
};

// Items for channels 2 and 4 in turn, of lengths 1 to 40 bytes, steps 10 to 29 by turns;
// every item's bytes differ from its neighbours', so a shifted cut shows.
std::vector<Item> interleaved_items(std::size_t count) {
  std::vector<Item> items;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t length = 1 + i * 7 % 40;
    items.push_back({i % 3 == 2 ? 4 : 2, std::string(length, static_cast<char>('A' + i % 26)),
                     static_cast<std::uint16_t>(10 + i % 20)});
  }
  return items;
}

std::string name_of(int channel) { return "out" + std::to_string(channel) + ".mif"; }

// A channel table with the run position it records steps from.
struct Channels {
  explicit Channels(OutputBuffering buffering) : table(host, buffering) {
    table.record_steps_of(position);
  }

  void open_outputs(const std::vector<int>& channels) {
    for (const int channel : channels) table.open(channel, name_of(channel), ChannelMode::output);
  }

  void write(const Item& item) {
    position.step = item.step;
    table.write(table.output_channel(item.channel), item.bytes);
  }

  // Writes the items in order until one raises; returns its error.
  std::optional<RunError> write_all(const std::vector<Item>& items) {
    return raised([&] {
      for (const Item& item : items) write(item);
    });
  }

  const std::string& file(int channel) { return host.stored.at(name_of(channel)); }
  const std::vector<std::size_t>& writes(int channel) { return host.write_sizes[name_of(channel)]; }

  MemoryFiles host;
  core::RunPosition position;
  ChannelTable table;
};

std::string bytes_for(const std::vector<Item>& items, int channel) {
  std::string bytes;
  for (const Item& item : items) {
    if (item.channel == channel) bytes += item.bytes;
  }
  return bytes;
}

TEST(BufferedOutput, SameBytesAsPerItemInFullBuffersAndOneMoreAtTheClose) {
  const std::vector<Item> items = interleaved_items(20000);  // about 270 KB on channel 2

  Channels per_item(OutputBuffering::per_item);
  Channels buffered(OutputBuffering::buffered);
  for (Channels* run : {&per_item, &buffered}) {
    run->open_outputs({2, 4});
    ASSERT_FALSE(run->write_all(items));
    run->table.close_all();
    EXPECT_FALSE(run->table.refused_at_close());
  }

  for (const int channel : {2, 4}) {
    SCOPED_TRACE(channel);
    const std::string expected = bytes_for(items, channel) + "\x1a";
    EXPECT_EQ(per_item.file(channel), expected);
    EXPECT_EQ(buffered.file(channel), expected);

    // Per item: one request an item, one for the end-of-file byte.
    const auto item_count = static_cast<std::size_t>(std::count_if(
        items.begin(), items.end(), [&](const Item& item) { return item.channel == channel; }));
    EXPECT_EQ(per_item.writes(channel).size(), item_count + 1);

    // Buffered: every request but the last two is a buffer the next item did not fit in;
    // then the rest at the close, and the end-of-file byte.
    const std::vector<std::size_t>& writes = buffered.writes(channel);
    ASSERT_GE(writes.size(), 3u);
    for (std::size_t i = 0; i + 2 < writes.size(); ++i) {
      EXPECT_GT(writes[i], kOutputBufferSize - 40) << "request " << i;
      EXPECT_LE(writes[i], kOutputBufferSize) << "request " << i;
    }
    EXPECT_EQ(writes.back(), 1u);
  }
}

TEST(BufferedOutput, AFullItemListIsWrittenBeforeTheBufferIsFull) {
  Channels run(OutputBuffering::buffered);
  run.open_outputs({2});
  std::vector<Item> commas(kHeldItemsPerBuffer * 2 + 5, Item{2, ",", 78});
  ASSERT_FALSE(run.write_all(commas));
  run.table.close_all();
  EXPECT_EQ(run.writes(2),
            (std::vector<std::size_t>{kHeldItemsPerBuffer, kHeldItemsPerBuffer, 5, 1}));
}

TEST(BufferedOutput, AnItemLongerThanTheBufferGoesOnItsOwn) {
  Channels run(OutputBuffering::buffered);
  run.open_outputs({2});
  const std::vector<Item> items{{2, "head", 20}, {2, std::string(70000, 'x'), 21}, {2, "tail", 22}};
  ASSERT_FALSE(run.write_all(items));
  run.table.close_all();
  EXPECT_EQ(run.file(2), bytes_for(items, 2) + "\x1a");
  EXPECT_EQ(run.writes(2), (std::vector<std::size_t>{4, 70000, 4, 1}));
}

TEST(BufferedOutput, EmptyItemsAndInputChannelsAsPerItem) {
  Channels run(OutputBuffering::buffered);
  run.open_outputs({2});
  run.write({2, "", 30});
  run.host.stored["in.txt"] = "line\r\n";
  run.table.open(1, "in.txt", ChannelMode::input);
  EXPECT_EQ(testing::error_of([&] { run.table.write(run.table.output_channel(1), "x"); }), 51);
  run.table.close_all();
  EXPECT_EQ(run.file(2), "\x1a");
  EXPECT_EQ(run.host.stored.at("in.txt"), "line\r\n");
}

/* ==== refusals ==== */

// The step of the first item of `channel` not wholly within its first `kept` bytes.
std::uint16_t step_of_item_after(const std::vector<Item>& items, int channel, std::size_t kept) {
  std::size_t end = 0;
  for (const Item& item : items) {
    if (item.channel != channel) continue;
    end += item.bytes.size();
    if (end > kept) return item.step;
  }
  return 0;
}

// Whether `length` bytes of the channel's items end at an item's end.
bool at_item_end(const std::vector<Item>& items, int channel, std::size_t length) {
  std::size_t end = 0;
  for (const Item& item : items) {
    if (end == length) return true;
    if (item.channel == channel) end += item.bytes.size();
  }
  return end == length;
}

TEST(BufferedOutput, ARefusedFullBufferRaisesAtTheStepOfItsFirstItem) {
  const std::vector<Item> items = interleaved_items(20000);
  Channels run(OutputBuffering::buffered);
  run.open_outputs({2, 4});
  // Fill channel 2's first buffer, then refuse the request that would write it.
  std::size_t next = 0;
  while (run.writes(2).empty()) run.write(items[next++]);
  const std::size_t first_buffer = run.writes(2)[0];
  while (run.file(2).size() == first_buffer && next < items.size()) {
    if (items[next].channel == 2 &&
        items[next].bytes.size() + (run.table.output_channel(2).held.used) > kOutputBufferSize) {
      run.host.refuse_next(Request::write, kDiskFull, ENOSPC);
    }
    const std::optional<RunError> error = raised([&] { run.write(items[next]); });
    ++next;
    if (!error) continue;
    EXPECT_EQ(error->number, kDiskFullError);
    EXPECT_EQ(error->detail, Detail::buffered_write_refused);
    EXPECT_EQ(error->system_code, ENOSPC);
    // Not the step of the item that found the buffer full: that of the first one held.
    ASSERT_TRUE(error->step);
    EXPECT_EQ(*error->step, step_of_item_after(items, 2, first_buffer));
    EXPECT_NE(*error->step, items[next - 1].step);
    break;
  }
  run.table.close_all();
  EXPECT_FALSE(run.table.refused_at_close());
  EXPECT_EQ(run.file(2), bytes_for(items, 2).substr(0, first_buffer) + "\x1a");
  // Channel 4's held items were still written at the close.
  const std::string items_on_4 =
      bytes_for(std::vector<Item>(items.begin(), items.begin() + next - 1), 4);
  EXPECT_EQ(run.file(4), items_on_4 + "\x1a");
}

TEST(BufferedOutput, ARefusalAtTheCloseIsKeptAndTheOtherFilesStillClose) {
  Channels run(OutputBuffering::buffered);
  run.open_outputs({2, 4});
  const std::vector<Item> items{{2, "Region  1\r\n", 65}, {2, "  5\r\n", 66}, {4, " 12 ", 76}};
  ASSERT_FALSE(run.write_all(items));
  run.host.refuse_next(Request::write, kDiskFull, ENOSPC);  // channel 2's held items
  run.table.close_all();

  const std::optional<RunError>& refusal = run.table.refused_at_close();
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->number, kDiskFullError);
  EXPECT_EQ(refusal->detail, Detail::closing_write_refused);
  EXPECT_EQ(refusal->step, 65);
  EXPECT_EQ(run.file(2), "\x1a");
  EXPECT_EQ(run.file(4), " 12 \x1a");
  EXPECT_EQ(run.host.open_handles(), 0);
}

// The disk's room runs out at various byte counts: every file is its items up to a whole
// item, then its end-of-file byte unless the disk is full; the first refusal is told
// with the step of the first item its file lost.
struct RoomCase {
  const char* what;
  std::int64_t room;  // bytes; counted from the items' total when `after_total`
  bool after_total = false;
};

void PrintTo(const RoomCase& room, std::ostream* out) { *out << room.what; }

class DiskRoom : public ::testing::TestWithParam<RoomCase> {};

TEST_P(DiskRoom, EveryFileEndsAtAWholeItem) {
  const std::vector<Item> items = interleaved_items(20000);
  const std::size_t total = bytes_for(items, 2).size() + bytes_for(items, 4).size();
  const RoomCase& given = GetParam();
  const auto room = static_cast<std::uint64_t>(given.room + (given.after_total ? total : 0));

  Channels run(OutputBuffering::buffered);
  run.open_outputs({2, 4});
  run.host.disk_room = room;
  const std::optional<RunError> raised_error = run.write_all(items);
  run.table.close_all();
  const std::optional<RunError> error = raised_error ? raised_error : run.table.refused_at_close();

  std::map<int, std::size_t> kept;  // the item bytes each file holds
  bool lacks_end_byte = false;
  for (const int channel : {2, 4}) {
    SCOPED_TRACE(channel);
    std::string bytes = run.file(channel);
    const std::string complete = bytes_for(items, channel);
    if (!bytes.empty() && bytes.back() == '\x1a') {
      bytes.pop_back();
    } else {
      lacks_end_byte = true;
    }
    ASSERT_LE(bytes.size(), complete.size());
    EXPECT_EQ(bytes, complete.substr(0, bytes.size()));
    EXPECT_TRUE(at_item_end(items, channel, bytes.size())) << bytes.size() << " bytes";
    kept[channel] = bytes.size();
  }
  // An end-of-file byte is missing only when the disk has no byte left for it.
  if (lacks_end_byte) {
    EXPECT_EQ(*run.host.disk_room, 0u);
  }

  if (room >= total) {
    EXPECT_FALSE(error);
    EXPECT_EQ(kept[2] + kept[4], total);
    return;
  }
  ASSERT_TRUE(error);
  EXPECT_EQ(error->number, kDiskFullError);
  EXPECT_EQ(error->detail,
            raised_error ? Detail::buffered_write_refused : Detail::closing_write_refused);
  ASSERT_FALSE(run.host.refused_writes.empty());
  const int first_refused = run.host.refused_writes.front() == name_of(2) ? 2 : 4;
  ASSERT_TRUE(error->step);
  EXPECT_EQ(*error->step, step_of_item_after(items, first_refused, kept[first_refused]));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DiskRoom,
    ::testing::Values(RoomCase{"none", 0}, RoomCase{"one_byte", 1},
                      RoomCase{"part_of_a_buffer", 1000},
                      RoomCase{"one_short_of_a_buffer", kOutputBufferSize - 1},
                      RoomCase{"a_buffer", kOutputBufferSize},
                      RoomCase{"a_buffer_and_a_byte", kOutputBufferSize + 1},
                      RoomCase{"two_buffers_and_part", 2 * kOutputBufferSize + 777},
                      RoomCase{"most_of_it", 300000},
                      RoomCase{"all_but_the_last_item_byte", -1, true},
                      RoomCase{"no_end_bytes", 0, true}, RoomCase{"one_end_byte", 1, true},
                      RoomCase{"everything", 2, true}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace zubrik::textio
