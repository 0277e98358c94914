// The files of a set (--into) as one mesh file for one conversion run: the first file's
// header line, then the records of every file in the order named, as if the files had
// been written one after another into a single file with the later files' header lines
// left out. Nothing is copied: reads at the joined input's offsets are reads of the files
// beneath, which stay open for as long as it is read.
//
//   a file without a header line   all its lines are records; as the first file it is
//                                  read behind an empty header line "\r\n", as one file
//                                  alone is
//   a file's end                   a final 0x1A is left out, and a last line without its
//                                  line end gets "\r\n", so that the next file's first
//                                  record begins a line of its own
//   line ends                      the run reads the set with LF line ends where any of
//                                  its files has them (a CR LF is one line end either way)
//
// The run opens the joined input by its own name; every other file passes through.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/forwarding_files.h"
#include "textio/channel_table.h"

namespace zubrik::command_line {

// One file of the set, open, as the item-count scan found it.
struct SetFile {
  host::FileHandle file;
  bool headerless = false;
  textio::LineEnds line_ends = textio::LineEnds::carriage_return;
};

// The bytes of one file that the joined input holds.
struct JoinedPart {
  host::FileHandle file;
  std::uint64_t start = 0;       // behind its header line, or 0
  std::uint64_t end = 0;         // its length, less a final 0x1A
  bool line_end_after = false;   // its last line ends without a line end, and a file follows
};

// The parts of `files` in their order, read through `host_files`, each file's header line
// cut by its own line ends; for a refused read, the index of the file that refused it and
// the refusal.
struct JoinedParts {
  std::vector<JoinedPart> parts;
  std::optional<std::size_t> refused_file;
  host::SystemError refusal;
};
JoinedParts joined_parts(host::HostFiles& host_files, const std::vector<SetFile>& files);

class JoinedInput final : public host::ForwardingFiles {
 public:
  // `run_name`: the name the run opens its input by; `empty_header_in_front` for a first
  // file without a header line.
  JoinedInput(host::HostFiles& files, std::string_view run_name, std::vector<JoinedPart> parts,
              bool empty_header_in_front);

  host::HostResult<host::FileHandle> open_for_reading(std::string_view name) override;
  host::HostResult<std::uint64_t> length(host::FileHandle file) override;
  host::HostResult<std::size_t> read_at(host::FileHandle file, std::uint64_t offset, char* buffer,
                                        std::size_t size) override;
  void close(host::FileHandle file) override;

 private:
  // A run of the joined input's bytes: a file's bytes from `start`, or `text`.
  struct Piece {
    std::uint64_t offset = 0;  // where it begins in the joined input
    std::uint64_t size = 0;
    std::optional<host::FileHandle> file;
    std::uint64_t start = 0;
    std::string_view text;
  };

  bool is_joined(host::FileHandle file) const { return file == handle_; }

  std::string run_name_;
  host::FileHandle handle_;  // the first file's, standing for the joined input
  std::vector<Piece> pieces_;
  std::uint64_t length_ = 0;
};

}  // namespace zubrik::command_line
