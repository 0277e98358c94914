/*
 * Presents several files as one continuous input, without copying them anywhere. First
 * joined_parts decides which bytes of each file count: headers behind the first file and a final
 * end-of-file byte are left out, and missing line ends between files are noted. JoinedInput then
 * lays these parts and the small texts between them end to end as pieces, and answers length and
 * reads at offsets of the whole. Files that are not part of the joined input pass through to the
 * host unchanged.
 */
#include "command_line/joined_input.h"

#include <algorithm>
#include <array>

namespace zubrik::command_line {
namespace {

constexpr char kCR = 0x0D;
constexpr char kLF = 0x0A;
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kHeaderReadBlock = 4096;

// Tells three cases apart: a byte, the end of the file (ok without a byte), and a failed read (not
// ok, with its error).
struct ByteAt {
  std::optional<char> byte;  // nothing beyond the file's end
  bool ok = true;
  host::SystemError error;
};

ByteAt byte_at(host::HostFiles& files, host::FileHandle file, std::uint64_t offset) {
  char byte = 0;
  const host::HostResult<std::size_t> read = files.read_at(file, offset, &byte, 1);
  if (!read.ok) return {std::nullopt, false, read.error};
  if (read.value == 0) return {std::nullopt, true, {}};
  return {byte, true, {}};
}

// Where the header line of `file` ends, its line end included, as the channels cut lines;
// the file's length where it has no line end.
host::HostResult<std::uint64_t> header_end(host::HostFiles& files, host::FileHandle file,
                                           std::uint64_t length, textio::LineEnds ends) {
  std::array<char, kHeaderReadBlock> block{};
  for (std::uint64_t offset = 0; offset < length;) {
    const host::HostResult<std::size_t> read = files.read_at(file, offset, block.data(), block.size());
    if (!read.ok) return host::HostResult<std::uint64_t>::refused(read.error);
    if (read.value == 0) break;
    // LF counts as a line end only where the file is read that way; otherwise it is an ordinary
    // byte of the header line.
    const auto found = std::find_if(block.begin(), block.begin() + read.value, [&](char byte) {
      return byte == kCR || (byte == kLF && ends == textio::LineEnds::carriage_return_or_line_feed);
    });
    if (found == block.begin() + read.value) {
      offset += read.value;
      continue;
    }
    const std::uint64_t end = offset + static_cast<std::uint64_t>(found - block.begin()) + 1;
    if (*found == kLF) return {end};
    // The LF of a CR LF may lie in the next block, so it is read on its own. With the CR at offset
    // 4095, `end` is 4096; an LF there makes the header end at 4097.
    const ByteAt next = byte_at(files, file, end);
    if (!next.ok) return host::HostResult<std::uint64_t>::refused(next.error);
    return {next.byte == kLF ? end + 1 : end};
  }
  return {length};
}

}  // namespace

JoinedParts joined_parts(host::HostFiles& host_files, const std::vector<SetFile>& files) {
  JoinedParts joined;
  // Clears the parts already found, so that a refusal never comes with a partial list, and names
  // the file by its index.
  const auto refuse = [&](std::size_t index, const host::SystemError& error) {
    joined.parts.clear();
    joined.refused_file = index;
    joined.refusal = error;
    return joined;
  };
  for (std::size_t i = 0; i < files.size(); ++i) {
    const SetFile& file = files[i];
    const host::HostResult<std::uint64_t> length = host_files.length(file.file);
    if (!length.ok) return refuse(i, length.error);
    JoinedPart part{file.file, 0, length.value, false};
    // The first file keeps its header line as the header of the whole, and a headerless file has
    // none to skip, so both start at 0.
    if (i > 0 && !file.headerless) {
      const host::HostResult<std::uint64_t> end =
          header_end(host_files, file.file, length.value, file.line_ends);
      if (!end.ok) return refuse(i, end.error);
      part.start = end.value;
    }
    // An end-of-file byte left in would stand in the middle of the joined bytes. Only one is
    // dropped, from the last file too: a file of 100 bytes ending in 0x1A gets the end 99.
    if (part.end > part.start) {
      const ByteAt last = byte_at(host_files, file.file, part.end - 1);
      if (!last.ok) return refuse(i, last.error);
      if (last.byte == textio::kEndOfFileByte) --part.end;
    }
    // Looks at the last byte again, now that the end-of-file byte is gone. Without a line end the
    // file's last record and the next file's first would run together as one line. An empty part
    // needs none, and nothing follows the last file.
    if (part.end > part.start && i + 1 < files.size()) {
      const ByteAt last = byte_at(host_files, file.file, part.end - 1);
      if (!last.ok) return refuse(i, last.error);
      part.line_end_after = last.byte != kCR && last.byte != kLF;
    }
    joined.parts.push_back(part);
  }
  return joined;
}

// `parts` must not be empty: the first part's handle stands for the whole joined input.
JoinedInput::JoinedInput(host::HostFiles& files, std::string_view run_name,
                         std::vector<JoinedPart> parts, bool empty_header_in_front)
    : ForwardingFiles(files), run_name_(run_name), handle_(parts.front().file) {
  // Each piece starts where the one before it ends, and empty ones are left out, so offsets
  // strictly increase, as the search in read_at needs. An empty header line, 100 bytes of a file
  // and an added line end start at 0, 2 and 102, and the next file at 104.
  const auto add = [&](Piece piece) {
    piece.offset = length_;
    length_ += piece.size;
    if (piece.size > 0) pieces_.push_back(piece);
  };
  if (empty_header_in_front) add({0, kLineEnd.size(), std::nullopt, 0, kLineEnd});
  for (const JoinedPart& part : parts) {
    add({0, part.end - part.start, part.file, part.start, {}});
    if (part.line_end_after) add({0, kLineEnd.size(), std::nullopt, 0, kLineEnd});
  }
}

host::HostResult<host::FileHandle> JoinedInput::open_for_reading(std::string_view name) {
  if (name != run_name_) return files_.open_for_reading(name);
  return {handle_};
}

host::HostResult<std::uint64_t> JoinedInput::length(host::FileHandle file) {
  if (!is_joined(file)) return files_.length(file);
  return {length_};
}

host::HostResult<std::size_t> JoinedInput::read_at(host::FileHandle file, std::uint64_t offset,
                                                   char* buffer, std::size_t size) {
  if (!is_joined(file)) return files_.read_at(file, offset, buffer, size);
  // The piece holding `offset`, then the ones behind it until the buffer is full; a file
  // that gives fewer bytes than asked ends the read there.
  auto piece = std::upper_bound(pieces_.begin(), pieces_.end(), offset,
                                [](std::uint64_t at, const Piece& p) { return at < p.offset; });
  if (piece == pieces_.begin()) return {0};
  --piece;
  std::size_t given = 0;
  for (; piece != pieces_.end() && given < size; ++piece) {
    const std::uint64_t within = offset + given - piece->offset;
    // Met when the read starts at or beyond the end of the whole: the last piece has nothing left,
    // and the result is 0 bytes.
    if (within >= piece->size) continue;
    const auto wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(size - given, piece->size - within));
    if (!piece->file) {
      std::copy_n(piece->text.data() + within, wanted, buffer + given);
      given += wanted;
      continue;
    }
    const host::HostResult<std::size_t> read =
        files_.read_at(*piece->file, piece->start + within, buffer + given, wanted);
    if (!read.ok) {
      // Bytes already copied are handed out first; a caller that reads on from there meets the
      // error then, with nothing given.
      if (given > 0) return {given};
      return read;
    }
    given += read.value;
    // Going on would put the next piece's bytes where this file's missing ones belong and shift
    // all that follows.
    if (read.value < wanted) break;
  }
  return {given};
}

// Closing the joined handle does nothing here, so the same handle can be given out again under the
// run's name.
void JoinedInput::close(host::FileHandle file) {
  if (!is_joined(file)) files_.close(file);
}

}  // namespace zubrik::command_line
