// Print items formed straight into a buffered output file's buffer, by a writer that knows
// a run of items before it writes them (the command line's conversion forms a mesh
// record's items at once). The buffer is left holding exactly what write() would have given
// it for the same items one at a time: the same bytes, and a held item for each with its
// start and its step, so that a refused write of the buffer is cut back to the last whole
// item and names the step of the first item lost, as for items written singly.
//
//   has_room        whether the items fit as write() would take them, no buffer written first
//   FormingBuffer   one file's buffer while runs are formed into it one after another
//   free_bytes      where a run's bytes are formed
//   hold_formed     the run formed there joins the held items
//   hold_copy       a run formed elsewhere is copied in and joins them
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "textio/channel_table.h"

namespace zubrik::textio {

// Whether `bytes` bytes in `items` items join the buffer of buffered output file `entry`
// as write() takes them, one after another, without writing the buffer first: write()
// takes each item while it fits in both the bytes and the held items left, and the sizes
// add up.
inline bool has_room(const OpenFile& entry, std::size_t bytes, std::size_t items) {
  const OutputBuffer& held = entry.held;
  return bytes <= kOutputBufferSize - held.used && items <= kHeldItemsPerBuffer - held.item_count;
}

// One file's buffer while runs of items are formed into it, one after another: its fill is
// kept here, where it stays in registers (the stores of the items' bytes could change the
// buffer's own counts, as far as the compiler knows), and given back to the file at the
// end, before anything else writes to it.
class FormingBuffer {
 public:
  explicit FormingBuffer(OpenFile& entry)
      : entry_(entry),
        bytes_(entry.held.bytes.get()),
        items_(entry.held.items.get()),
        used_(entry.held.used),
        item_count_(entry.held.item_count) {}

  bool has_room(std::size_t bytes, std::size_t items) const {
    return bytes <= kOutputBufferSize - used_ && items <= kHeldItemsPerBuffer - item_count_;
  }

  // The buffer's first free byte, where a run is formed. Up to kFormingSlack bytes behind
  // the run's last byte may be overwritten on the way; they are not the file's.
  char* free_bytes() const { return bytes_ + used_; }

  // The run of `bytes` bytes formed at free_bytes() joins the held items, each item's start
  // in `layout` counted from the run's first byte. Only after has_room(bytes, layout.size()).
  template <std::size_t count>
  void hold(const std::array<HeldItem, count>& layout, std::size_t bytes) {
    HeldItem* const items = items_ + item_count_;
    if constexpr (std::endian::native == std::endian::little) {
      // Each item as one 32-bit word, its start in the low half: the buffer's fill is added
      // to all of them at once, and no start passes 65535 (the run fits in the buffer).
      static_assert(sizeof(HeldItem) == 4 && offsetof(HeldItem, start) == 0);
      const auto base = static_cast<std::uint32_t>(used_);
      for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t word;
        std::memcpy(&word, &layout[i], sizeof word);
        word += base;
        std::memcpy(&items[i], &word, sizeof word);
      }
    } else {
      const auto base = static_cast<std::uint16_t>(used_);
      for (std::size_t i = 0; i < count; ++i) {
        items[i] = HeldItem{static_cast<std::uint16_t>(base + layout[i].start), layout[i].step};
      }
    }
    item_count_ += count;
    used_ += bytes;
  }

  void hold(std::span<const HeldItem> layout, std::size_t bytes) {
    HeldItem* const items = items_ + item_count_;
    const auto base = static_cast<std::uint16_t>(used_);
    for (std::size_t i = 0; i < layout.size(); ++i) {
      items[i] = HeldItem{static_cast<std::uint16_t>(base + layout[i].start), layout[i].step};
    }
    item_count_ += layout.size();
    used_ += bytes;
  }

  // The runs held become the file's; they end with a line end.
  void give_back() {
    entry_.held.used = used_;
    entry_.held.item_count = item_count_;
    entry_.print_column = 0;
  }

  // The buffer's fill taken again, once other writes have gone to the file.
  void take_back() {
    used_ = entry_.held.used;
    item_count_ = entry_.held.item_count;
  }

 private:
  OpenFile& entry_;
  char* const bytes_;
  HeldItem* const items_;
  std::size_t used_;
  std::size_t item_count_;
};

// The buffer's first free byte, where a run is formed. Up to kFormingSlack bytes behind
// the run's last byte may be overwritten on the way; they are not the file's.
inline char* free_bytes(OpenFile& entry) { return entry.held.bytes.get() + entry.held.used; }

// The run of `bytes` bytes formed at free_bytes() joins the held items, each item's start
// in `layout` counted from the run's first byte. The run ends with a line end. Only after
// has_room(entry, bytes, layout.size()).
template <std::size_t count>
void hold_formed(OpenFile& entry, const std::array<HeldItem, count>& layout, std::size_t bytes) {
  FormingBuffer buffer(entry);
  buffer.hold(layout, bytes);
  buffer.give_back();
}

inline void hold_formed(OpenFile& entry, std::span<const HeldItem> layout, std::size_t bytes) {
  FormingBuffer buffer(entry);
  buffer.hold(layout, bytes);
  buffer.give_back();
}

// A run formed elsewhere, copied into the buffer. Only after
// has_room(entry, bytes.size(), layout.size()).
inline void hold_copy(OpenFile& entry, std::string_view bytes, std::span<const HeldItem> layout) {
  std::memcpy(free_bytes(entry), bytes.data(), bytes.size());
  hold_formed(entry, layout, bytes.size());
}

}  // namespace zubrik::textio
