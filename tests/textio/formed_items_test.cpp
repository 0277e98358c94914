// Items formed in place in a buffered output file's buffer against the same items written
// one at a time: has_room says whether write() takes them all without writing the buffer,
// and the buffer then holds the same bytes and held items, so that what follows (a full
// buffer written, a refusal cut back) is the same.
#include "textio/formed_items.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/run_position.h"
#include "support/memory_files.h"
#include "textio/channel_table.h"

namespace zubrik::textio {
namespace {

constexpr int kChannel = 2;

struct Item {
  std::string bytes;
  std::uint16_t step;
};

// A buffered output file that holds `lead` items of `lead_size` bytes each.
struct Output {
  Output(std::size_t lead, std::size_t lead_size) : channels(files, OutputBuffering::buffered) {
    channels.record_steps_of(position);
    channels.open(kChannel, "out.mif", ChannelMode::output);
    position.step = 7;
    for (std::size_t i = 0; i < lead; ++i) write({std::string(lead_size, 'x'), 7});
  }
  OpenFile& entry() { return channels.output_channel(kChannel); }
  void write(const Item& item) {
    position.step = item.step;
    channels.write(entry(), item.bytes);
  }
  void form(const std::vector<Item>& items) {
    std::vector<HeldItem> layout;
    std::string bytes;
    for (const Item& item : items) {
      layout.push_back({static_cast<std::uint16_t>(bytes.size()), item.step});
      bytes += item.bytes;
    }
    ASSERT_TRUE(has_room(entry(), bytes.size(), layout.size()));
    hold_copy(entry(), bytes, layout);
  }
  std::string held_bytes() { return {entry().held.bytes.get(), entry().held.used}; }
  std::vector<std::pair<std::uint16_t, std::uint16_t>> held_items() {
    std::vector<std::pair<std::uint16_t, std::uint16_t>> all;
    for (std::size_t i = 0; i < entry().held.item_count; ++i) {
      all.emplace_back(entry().held.items[i].start, entry().held.items[i].step);
    }
    return all;
  }

  testing::MemoryFiles files;
  core::RunPosition position;
  ChannelTable channels;
};

// Whether write() took the items one after another without writing the buffer.
bool taken_without_a_write(std::size_t lead, std::size_t lead_size, const std::vector<Item>& items) {
  Output output(lead, lead_size);
  const int writes = output.files.write_calls("out.mif");
  for (const Item& item : items) output.write(item);
  return output.files.write_calls("out.mif") == writes;
}

std::vector<Item> items_of(const std::vector<std::size_t>& sizes) {
  std::vector<Item> items;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    items.push_back({std::string(sizes[i], static_cast<char>('A' + i % 26)),
                     static_cast<std::uint16_t>(60 + i % 40)});
  }
  return items;
}

// At the edges of the buffer's 65,536 bytes and of its 8,192 held items.
TEST(FormedItems, HaveRoomWhereWriteTakesThemWithoutWritingTheBuffer) {
  struct Case {
    std::size_t lead, lead_size;
    std::vector<std::size_t> sizes;
  };
  const Case kCases[] = {
      {0, 1, {65536}},         {0, 1, {65535, 1}},     {0, 1, {65535, 2}},
      {4096, 16, {}},          {4095, 16, {16}},       {4095, 16, {15, 1}},
      {4095, 16, {16, 1}},     {4095, 16, {17}},       {8190, 1, {1, 1}},
      {8190, 1, {1, 1, 1}},    {8191, 1, {5}},         {8192, 1, {1}},
      {100, 5, {156, 5, 156}}, {0, 1, {}},
  };
  for (const Case& c : kCases) {
    std::size_t bytes = 0;
    for (const std::size_t size : c.sizes) bytes += size;
    Output output(c.lead, c.lead_size);
    EXPECT_EQ(has_room(output.entry(), bytes, c.sizes.size()),
              taken_without_a_write(c.lead, c.lead_size, items_of(c.sizes)))
        << c.lead << " x " << c.lead_size << " then " << c.sizes.size() << " items of " << bytes;
  }
}

// Runs of random items at random fills: the same held bytes and items, and the same
// requests to the host and files once more items follow and the buffers are written.
TEST(FormedItems, LeaveTheBufferAsTheItemsWrittenOneAtATime) {
  std::mt19937 random(11);
  std::uniform_int_distribution<std::size_t> size(1, 40);
  std::uniform_int_distribution<std::size_t> count(1, 30);
  std::uniform_int_distribution<std::size_t> lead(0, 5000);
  for (int trial = 0; trial < 300; ++trial) {
    std::vector<std::size_t> sizes(count(random));
    for (std::size_t& s : sizes) s = size(random);
    const std::vector<Item> items = items_of(sizes);
    const std::size_t lead_items = lead(random);
    Output written(lead_items, 13);
    Output formed(lead_items, 13);
    for (const Item& item : items) written.write(item);
    formed.form(items);
    ASSERT_EQ(formed.held_bytes(), written.held_bytes()) << trial;
    ASSERT_EQ(formed.held_items(), written.held_items()) << trial;
    EXPECT_EQ(formed.entry().print_column, 0);  // the runs formed end with their line end
    for (int more = 0; more < 400; ++more) {
      formed.write({std::string(29, 'm'), 99});
      written.write({std::string(29, 'm'), 99});
    }
    formed.channels.close_all();
    written.channels.close_all();
    EXPECT_EQ(formed.files.stored, written.files.stored);
    EXPECT_EQ(formed.files.write_sizes, written.files.write_sizes);
  }
}

// One buffer formed into run after run, items written one at a time between them after the
// buffer is given back and taken back: as all the items written one at a time, up to the
// buffer written when full and the close.
TEST(FormedItems, AFormingBufferGivesItsRunsBackWhole) {
  static constexpr std::array<HeldItem, 3> kLayout{{{0, 95}, {13, 95}, {28, 96}}};
  const std::string run = std::string(13, 'W') + std::string(15, 'S') + std::string(20, 'E');
  Output written(0, 1);
  Output formed(0, 1);
  FormingBuffer buffer(formed.entry());
  for (int n = 0; n < 4000; ++n) {
    if (n % 37 == 0) {
      const Item single{std::string(1 + n % 5, 'i'), 50};
      buffer.give_back();
      formed.write(single);
      buffer.take_back();
      written.write(single);
      continue;
    }
    if (!buffer.has_room(run.size(), kLayout.size())) {
      buffer.give_back();
      for (const Item& item : {Item{run.substr(0, 13), 95}, Item{run.substr(13, 15), 95},
                               Item{run.substr(28), 96}}) {
        formed.write(item);
      }
      buffer.take_back();
    } else {
      std::memcpy(buffer.free_bytes(), run.data(), run.size());
      buffer.hold(kLayout, run.size());
    }
    written.write({run.substr(0, 13), 95});
    written.write({run.substr(13, 15), 95});
    written.write({run.substr(28), 96});
  }
  buffer.give_back();
  EXPECT_EQ(formed.held_items(), written.held_items());
  EXPECT_TRUE(formed.held_bytes() == written.held_bytes());
  formed.channels.close_all();
  written.channels.close_all();
  EXPECT_TRUE(formed.files.stored == written.files.stored);
  EXPECT_EQ(formed.files.write_sizes, written.files.write_sizes);
}

}  // namespace
}  // namespace zubrik::textio
