#include "textio/channel_table.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>

#include "core/error_numbers.h"
#include "core/run_error.h"
#include "textio/error_translation.h"
#include "textio/file_name_rules.h"

namespace zubrik::textio {

namespace errors = core::errors;

using core::Detail;
using core::raise_run_error;

namespace {

[[noreturn]] void raise_refusal(const host::SystemError& error, Detail detail) {
  core::raise_system_error(translate_system_error(error.code), detail, error.host_code);
}

// The error of a refused write of held-back items, kept with the step of the item that failed.
core::RunError held_refusal(const host::SystemError& error, Detail detail, std::uint16_t step) {
  return core::RunError{translate_system_error(error.code), detail, error.host_code, step};
}

constexpr std::uint16_t kNoStepRecorded = 0;

// The bytes of held item `index`: up to the next item's start, or the buffer's end.
std::size_t item_length(const OutputBuffer& held, std::size_t index) {
  const std::size_t end = index + 1 < held.item_count ? held.items[index + 1].start : held.used;
  return end - held.items[index].start;
}

bool valid_channel(int channel) { return channel >= kFirstChannel && channel <= kLastChannel; }

constexpr char kCR = 0x0D;
constexpr char kLF = 0x0A;

// The bytes a line read stops at: NUL (dropped), CR (a line end) and 0x1A (the end of
// the file when it is the last byte), and LF where it ends a line alone. Every other byte
// (LF included, by the console's rule) joins the line.
template <LineEnds ends>
bool needs_a_look(char byte) {
  if constexpr (ends == LineEnds::carriage_return_or_line_feed) {
    if (byte == kLF) return true;
  }
  return byte == '\0' || byte == kCR || byte == kEndOfFileByte;
}

// Eight bytes at a time: whether any of the bytes of `word` that needs a look, as a word
// whose lowest set bit's byte is the first such byte (bits above it may be set wrongly,
// bits below it never are). A byte equal to b becomes a zero in word ^ (b x 8), and a zero
// byte sets its top bit in (x - 0x01...) & ~x & 0x80....
template <LineEnds ends>
std::uint64_t bytes_to_look_at(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kTops = 0x8080808080808080ull;
  const auto zero_bytes = [](std::uint64_t x) { return (x - kOnes) & ~x & kTops; };
  std::uint64_t found = zero_bytes(word) | zero_bytes(word ^ (kOnes * static_cast<unsigned char>(kCR))) |
                        zero_bytes(word ^ (kOnes * static_cast<unsigned char>(kEndOfFileByte)));
  if constexpr (ends == LineEnds::carriage_return_or_line_feed) {
    found |= zero_bytes(word ^ (kOnes * static_cast<unsigned char>(kLF)));
  }
  return found;
}

// The first byte from `from` on, before `end`, that needs a look; `end` when none does.
template <LineEnds ends>
const char* first_to_look_at(const char* from, const char* end) {
  if constexpr (std::endian::native == std::endian::little) {
    while (end - from >= 8) {
      std::uint64_t word;
      std::memcpy(&word, from, sizeof word);
      if (const std::uint64_t found = bytes_to_look_at<ends>(word)) {
        return from + std::countr_zero(found) / 8;
      }
      from += 8;
    }
  }
  while (from != end && !needs_a_look<ends>(*from)) ++from;
  return from;
}

}  // namespace

ChannelTable::ChannelTable(host::HostFiles& files, OutputBuffering buffering,
                           InputLines input_lines)
    : files_(files), buffering_(buffering), input_lines_(input_lines), step_(&kNoStepRecorded) {
  slots_.fill(-1);
}

ChannelTable::~ChannelTable() {
  for (auto& entry : entries_) {
    if (entry) files_.close(entry->file);
  }
}

bool ChannelTable::is_open(int channel) const {
  return valid_channel(channel) && slots_[channel] >= 0;
}

/* ==== opening ==== */

void ChannelTable::open(int channel, std::string_view name, ChannelMode mode) {
  if (name.size() > kLongestName) raise_run_error(errors::kBadFileName, Detail::open_name_too_long);
  if (!valid_channel(channel))
    raise_run_error(errors::kBadChannelNumber, Detail::open_channel_number);
  if (slots_[channel] >= 0) raise_run_error(errors::kChannelAlreadyOpen, Detail::open_already_open);
  if (name.empty()) raise_run_error(errors::kBadFileName, Detail::open_empty_name);
  // Device channels are not part of this program: a device name is refused as a name.
  if (is_device_name(name)) raise_run_error(errors::kBadFileName, Detail::open_device_name);
  const std::string resolved = apply_drive_rule(name);
  if (has_wildcard(name)) raise_run_error(errors::kBadFileName, Detail::open_wildcard);

  std::size_t index = 0;
  while (index < entries_.size() && entries_[index]) ++index;
  if (index == entries_.size())
    raise_run_error(errors::kTooManyOpenFiles, Detail::open_no_free_entry);

  const std::string_view host_name = files_.has_drives() ? std::string_view(resolved) : name;
  const host::HostResult<host::FileHandle> opened = mode == ChannelMode::input
                                                        ? files_.open_for_reading(host_name)
                                                        : files_.create_new(host_name);
  if (!opened.ok) raise_refusal(opened.error, Detail::open_refused);

  OpenFile entry;
  entry.mode = mode;
  entry.file = opened.value;
  if (mode == ChannelMode::input) {
    const host::HostResult<std::uint64_t> length = files_.length(opened.value);
    if (!length.ok) {
      files_.close(opened.value);
      raise_refusal(length.error, Detail::open_length_refused);
    }
    entry.size_at_opening = length.value;
    entry.read_block.reset(new (std::nothrow) char[kReadBlockSize]);
    if (!entry.read_block) {
      files_.close(opened.value);
      raise_run_error(errors::kNoMemory, Detail::open_no_memory);
    }
  } else if (buffering_ == OutputBuffering::buffered) {
    entry.held.bytes.reset(new (std::nothrow) char[kOutputBufferSize + kFormingSlack]);
    entry.held.items.reset(new (std::nothrow) HeldItem[kHeldItemsPerBuffer]);
    if (!entry.held.bytes || !entry.held.items) {
      files_.close(opened.value);
      raise_run_error(errors::kNoMemory, Detail::open_no_memory);
    }
  }
  entries_[index] = std::move(entry);
  slots_[channel] = static_cast<std::int16_t>(index);
}

/* ==== naming a channel ==== */

OpenFile& ChannelTable::open_entry(int channel, Detail number_detail, Detail not_open_detail) {
  if (!valid_channel(channel)) raise_run_error(errors::kBadChannelNumber, number_detail);
  if (slots_[channel] < 0) raise_run_error(errors::kChannelNotOpen, not_open_detail);
  return *entries_[slots_[channel]];
}

// Reached only for a channel that cannot take output: out of range, or not open.
OpenFile& ChannelTable::refused_output_channel(int channel) {
  if (!valid_channel(channel))
    raise_run_error(errors::kBadChannelNumber, Detail::name_channel_number);
  raise_run_error(errors::kChannelNotOpen, Detail::name_not_open);
}

/* ==== reading ==== */

// The byte at `offset`, through the read block; the block is refilled from `offset`
// only when the offset lies outside it. Nothing when the file has no more bytes.
std::optional<char> ChannelTable::byte_at(OpenFile& entry, std::uint64_t offset, Detail refused) {
  if (offset < entry.block_start || offset >= entry.block_end) {
    const host::HostResult<std::size_t> got =
        files_.read_at(entry.file, offset, entry.read_block.get(), kReadBlockSize);
    if (!got.ok) raise_refusal(got.error, refused);
    entry.block_start = offset;
    entry.block_end = offset + got.value;
    if (got.value == 0) {
      // The file has nothing at this offset: wherever the size at opening said it ended,
      // it ends here now. Reads only ever look at the position (or, after a CR, at the
      // byte the position has just reached), so the position stays at this end.
      if (offset < entry.size_at_opening) entry.ended_early = true;
      return std::nullopt;
    }
  }
  return entry.read_block[offset - entry.block_start];
}

void ChannelTable::read_line(int channel, std::string& line) {
  OpenFile& entry = open_entry(channel, Detail::read_channel_number, Detail::read_not_open);
  try {
    line.clear();
    line.reserve(kLongestLine + 1);
  } catch (const std::bad_alloc&) {
    raise_run_error(errors::kNoMemory, Detail::read_no_memory);
  }
  if (entry.mode == ChannelMode::output)
    raise_run_error(errors::kWrongChannelMode, Detail::read_output_mode);
  if (entry.position >= entry.size_at_opening || entry.ended_early)
    raise_run_error(errors::kNoLineLeft, Detail::read_no_line_left);

  entry.last_line_end = input_lines_.ends == LineEnds::carriage_return
                            ? read_line_bytes<LineEnds::carriage_return>(entry, line)
                            : read_line_bytes<LineEnds::carriage_return_or_line_feed>(entry, line);
  if (input_lines_.watch != nullptr) input_lines_.watch->line_read(channel, line);
}

// The line's bytes from the position on, up to its line end.
template <LineEnds ends>
LineEnd ChannelTable::read_line_bytes(OpenFile& entry, std::string& line) {
  // Lines are read as long as the file gives bytes; only 0x1A looks at the size at opening.
  // The ordinary bytes between two that need a look are appended as one run.
  for (;;) {
    if (entry.position < entry.block_start || entry.position >= entry.block_end) {
      if (!byte_at(entry, entry.position, Detail::read_refused)) {  // refills the block
        return LineEnd::end_of_file;
      }
    }
    const char* const block = entry.read_block.get();
    const char* const from = block + (entry.position - entry.block_start);
    const char* const end = block + (entry.block_end - entry.block_start);
    const char* const stop = first_to_look_at<ends>(from, end);
    const auto run = static_cast<std::size_t>(stop - from);
    if (line.size() + run > kLongestLine)
      raise_run_error(errors::kTextTooLong, Detail::read_line_too_long);
    line.append(from, run);
    entry.position += run;
    if (stop == end) continue;  // the line goes on in the next block

    const char byte = *stop;
    ++entry.position;
    switch (byte) {
      case '\0': continue;
      case kCR:
        if (byte_at(entry, entry.position, Detail::read_refused) == kLF) ++entry.position;
        return LineEnd::carriage_return;
      case kLF: return LineEnd::line_feed;  // only where an LF alone ends a line
      case kEndOfFileByte:
        if (entry.position >= entry.size_at_opening) return LineEnd::end_of_file;
        break;
      default: break;
    }
    if (line.size() == kLongestLine)
      raise_run_error(errors::kTextTooLong, Detail::read_line_too_long);
    line.push_back(byte);  // a 0x1A before the last byte is an ordinary byte
  }
}

LineEnd ChannelTable::last_line_end(int channel) {
  OpenFile& entry = open_entry(channel, Detail::read_channel_number, Detail::read_not_open);
  if (entry.mode == ChannelMode::output)
    raise_run_error(errors::kWrongChannelMode, Detail::read_output_mode);
  return entry.last_line_end;
}

bool ChannelTable::at_end(int channel) {
  OpenFile& entry = open_entry(channel, Detail::end_test_channel_number, Detail::end_test_not_open);
  if (entry.mode == ChannelMode::output)
    raise_run_error(errors::kWrongChannelMode, Detail::end_test_output_mode);
  if (entry.position >= entry.size_at_opening || entry.ended_early) return true;
  // The next byte: in the read block already, except at the block's end, where this is
  // the read the next line would make. A file that has no byte here any more has ended,
  // though the size at opening said it went on; no empty line is read from its end.
  const std::optional<char> next = byte_at(entry, entry.position, Detail::end_test_refused);
  if (!next) return true;
  return entry.position + 1 == entry.size_at_opening && *next == kEndOfFileByte;
}

/* ==== writing ==== */

// Every item the buffered fast path in the header does not take comes here.
void ChannelTable::write_through(OpenFile& entry, std::string_view bytes) {
  if (bytes.empty()) return;
  ++host_writes_;
  if (entry.mode == ChannelMode::input)
    raise_run_error(errors::kWrongChannelMode, Detail::write_input_mode);
  if (!entry.held.bytes) {
    const host::HostResult<bool> written = files_.write(entry.file, bytes);
    if (!written.ok) raise_refusal(written.error, Detail::write_refused);
    return;
  }
  // The buffer is full for this item (or holds all the items it can): it goes first.
  if (std::optional<core::RunError> refusal = write_held(entry, Detail::buffered_write_refused))
    core::raise_run_error(*refusal);
  if (bytes.size() > kOutputBufferSize) {
    if (std::optional<core::RunError> refusal = write_alone(entry, bytes))
      core::raise_run_error(*refusal);
    return;
  }
  write(entry, bytes);  // into the emptied buffer
}

// Writes the held items and empties the buffer. When the host takes only part of them,
// the file is cut back to the last whole item it took and the rest is dropped; the error
// carries the step of the first item dropped.
std::optional<core::RunError> ChannelTable::write_held(OpenFile& entry, Detail refused) {
  OutputBuffer& held = entry.held;
  if (held.used == 0) return std::nullopt;
  const host::HostResult<std::size_t> written =
      files_.append_part(entry.file, std::string_view(held.bytes.get(), held.used));
  std::size_t kept = held.item_count;  // the items now wholly in the file
  std::size_t kept_bytes = held.used;
  if (!written.ok) {
    const std::size_t taken = std::min(written.value, held.used);
    while (kept > 0 && held.items[kept - 1].start + item_length(held, kept - 1) > taken) --kept;
    kept_bytes = kept < held.item_count ? held.items[kept].start : held.used;
    // A failing cut back leaves part of an item at the end; the refusal is still told.
    if (taken > kept_bytes) files_.cut_back(entry.file, held.file_length + kept_bytes);
  }
  const std::uint16_t failed_step = held.items[std::min(kept, held.item_count - 1)].step;
  held.file_length += kept_bytes;
  held.used = 0;
  held.item_count = 0;
  if (written.ok) return std::nullopt;
  return held_refusal(written.error, refused, failed_step);
}

// An item longer than the whole buffer, written on its own behind the (empty) buffer.
std::optional<core::RunError> ChannelTable::write_alone(OpenFile& entry, std::string_view bytes) {
  const host::HostResult<std::size_t> written = files_.append_part(entry.file, bytes);
  if (written.ok) {
    entry.held.file_length += bytes.size();
    return std::nullopt;
  }
  if (written.value > 0) files_.cut_back(entry.file, entry.held.file_length);
  return held_refusal(written.error, Detail::buffered_write_refused, *step_);
}

/* ==== closing ==== */

void ChannelTable::close(int channel) {
  if (!is_open(channel)) return;
  std::optional<OpenFile>& entry = entries_[slots_[channel]];
  if (entry->mode == ChannelMode::output) {
    if (entry->held.bytes) {
      keep_closing_refusal(write_held(*entry, Detail::closing_write_refused));
    }
    files_.write(entry->file, std::string_view(&kEndOfFileByte, 1));  // a failure is ignored
  }
  files_.close(entry->file);
  entry.reset();
  slots_[channel] = -1;
}

void ChannelTable::close_all() {
  // Every file's held items go before any end-of-file byte, so that what a cut back gives
  // back on a full disk is there for the end-of-file bytes.
  for (int channel = kFirstChannel; channel <= kLastChannel; ++channel) {
    if (!is_open(channel)) continue;
    OpenFile& entry = *entries_[slots_[channel]];
    if (entry.held.bytes) keep_closing_refusal(write_held(entry, Detail::closing_write_refused));
  }
  for (int channel = kFirstChannel; channel <= kLastChannel; ++channel) close(channel);
}

void ChannelTable::keep_closing_refusal(std::optional<core::RunError> refusal) {
  if (refusal && !refused_at_close_) refused_at_close_ = refusal;
}

}  // namespace zubrik::textio
