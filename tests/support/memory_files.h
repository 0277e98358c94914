// A file system for unit tests, held in memory: a map of names to bytes. Every request
// can be refused once on demand, requests are counted, and a stored file can grow while
// a channel has it open, as when another program appends to it, or be replaced by another
// under its name. The disk can be given a room: writes beyond it are refused as on a full
// disk, and so is a reservation of more than it has. Its requests may come from several
// threads at once (a file converted on several), one at a time through a lock; the
// public fields are for a test to set up and look at while no conversion runs.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_files.h"

namespace zubrik::testing {

class MemoryFiles final : public host::HostFiles {
 public:
  enum class Request { open, read, write, length, cut_back, allocate };

  // The next request of this kind (open covers both opening and creating) is refused with
  // these codes and changes nothing; later ones go through again.
  void refuse_next(Request request, std::uint32_t windows_code, std::int32_t host_code);

  // Another program appends to a stored file while it may be open.
  void grow(const std::string& name, std::string_view bytes);

  // Another program cuts a stored file short while it may be open.
  void shrink(const std::string& name, std::size_t size);

  // Another program puts a new file at the name (`mv new name`): openings from now on get
  // `bytes`; what has the old file open goes on reading the old bytes.
  void replace(const std::string& name, std::string_view bytes);

  // From now on the file's length is reported as `length`, whatever its bytes, as a
  // system file (a sysfs attribute) says 4096 and gives some 40 bytes.
  void report_length(const std::string& name, std::uint64_t length);

  int write_calls(const std::string& name) const;
  int read_calls(const std::string& name) const;
  int open_handles() const { return static_cast<int>(handles_.size()); }
  // The name an open handle was opened or created by.
  std::optional<std::string> name_of(host::FileHandle file) const;

  bool has_drives() const override { return drives; }
  host::HostResult<host::FileHandle> open_for_reading(std::string_view name) override;
  host::HostResult<host::FileHandle> create_new(std::string_view name) override;
  host::HostResult<std::uint64_t> length(host::FileHandle file) override;
  host::HostResult<std::size_t> read_at(host::FileHandle file, std::uint64_t offset, char* buffer,
                                        std::size_t size) override;
  // All or nothing, as the POSIX host's write: a refused write leaves the file as it was.
  host::HostResult<bool> write(host::FileHandle file, std::string_view bytes) override;
  // Takes what the room allows, then refuses the rest.
  host::HostResult<std::size_t> append_part(host::FileHandle file, std::string_view bytes) override;
  host::HostResult<bool> cut_back(host::FileHandle file, std::uint64_t length) override;
  // Takes what the room allows of the bytes beyond the file's end, then refuses the rest;
  // a gap before the offset is filled with zeros, which take room too.
  host::HostResult<std::size_t> write_at(host::FileHandle file, std::uint64_t offset,
                                         std::string_view bytes) override;
  // The file's bytes beyond its end up to `size` as zeros, all or nothing.
  host::HostResult<bool> allocate(host::FileHandle file, std::uint64_t size) override;
  // The stored bytes themselves, within the file's length; refused while `mapping` is off.
  host::HostResult<host::MappedPart> map_part(host::FileHandle file, std::uint64_t offset,
                                              std::size_t length) override;
  void unmap_part(const host::MappedPart& part) override;
  void close(host::FileHandle file) override;

  bool drives = false;
  std::map<std::string, std::string> stored;  // name -> bytes
  std::vector<std::string> requested;         // every name handed to open or create, in order
  std::vector<std::string> closed;            // the names of closed handles, in order
  // The bytes the disk still takes, over all files; none given: no end. A cut back gives
  // its bytes back.
  std::optional<std::uint64_t> disk_room;
  // The size of every write request that went through, per file, in order: for a file
  // written one item a request, where its items end.
  std::map<std::string, std::vector<std::size_t>> write_sizes;
  std::vector<std::string> refused_writes;  // the file of every refused write request, in order
  std::map<std::string, std::uint64_t> allocated;  // the size each file was last given
  bool mapping = true;     // whether map_part maps
  int mapped_parts = 0;    // parts mapped so far
  int unmapped_parts = 0;  // and unmapped

 private:
  struct Handle {
    std::string name;
    bool writable;
    std::shared_ptr<const std::string> replaced;  // the old bytes, once the name has a new file
  };

  // What the handle reads: its name's bytes, or the old bytes of a replaced file.
  const std::string& bytes_of(const Handle& handle) const;

  std::optional<host::SystemError> take_refusal(Request request);
  // The handle's stored bytes when it may be written: counts the request, takes a refusal
  // asked for; else the refusal.
  host::HostResult<std::string*> writable_bytes(host::FileHandle file);
  host::HostResult<host::FileHandle> new_handle(std::string name, bool writable);

  // Every request holds it; actions of a test run inside a request (a read) may ask again.
  mutable std::recursive_mutex lock_;
  std::map<Request, host::SystemError> refusals_;
  std::map<host::FileHandle, Handle> handles_;
  host::FileHandle next_handle_ = 1;
  std::map<std::string, int> write_calls_;
  std::map<std::string, int> read_calls_;
  std::map<std::string, std::uint64_t> reported_lengths_;
};

}  // namespace zubrik::testing
