#include "host/posix/posix_files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <string>

#include "host/posix/errno_codes.h"

namespace zubrik::host::posix {
namespace {

// The longest full name a channel may open, in bytes.
constexpr std::size_t kLongestFullName = 259;

SystemError from_errno(FileRequest request) { return system_error_from_errno(errno, request); }

}  // namespace

PosixFiles::PosixFiles(TypedSpellings& spellings)
    : name_converter_("UTF-8", "UTF-32LE"), to_cp932_("CP932", "UTF-8"), spellings_(spellings) {}

HostResult<FileHandle> PosixFiles::open_name(std::string_view name, int flags) {
  const std::optional<std::string> typed = spellings_.as_typed(name);
  const std::optional<std::string> converted =
      typed ? name_converter_.convert(*typed) : std::nullopt;
  if (!converted)
    return HostResult<FileHandle>::refused(system_error_from_errno(EILSEQ, FileRequest::open));

  // The limit counts the name as the program has it, in CP932; a folder character with
  // no CP932 form counts with the bytes it has here.
  std::string full_name = *converted;
  std::size_t full_length = name.size();
  if (full_name.empty() || full_name.front() != '/') {
    char directory[PATH_MAX];
    if (getcwd(directory, sizeof directory) == nullptr) {
      return HostResult<FileHandle>::refused(from_errno(FileRequest::open));
    }
    full_name = std::string(directory) + "/" + full_name;
    full_length += to_cp932_.convert_replacing(directory, '?').size() + 1;
  }
  if (full_length > kLongestFullName) {
    return HostResult<FileHandle>::refused(
        system_error_from_errno(ENAMETOOLONG, FileRequest::open));
  }

  int descriptor;
  do {
    descriptor = ::open(full_name.c_str(), flags | O_CLOEXEC, 0666);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0 && errno == ENAMETOOLONG && (flags & O_ACCMODE) == O_RDONLY) {
    // Within the full-name limit, the file system may still refuse a part of the name
    // longer than it takes (commonly 255 bytes, and a CP932 character may take three
    // here): no file of that name can exist, so it is a missing file.
    SystemError missing = system_error_from_errno(ENOENT, FileRequest::open);
    missing.host_code = ENAMETOOLONG;
    return HostResult<FileHandle>::refused(missing);
  }
  if (descriptor < 0) return HostResult<FileHandle>::refused(from_errno(FileRequest::open));
  return {descriptor};
}

HostResult<FileHandle> PosixFiles::open_for_reading(std::string_view name) {
  // Without waiting: a FIFO would hold the open until a writer came (and a terminal line
  // until its carrier did). Opened so, a FIFO is what it is to a reader with a writer: a
  // file of length 0 at opening. The reads then wait as reads do.
  HostResult<FileHandle> opened = open_name(name, O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (!opened.ok) return opened;
  const int descriptor = static_cast<int>(opened.value);
  // A folder opens for reading on POSIX; as a channel's file it is refused.
  struct stat status;
  if (fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) {
    ::close(descriptor);
    return HostResult<FileHandle>::refused(system_error_from_errno(EISDIR, FileRequest::open));
  }
  const int flags = fcntl(descriptor, F_GETFL);
  if (flags >= 0) fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
  return opened;
}

HostResult<FileHandle> PosixFiles::create_new(std::string_view name) {
  // O_EXCL: an existing file, or a symbolic link wherever it points, is never touched.
  // Open for reading too, which mapping a part of it for writing needs (map_part).
  return open_name(name, O_RDWR | O_CREAT | O_EXCL);
}

HostResult<std::uint64_t> PosixFiles::length(FileHandle file) {
  struct stat status;
  if (fstat(static_cast<int>(file), &status) != 0) {
    return HostResult<std::uint64_t>::refused(from_errno(FileRequest::read));
  }
  return {static_cast<std::uint64_t>(status.st_size)};
}

HostResult<std::size_t> PosixFiles::read_at(FileHandle file, std::uint64_t offset, char* buffer,
                                            std::size_t size) {
  ssize_t got;
  do {
    got = pread(static_cast<int>(file), buffer, size, static_cast<off_t>(offset));
  } while (got < 0 && errno == EINTR);
  if (got < 0) return HostResult<std::size_t>::refused(from_errno(FileRequest::read));
  return {static_cast<std::size_t>(got)};
}

HostResult<bool> PosixFiles::write(FileHandle file, std::string_view bytes) {
  // One write call. A short write (a disk that fills up meanwhile) is continued; when the
  // rest is refused, the part already in the file is taken back, so that the file holds
  // exactly the items written before, and the refusal is reported.
  const HostResult<std::size_t> taken = append_part(file, bytes);
  if (taken.ok) return {true};
  if (taken.value > 0) {
    const off_t end = lseek(static_cast<int>(file), 0, SEEK_CUR);
    if (end >= static_cast<off_t>(taken.value)) {
      cut_back(file, static_cast<std::uint64_t>(end) - taken.value);
    }
  }
  return HostResult<bool>::refused(taken.error);
}

HostResult<std::size_t> PosixFiles::append_part(FileHandle file, std::string_view bytes) {
  // Write calls until all is taken; a short write (the disk filling up) is followed by
  // one more, which says why.
  const int descriptor = static_cast<int>(file);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(descriptor, bytes.data() + done, bytes.size() - done);
    if (written >= 0) {
      done += static_cast<std::size_t>(written);
      continue;
    }
    if (errno == EINTR) continue;
    return {done, false, from_errno(FileRequest::write)};
  }
  return {done};
}

HostResult<bool> PosixFiles::cut_back(FileHandle file, std::uint64_t length) {
  const int descriptor = static_cast<int>(file);
  const auto end = static_cast<off_t>(length);
  if (ftruncate(descriptor, end) != 0 || lseek(descriptor, end, SEEK_SET) != end) {
    return HostResult<bool>::refused(from_errno(FileRequest::write));
  }
  return {true};
}

HostResult<std::size_t> PosixFiles::write_at(FileHandle file, std::uint64_t offset,
                                             std::string_view bytes) {
  // pwrite calls until all is taken; a short one is followed by one more, which says why.
  const int descriptor = static_cast<int>(file);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = pwrite(descriptor, bytes.data() + done, bytes.size() - done,
                                   static_cast<off_t>(offset + done));
    if (written >= 0) {
      done += static_cast<std::size_t>(written);
      continue;
    }
    if (errno == EINTR) continue;
    return {done, false, from_errno(FileRequest::write)};
  }
  return {done};
}

HostResult<bool> PosixFiles::allocate(FileHandle file, std::uint64_t size) {
  const int descriptor = static_cast<int>(file);
  int refusal;
#ifdef __linux__
  // fallocate(2) itself: where the file system cannot reserve blocks it says so
  // (EOPNOTSUPP), where posix_fallocate would write the file full of zeros instead.
  do {
    refusal = fallocate(descriptor, 0, 0, static_cast<off_t>(size)) == 0 ? 0 : errno;
  } while (refusal == EINTR);
#else
  refusal = posix_fallocate(descriptor, 0, static_cast<off_t>(size));
#endif
  if (refusal == 0) return {true};
  // A refusal part way may have reserved some of the blocks: the file is given back its
  // length of before, which is all it was written.
  const off_t end = lseek(descriptor, 0, SEEK_CUR);
  if (end >= 0 && ftruncate(descriptor, end) != 0) {
    // The refusal of the reservation is what is told.
  }
  return HostResult<bool>::refused(system_error_from_errno(refusal, FileRequest::write));
}

HostResult<MappedPart> PosixFiles::map_part(FileHandle file, std::uint64_t offset,
                                            std::size_t length) {
  // mmap(2) maps from a page boundary: the mapping begins at the page that holds `offset`.
  static const std::uint64_t page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
  const std::uint64_t start = offset - offset % page;
  const auto mapping_length = static_cast<std::size_t>(offset - start) + length;
  void* const mapping = mmap(nullptr, mapping_length, PROT_READ | PROT_WRITE, MAP_SHARED,
                             static_cast<int>(file), static_cast<off_t>(start));
  if (mapping == MAP_FAILED) return HostResult<MappedPart>::refused(from_errno(FileRequest::write));
#ifdef MADV_POPULATE_WRITE
  // Every page made writable at once: one request for the part, where a fault for each
  // page as it is first written would cost a trap into the system each 4 KiB.
  madvise(mapping, mapping_length, MADV_POPULATE_WRITE);
#endif
  char* const bytes = static_cast<char*>(mapping) + (offset - start);
  return {MappedPart{bytes, length, mapping, mapping_length}};
}

void PosixFiles::unmap_part(const MappedPart& part) {
  if (part.mapping != nullptr) munmap(part.mapping, part.mapping_length);
}

void PosixFiles::close(FileHandle file) { ::close(static_cast<int>(file)); }

}  // namespace zubrik::host::posix
