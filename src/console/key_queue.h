// The key queue: a ring of 256 one-byte slots, so at most 255 key codes wait at a time.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace zubrik::console {

class KeyQueue {
 public:
  // False when the queue is full: the key is dropped.
  bool push(std::uint8_t code) {
    const std::uint8_t next = static_cast<std::uint8_t>(write_ + 1);
    if (next == read_) return false;
    slots_[write_] = code;
    write_ = next;
    return true;
  }

  std::optional<std::uint8_t> pop() {
    if (empty()) return std::nullopt;
    return slots_[read_++];
  }

  bool empty() const { return read_ == write_; }
  // How many more key codes the queue takes.
  int room() const { return kSlots - 1 - static_cast<std::uint8_t>(write_ - read_); }
  void flush() { read_ = write_; }

 private:
  static constexpr int kSlots = 256;
  std::array<std::uint8_t, kSlots> slots_{};
  std::uint8_t read_ = 0;  // indices wrap at 256 by their type
  std::uint8_t write_ = 0;
};

}  // namespace zubrik::console
