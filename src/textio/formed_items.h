// Print items formed straight into a buffered output file's buffer, by a writer that knows
// a run of items before it writes them (the command line's conversion forms a mesh
// record's items at once). The buffer is left holding exactly what write() would have given
// it for the same items one at a time: the same bytes, and a held item for each with its
// start and its step, so that a refused write of the buffer is cut back to the last whole
// item and names the step of the first item lost, as for items written singly.
//
//   has_room      whether the items fit as write() would take them, no buffer written first
//   free_bytes    where the run's bytes are formed
//   hold_formed   the run formed there joins the held items
//   hold_copy     a run formed elsewhere is copied in and joins them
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

// The buffer's first free byte, where a run is formed. Up to kFormingSlack bytes behind
// the run's last byte may be overwritten on the way; they are not the file's.
inline char* free_bytes(OpenFile& entry) { return entry.held.bytes.get() + entry.held.used; }

// The run of `bytes` bytes formed at free_bytes() joins the held items, each item's start
// in `layout` counted from the run's first byte. The run ends with a line end. Only after
// has_room(entry, bytes, layout.size()).
template <std::size_t count>
void hold_formed(OpenFile& entry, const std::array<HeldItem, count>& layout, std::size_t bytes) {
  OutputBuffer& held = entry.held;
  HeldItem* const items = held.items.get() + held.item_count;
  if constexpr (std::endian::native == std::endian::little) {
    // Each item as one 32-bit word, its start in the low half: the buffer's fill is added
    // to all of them at once, and no start passes 65535 (the run fits in the buffer).
    static_assert(sizeof(HeldItem) == 4 && offsetof(HeldItem, start) == 0);
    std::array<std::uint32_t, count> words;
    std::memcpy(words.data(), layout.data(), sizeof words);
    const auto base = static_cast<std::uint32_t>(held.used);
    for (std::uint32_t& word : words) word += base;
    std::memcpy(items, words.data(), sizeof words);
  } else {
    const auto base = static_cast<std::uint16_t>(held.used);
    for (std::size_t i = 0; i < count; ++i) {
      items[i] = HeldItem{static_cast<std::uint16_t>(base + layout[i].start), layout[i].step};
    }
  }
  held.item_count += count;
  held.used += bytes;
  entry.print_column = 0;
}

inline void hold_formed(OpenFile& entry, std::span<const HeldItem> layout, std::size_t bytes) {
  OutputBuffer& held = entry.held;
  HeldItem* const items = held.items.get() + held.item_count;
  const auto base = static_cast<std::uint16_t>(held.used);
  for (std::size_t i = 0; i < layout.size(); ++i) {
    items[i] = HeldItem{static_cast<std::uint16_t>(base + layout[i].start), layout[i].step};
  }
  held.item_count += layout.size();
  held.used += bytes;
  entry.print_column = 0;
}

// A run formed elsewhere, copied into the buffer. Only after
// has_room(entry, bytes.size(), layout.size()).
inline void hold_copy(OpenFile& entry, std::string_view bytes, std::span<const HeldItem> layout) {
  std::memcpy(free_bytes(entry), bytes.data(), bytes.size());
  hold_formed(entry, layout, bytes.size());
}

}  // namespace zubrik::textio
