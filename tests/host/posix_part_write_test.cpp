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

#include "core/run_error.h"
#include "core/run_position.h"
#include "host/posix/posix_files.h"
#include "host/posix/typed_spellings.h"
#include "textio/channel_table.h"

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

  TypedSpellings spellings;
  PosixFiles files(spellings);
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

// A buffered output channel on that file: the file stops at the last whole item below
// the limit, then the end-of-file byte in the room the cut back gave; the error is the
// one of a full disk's size limit, at the step of the item the file lost.
TEST(PosixPartWrite, ABufferedChannelEndsItsFileAtAWholeItem) {
  char folder[] = "/tmp/zubrik-part-write-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/out_2.mif";
  TypedSpellings spellings;
  PosixFiles files(spellings);
  core::RunPosition position;
  std::optional<core::RunError> raised;
  std::string complete;
  {
    textio::ChannelTable table(files, textio::OutputBuffering::buffered);
    table.record_steps_of(position);
    table.open(6, path, textio::ChannelMode::output);
    FileSizeLimit limit(100008);
    ASSERT_TRUE(limit.ok());
    try {
      for (int i = 0; i < 10000; ++i) {
        position.step = static_cast<std::uint16_t>(67 + i % 5);
        const std::string item = "  139.76" + std::to_string(250000 + i) + "\r\n";  // 16 bytes
        complete += item;
        table.write(table.output_channel(6), item);
      }
    } catch (const core::RunError& error) {
      raised = error;
    }
    table.close_all();
  }
  ASSERT_TRUE(raised);
  // The second buffer stops 8 bytes into item 6250 (from 0): cut back to 100,000 bytes,
  // 6250 whole items of 16, and the end-of-file byte fits below the limit.
  EXPECT_EQ(raised->system_code, EFBIG);
  EXPECT_EQ(raised->step, 67 + 6250 % 5);
  EXPECT_EQ(file_bytes(path), complete.substr(0, 100000) + "\x1a");

  unlink(path.c_str());
  rmdir(folder);
}

}  // namespace
}  // namespace zubrik::host::posix
