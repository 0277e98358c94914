// The POSIX host's part write and cut back on a real file whose size the process limit
// stops: the bytes taken before the refusal stay and are counted, a cut back shortens
// the file, and the next write goes on at the new end.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "host/posix/posix_files.h"

namespace zubrik::host::posix {
namespace {

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A file size limit for the test's own process, with SIGXFSZ ignored so that a write
// past it is refused with EFBIG; both restored afterwards.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limited = previous_;
    limited.rlim_cur = bytes;
    ok_ = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previous_handler_);
  }
  bool ok() const { return ok_; }

 private:
  rlimit previous_{};
  bool ok_ = false;
  void (*previous_handler_)(int) = nullptr;
};

TEST(PosixPartWrite, KeepsAndCountsWhatWasTakenThenCutsBack) {
  char folder[] = "/tmp/zubrik-part-write-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/out.mif";

  PosixFiles files;
  const HostResult<FileHandle> created = files.create_new(path);
  ASSERT_TRUE(created.ok);
  std::string bytes(150000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);

  {
    FileSizeLimit limit(100000);
    ASSERT_TRUE(limit.ok());
    const HostResult<std::size_t> first = files.append_part(created.value, bytes.substr(0, 60000));
    EXPECT_TRUE(first.ok);
    EXPECT_EQ(first.value, 60000u);
    const HostResult<std::size_t> second = files.append_part(created.value, bytes.substr(60000));
    EXPECT_FALSE(second.ok);
    EXPECT_EQ(second.value, 40000u);  // up to the limit, and no further
    EXPECT_EQ(second.error.host_code, EFBIG);
    EXPECT_EQ(file_bytes(path), bytes.substr(0, 100000));

    EXPECT_TRUE(files.cut_back(created.value, 99990).ok);
    EXPECT_TRUE(files.write(created.value, "\x1a").ok);
  }
  files.close(created.value);
  EXPECT_EQ(file_bytes(path), bytes.substr(0, 99990) + "\x1a");

  unlink(path.c_str());
  rmdir(folder);
}

}  // namespace
}  // namespace zubrik::host::posix
