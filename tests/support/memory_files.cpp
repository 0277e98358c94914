/*
 * Serves open, read, write and mapping requests on strings kept in a map by file name. A handle
 * stores the name rather than the bytes, so each request finds its file again, and a change made
 * to the map between two requests shows at the next one; after replace, open handles read a shared
 * copy of the old bytes instead. The three write requests first go through writable_bytes, which
 * counts them and takes a refusal asked for, and look at the disk's room only then. That room is
 * one number shared by all files: writes and allocate lower it, cut_back raises it.
 */
#include "support/memory_files.h"

#include <algorithm>
#include <cerrno>

namespace zubrik::testing {
namespace {

// Windows system error codes, with the errno a POSIX host would report beside them.
constexpr host::SystemError kFileNotFound{2, ENOENT};
// A POSIX read or write on a descriptor not opened for it fails with EBADF, not EACCES, hence the
// errno beside code 5.
constexpr host::SystemError kAccessDenied{5, EBADF};
constexpr host::SystemError kInvalidHandle{6, EBADF};
constexpr host::SystemError kFileExists{80, EEXIST};
constexpr host::SystemError kInvalidParameter{87, EINVAL};
constexpr host::SystemError kDiskFull{112, ENOSPC};

// T can't be deduced from the error, so callers name it; write uses this to pass on an error that
// writable_bytes gave under another result type.
template <typename T>
host::HostResult<T> refused(host::SystemError error) {
  return host::HostResult<T>::refused(error);
}

}  // namespace

void MemoryFiles::refuse_next(Request request, std::uint32_t windows_code, std::int32_t host_code) {
  const std::lock_guard<std::recursive_mutex> held(lock_);
  // Assigning overwrites a refusal of the same kind not yet taken, so two calls in a row refuse
  // one request, not two.
  refusals_[request] = host::SystemError{windows_code, host_code};
}

void MemoryFiles::grow(const std::string& name, std::string_view bytes) {
  const std::lock_guard<std::recursive_mutex> held(lock_);
  // `at` throws for a name not stored, where `[]` would quietly make an empty file.
  stored.at(name).append(bytes);
}

void MemoryFiles::shrink(const std::string& name, std::size_t size) {
  const std::lock_guard<std::recursive_mutex> held(lock_);
  std::string& bytes = stored.at(name);
  // The minimum keeps resize from lengthening the file with zeros: size 10 on a 4-byte file leaves
  // 4 bytes.
  bytes.resize(std::min(size, bytes.size()));
}

void MemoryFiles::replace(const std::string& name, std::string_view bytes) {
  const std::lock_guard<std::recursive_mutex> held(lock_);
  std::string& current = stored.at(name);
  auto old = std::make_shared<const std::string>(std::move(current));
  for (auto& [file, handle] : handles_) {
    // A handle that already has old bytes keeps them: after A is replaced by B and B by C, a
    // handle opened on A still reads A, and one opened on B reads B.
    if (handle.name == name && !handle.replaced) handle.replaced = old;
  }
  current = std::string(bytes);
}

const std::string& MemoryFiles::bytes_of(const Handle& handle) const {
  // The reference leads into the map or the shared old copy, so it is for use only while the
  // caller holds the lock.
  return handle.replaced ? *handle.replaced : stored.at(handle.name);
}

// Only length looks at this value; read_at still stops at the real end, so a file of 40 bytes
// reported as 4096 gives 40 to a read of 4096 at offset 0.
void MemoryFiles::report_length(const std::string& name, std::uint64_t length) {
  const std::lock_guard<std::recursive_mutex> held(lock_);
  reported_lengths_[name] = length;
}

// Refused requests count too when the handle is known, as writable_bytes counts before it refuses.
int MemoryFiles::write_calls(const std::string& name) const {
  const std::lock_guard<std::recursive_mutex> held(lock_);
  const auto found = write_calls_.find(name);
  return found == write_calls_.end() ? 0 : found->second;
}

int MemoryFiles::read_calls(const std::string& name) const {
  const std::lock_guard<std::recursive_mutex> held(lock_);
  const auto found = read_calls_.find(name);
  return found == read_calls_.end() ? 0 : found->second;
}

std::optional<std::string> MemoryFiles::name_of(host::FileHandle file) const {
  const std::lock_guard<std::recursive_mutex> held(lock_);
  const auto handle = handles_.find(file);
  if (handle == handles_.end()) return std::nullopt;
  return handle->second.name;
}

// Takes no lock itself: the caller holds it. Erasing the entry is what makes a refusal work once,
// and the error is copied first because erasing ends the iterator.
std::optional<host::SystemError> MemoryFiles::take_refusal(Request request) {
  const auto found = refusals_.find(request);
  if (found == refusals_.end()) return std::nullopt;
  const host::SystemError error = found->second;
  refusals_.erase(found);
  return error;
}

host::HostResult<host::FileHandle> MemoryFiles::new_handle(std::string name, bool writable) {
  // Numbers only go up and are not used again, so a closed handle stays unknown instead of
  // reaching a file opened later.
  const host::FileHandle handle = next_handle_++;
  handles_[handle] = Handle{std::move(name), writable, nullptr};
  return {handle};
}

host::HostResult<host::FileHandle> MemoryFiles::open_for_reading(std::string_view name) {
  const std::lock_guard<std::recursive_mutex> held(lock_);
  // Noted before the checks, so names whose opening fails are listed as well.
  requested.emplace_back(name);
  if (const auto error = take_refusal(Request::open)) return refused<host::FileHandle>(*error);
  if (!stored.contains(std::string(name))) return refused<host::FileHandle>(kFileNotFound);
  return new_handle(std::string(name), false);
}

host::HostResult<host::FileHandle> MemoryFiles::create_new(std::string_view name) {
  const std::lock_guard<std::recursive_mutex> held(lock_);
  requested.emplace_back(name);
  // Must come before the file is made, or a refused creation would leave an empty file behind.
  if (const auto error = take_refusal(Request::open)) return refused<host::FileHandle>(*error);
  // try_emplace looks and creates in one step and leaves the bytes of an existing file untouched.
  const auto [file, created] = stored.try_emplace(std::string(name));
  if (!created) return refused<host::FileHandle>(kFileExists);
  return new_handle(file->first, true);
}

host::HostResult<std::uint64_t> MemoryFiles::length(host::FileHandle file) {
  const std::lock_guard<std::recursive_mutex> held(lock_);
  if (const auto error = take_refusal(Request::length)) return refused<std::uint64_t>(*error);
  const auto handle = handles_.find(file);
  if (handle == handles_.end()) return refused<std::uint64_t>(kInvalidHandle);
  // Looked up by name, so it also holds for handles opened before report_length was called.
  const auto reported = reported_lengths_.find(handle->second.name);
  if (reported != reported_lengths_.end()) return {reported->second};
  return {bytes_of(handle->second).size()};
}

host::HostResult<std::size_t> MemoryFiles::read_at(host::FileHandle file, std::uint64_t offset,
                                                   char* buffer, std::size_t size) {
  const std::lock_guard<std::recursive_mutex> held(lock_);
  const auto handle = handles_.find(file);
  if (handle == handles_.end()) return refused<std::size_t>(kInvalidHandle);
  ++read_calls_[handle->second.name];
  if (const auto error = take_refusal(Request::read)) return refused<std::size_t>(*error);
  // Handles from create_new can't read; a test reads such a file through a second handle or from
  // `stored`.
  if (handle->second.writable) return refused<std::size_t>(kAccessDenied);
  const std::string& bytes = bytes_of(handle->second);
  // Reading at or past the end succeeds with 0 bytes. The check must precede the subtraction
  // below, which would wrap round for offset 12 in a 10-byte file.
  if (offset >= bytes.size()) return {0};
  const std::size_t count = std::min<std::size_t>(size, bytes.size() - offset);
  std::copy_n(bytes.data() + offset, count, buffer);
  return {count};
}

// The pointer leads into the map's own string, so callers finish with it under the lock they hold.
// An unknown handle is turned away before the count, since it has no name to count under.
host::HostResult<std::string*> MemoryFiles::writable_bytes(host::FileHandle file) {
  const auto handle = handles_.find(file);
  if (handle == handles_.end()) return refused<std::string*>(kInvalidHandle);
  ++write_calls_[handle->second.name];
  if (const auto error = take_refusal(Request::write)) {
    refused_writes.push_back(handle->second.name);
    return refused<std::string*>(*error);
  }
  if (!handle->second.writable) return refused<std::string*>(kAccessDenied);
  return {&stored.at(handle->second.name)};
}

host::HostResult<bool> MemoryFiles::write(host::FileHandle file, std::string_view bytes) {
  const std::lock_guard<std::recursive_mutex> held(lock_);
  const host::HostResult<std::string*> target = writable_bytes(file);
  if (!target.ok) return refused<bool>(target.error);
  // Checked before anything is appended: with room for 5, a write of 8 changes neither file nor
  // room, where append_part would take 5.
  if (disk_room && bytes.size() > *disk_room) {
    refused_writes.push_back(handles_.at(file).name);
    return refused<bool>(kDiskFull);
  }
  target.value->append(bytes);
  if (disk_room) *disk_room -= bytes.size();
  write_sizes[handles_.at(file).name].push_back(bytes.size());
  return {true};
}

host::HostResult<std::size_t> MemoryFiles::append_part(host::FileHandle file,
                                                       std::string_view bytes) {
  const std::lock_guard<std::recursive_mutex> held(lock_);
  const host::HostResult<std::string*> target = writable_bytes(file);
  if (!target.ok) return refused<std::size_t>(target.error);
  // The smaller value is found in 64 bits and can't exceed bytes.size(), so the cast loses
  // nothing.
  const std::size_t taken =
      disk_room ? static_cast<std::size_t>(std::min<std::uint64_t>(*disk_room, bytes.size()))
                : bytes.size();
  target.value->append(bytes.substr(0, taken));
  if (disk_room) *disk_room -= taken;
  // The part taken stays in the file, so the result carries its size beside the error; write_sizes
  // gets an entry only when everything fitted.
  if (taken < bytes.size()) {
    refused_writes.push_back(handles_.at(file).name);
    return {taken, false, kDiskFull};
  }
  write_sizes[handles_.at(file).name].push_back(taken);
  return {taken};
}

// Doesn't pass through writable_bytes, so it shows in neither write_calls nor refused_writes.
host::HostResult<bool> MemoryFiles::cut_back(host::FileHandle file, std::uint64_t length) {
  const std::lock_guard<std::recursive_mutex> held(lock_);
  const auto handle = handles_.find(file);
  if (handle == handles_.end()) return refused<bool>(kInvalidHandle);
  if (const auto error = take_refusal(Request::cut_back)) return refused<bool>(*error);
  std::string& bytes = stored.at(handle->second.name);
  // A length at or past the end succeeds and changes nothing. The room is worked out before the
  // resize, while the old size is still known: 10 bytes cut to 4 give back 6.
  if (length < bytes.size()) {
    if (disk_room) *disk_room += bytes.size() - length;
    bytes.resize(static_cast<std::size_t>(length));
  }
  return {true};
}

host::HostResult<std::size_t> MemoryFiles::write_at(host::FileHandle file, std::uint64_t offset,
                                                   std::string_view bytes) {
  const std::lock_guard<std::recursive_mutex> held(lock_);
  const host::HostResult<std::string*> target = writable_bytes(file);
  if (!target.ok) return refused<std::size_t>(target.error);
  std::string& stored_bytes = *target.value;
  const std::uint64_t end = offset + bytes.size();
  // The room is taken by what lies beyond the file's end: a gap of zeros, then bytes.
  std::size_t taken = bytes.size();
  // Overwriting bytes the file already has needs no room. With 10 bytes stored, room for 5 and 6
  // bytes written at offset 12, end is 18 and new_end 15, so 3 bytes are taken and the gap of 2
  // uses up the rest.
  if (disk_room && end > stored_bytes.size()) {
    const std::uint64_t new_end = std::min<std::uint64_t>(end, stored_bytes.size() + *disk_room);
    taken = new_end > offset ? static_cast<std::size_t>(new_end - offset) : 0;
  }
  const std::uint64_t written_end = offset + taken;
  // A part mapped points into the bytes: they may grow only where they need not move.
  if (written_end > stored_bytes.capacity() && mapped_parts > unmapped_parts) {
    return refused<std::size_t>(kInvalidParameter);
  }
  if (written_end > stored_bytes.size()) {
    if (disk_room) *disk_room -= written_end - stored_bytes.size();
    stored_bytes.resize(static_cast<std::size_t>(written_end), '\0');
  }
  std::copy_n(bytes.data(), taken, stored_bytes.data() + offset);
  if (taken < bytes.size()) {
    refused_writes.push_back(handles_.at(file).name);
    return {taken, false, kDiskFull};
  }
  write_sizes[handles_.at(file).name].push_back(taken);
  return {taken};
}

host::HostResult<bool> MemoryFiles::allocate(host::FileHandle file, std::uint64_t size) {
  const std::lock_guard<std::recursive_mutex> held(lock_);
  const auto handle = handles_.find(file);
  if (handle == handles_.end()) return refused<bool>(kInvalidHandle);
  if (const auto error = take_refusal(Request::allocate)) return refused<bool>(*error);
  if (!handle->second.writable) return refused<bool>(kAccessDenied);
  std::string& bytes = stored.at(handle->second.name);
  // A size the file already has leaves its bytes and the room alone, but is still recorded in
  // `allocated`.
  if (size > bytes.size()) {
    const std::uint64_t more = size - bytes.size();
    if (disk_room && more > *disk_room) return refused<bool>(kDiskFull);
    if (disk_room) *disk_room -= more;
    // Room to grow beyond without moving, as a mapped part needs of its file.
    bytes.reserve(static_cast<std::size_t>(size + size / 2 + 65536));
    // The reserve has already made the space, so size 1000 leaves a capacity of at least 67036,
    // and write_at can extend the file that far while a part is mapped.
    bytes.resize(static_cast<std::size_t>(size), '\0');
  }
  allocated[handle->second.name] = size;
  return {true};
}

host::HostResult<host::MappedPart> MemoryFiles::map_part(host::FileHandle file,
                                                        std::uint64_t offset, std::size_t length) {
  const std::lock_guard<std::recursive_mutex> held(lock_);
  const auto handle = handles_.find(file);
  if (handle == handles_.end()) return refused<host::MappedPart>(kInvalidHandle);
  if (!mapping || !handle->second.writable) return refused<host::MappedPart>(kAccessDenied);
  std::string& bytes = stored.at(handle->second.name);
  // A part may end exactly at the file's end: offset 4 with length 6 fits a 10-byte file.
  if (offset + length > bytes.size()) return refused<host::MappedPart>(kInvalidParameter);
  ++mapped_parts;
  char* const part = bytes.data() + offset;
  return {host::MappedPart{part, length, part, length}};
}

// Nothing is copied back, as the part was the stored bytes themselves; the count lets write_at
// move them again once it equals mapped_parts.
void MemoryFiles::unmap_part(const host::MappedPart&) {
  const std::lock_guard<std::recursive_mutex> held(lock_);
  ++unmapped_parts;
}

void MemoryFiles::close(host::FileHandle file) {
  const std::lock_guard<std::recursive_mutex> held(lock_);
  const auto handle = handles_.find(file);
  // Closing an unknown or already closed handle does nothing and adds no name to `closed`.
  if (handle == handles_.end()) return;
  closed.push_back(handle->second.name);
  handles_.erase(handle);
}

}  // namespace zubrik::testing
