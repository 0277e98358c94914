// The converter under faults it cannot prevent: a disk that fills up, a folder it may
// not write to, names it cannot open, names that already exist, and being killed. Each
// run is compared with a complete run of the same input on an ordinary disk: whatever a
// file holds must be a byte-exact prefix of the complete file, and all four files
// together must stand at one point of the run's write order (nothing held back, nothing
// reordered, no item half written).
//
// The faults need mounts; CI runs as root. A test that cannot set up its fault (not
// root, mount refused) skips itself and says why. Every mount is undone by a guard, also
// when an assertion ends the test early.
//
// clang-format off
// | Fault | How it is injected | Error and step expected | Output state verified |
// |---|---|---|---|
// | full disk: no room for the area header | tmpfs over the work folder, sized to hold just the input (the sample) | 67 at 20 | .mif empty, not even its 0x1A; no later file created |
// | full disk: no room for the cell header | same, one page to spare | 67 at 37 | .mif = area header + 0x1A; .mid = 0x1A; _2.mif empty, no 0x1A |
// | full disk: no room for the first area row | two pages to spare | 67 at 76 | .mif = header + first square + 0x1A; _2.mif = header + 0x1A; .mid, _2.mid empty |
// | full disk: no room for the first cell row | three pages to spare | 67 at 91 | first square and area row whole, each + 0x1A; _2.mid empty |
// | full disk: the cell squares fill it (sample) | ten pages to spare | 67 at 93-99 | for all partway cases: every file a prefix of the complete one; all four at one point of the write order; the failed item absent, not half written; the 0x1A there exactly where the file's last page had room |
// | full disk: the area squares fill it | all-sea records of one item; four pages (headers, rows, one more for squares) | 67 at 65-71 | as above |
// | full disk: the area rows fill it | 16 all-sea records of 60 items; three pages (headers, one for rows) | 67 at 76-80 | as above |
// | read-only folder | read-only bind mount of the work folder; tmpfs remounted read-only | 73 at 19 (EROFS, write-protected medium) | no file created; input unchanged |
// | input path through a regular file | base name L03_62M_47.txt/L03_62M_47 | 63 at 15 (ENOTDIR, path not found) | nothing created or changed |
// | input name is a folder | a folder named L03_62M_47.txt | 75 at 15 (access denied) | nothing created or changed |
// | an output name exists: a file, a folder, a symlink to a precious file, a dangling symlink; at each of the four names | made before the run | 64 at that name's opening step (19, 34, 36, 47) | every entry, link and link target identical (bytes, inode, mtime); the dangling link's target still absent; the files opened before hold their headers + 0x1A |
// | SIGKILL in the middle | 4000 records; killed once _2.mif passes a third of its complete size | none: no run end | every file a prefix of the complete one; all four at one point of the write order; no 0x1A anywhere |
// | file-size limit | RLIMIT_FSIZE in the child (prlimit): 100 KB, and exactly the area header's size | 67 at 97 and at the first square (65) | as for a full disk; the 0x1A there exactly where the file is below the limit |
// | input giving less than its size | a symbolic link to a sysfs attribute (says 4096, holds a few bytes) | none | the files of a header-only input; the run ends at once |
// | input cut short while read | 6400 records, truncated at a record end once the run converts | none | the files of the input as cut: the run ends at the cut |
// clang-format on
#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "e2e/program_runner.h"

extern char** environ;

namespace zubrik::e2e {
namespace {

namespace fs = std::filesystem;

constexpr char kEndOfFileByte = '\x1a';

std::string name_with(std::string_view suffix) {
  return std::string(kBaseName) + std::string(suffix);
}

bool ends_with_end_of_file_byte(std::string_view bytes) {
  return !bytes.empty() && bytes.back() == kEndOfFileByte;
}

// A file without the 0x1A its channel's closing adds.
std::string_view body_of(std::string_view bytes) {
  if (ends_with_end_of_file_byte(bytes)) bytes.remove_suffix(1);
  return bytes;
}

::testing::AssertionResult is_prefix(std::string_view part, std::string_view whole) {
  const std::size_t common = static_cast<std::size_t>(
      std::mismatch(part.begin(), part.end(), whole.begin(), whole.end()).first - part.begin());
  if (common == part.size()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "differs from the complete file at byte " << common << " of " << part.size()
         << " (the complete file has " << whole.size() << ")";
}

/* ==== the run's reports ==== */

struct Report {
  int step = 0;
  int error = 0;
};

// The run-time error report in a transcript: "Zubrik01 [N行]:エラー[E]".
std::optional<Report> reported_error(const std::string& transcript) {
  static const std::regex report("Zubrik01 \\[([0-9]+)行\\]:エラー\\[([0-9]+)\\]");
  std::smatch found;
  if (!std::regex_search(transcript, found, report)) return std::nullopt;
  return Report{std::stoi(found[1]), std::stoi(found[2])};
}

/* ==== the four output files and their print items ==== */

// One print item of an output file: its bytes [begin, end) and the step that writes it.
struct Item {
  std::size_t begin = 0;
  std::size_t end = 0;
  int step = 0;
};
using Items = std::vector<Item>;

class ItemCutter {
 public:
  explicit ItemCutter(std::string_view bytes) : bytes_(bytes) {}
  bool at_end() const { return at_ >= bytes_.size(); }
  // The rest of the current line, its CR LF included, without consuming it.
  std::string_view line() const {
    const std::size_t end = bytes_.find("\r\n", at_);
    return bytes_.substr(at_,
                         end == std::string_view::npos ? std::string_view::npos : end + 2 - at_);
  }
  void cut(std::size_t length, int step) {
    length = std::min(length, bytes_.size() - at_);
    items_.push_back({at_, at_ + length, step});
    at_ += length;
  }
  void cut_line(int step) { cut(line().size(), step); }
  // Region blocks, seven lines each: the region line, the point-count line, then five
  // coordinate lines written as two items each, the 13-byte longitude and the latitude
  // with the line end.
  void cut_region_blocks(int first_step) {
    while (!at_end()) {
      cut_line(first_step);
      cut_line(first_step + 1);
      for (int vertex = 0; vertex < 5 && !at_end(); ++vertex) {
        cut(13, first_step + 2 + vertex);
        cut_line(first_step + 2 + vertex);
      }
    }
  }
  Items items() && { return std::move(items_); }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
  Items items_;
};

Items area_mif_items(std::string_view body) {
  ItemCutter cut(body);
  for (int step = 20; step <= 23; ++step) cut.cut_line(step);
  cut.cut(7, 24);    // "Columns"
  cut.cut_line(25);  // the item count
  while (!cut.at_end() && cut.line() != "Data\r\n") {
    cut.cut(2, 27);  // two blanks, the name byte, " Integer"
    cut.cut(1, 27);
    cut.cut_line(27);
  }
  cut.cut_line(29);
  cut.cut_line(30);
  cut.cut_region_blocks(65);
  return std::move(cut).items();
}

Items cell_mif_items(std::string_view body) {
  ItemCutter cut(body);
  for (int step = 37; step <= 44; ++step) cut.cut_line(step);
  cut.cut_region_blocks(93);
  return std::move(cut).items();
}

// An area row: value (76), "," (78), value, ..., value, and the line end alone (80).
Items area_mid_items(std::string_view body) {
  ItemCutter cut(body);
  while (!cut.at_end()) {
    const std::string_view row = cut.line();
    const std::size_t values_end = row.size() >= 2 ? row.size() - 2 : row.size();
    std::size_t at = 0;
    while (at < values_end) {
      const std::size_t comma = std::min(row.find(',', at), values_end);
      cut.cut(comma - at, 76);
      at = comma;
      if (at < values_end) {
        cut.cut(1, 78);
        ++at;
      }
    }
    cut.cut_line(80);
  }
  return std::move(cut).items();
}

Items cell_mid_items(std::string_view body) {
  ItemCutter cut(body);
  while (!cut.at_end()) cut.cut_line(91);
  return std::move(cut).items();
}

struct OutputFile {
  std::string_view suffix;
  int opening_step;
  Items (*items)(std::string_view complete_body);
};

// In the order the run opens them: channels 2, 4, 6, 8.
constexpr std::array<OutputFile, 4> kOutputFiles{{
    {".mif", 19, area_mif_items},
    {".mid", 34, area_mid_items},
    {"_2.mif", 36, cell_mif_items},
    {"_2.mid", 47, cell_mid_items},
}};
enum FileIndex : std::size_t { kAreaMif, kAreaMid, kCellMif, kCellMid };

using Outputs = std::array<std::string, 4>;  // by FileIndex

/* ==== a conversion and its complete run ==== */

struct Conversion {
  std::string mesh_file;
  int item_count = kSampleItemCount;
  std::string answers() const {
    // The last Enter answers the closing question or ends a report's key wait.
    return std::string(kBaseName) + "\n" + std::to_string(item_count) + "\n\n";
  }
};

Conversion sample_conversion() { return {file_bytes(sample_file()), kSampleItemCount}; }

// Distinct third-level meshes around 53394600, one for each index below 6400.
std::string mesh_code_of(int index) {
  return "5339" + std::to_string(index / 800 % 8) + std::to_string(index / 100 % 8) +
         std::to_string(index / 10 % 10) + std::to_string(index % 10);
}

Conversion generated_conversion(int records, int item_count, const std::string& cells) {
  std::vector<std::string> lines;
  for (int index = 0; index < records; ++index) {
    MeshRecord record{.mesh_code = mesh_code_of(index), .area_values = {}, .cell_codes = cells};
    for (int item = 0; item < item_count; ++item)
      record.area_values.push_back((index * 37 + item * 1009) % 100000);
    lines.push_back(record_bytes(record));
  }
  return {mesh_file(lines), item_count};
}

// The four files of a complete run on the ordinary disk, made once per conversion.
const Outputs& complete_outputs(const Conversion& conversion) {
  static std::map<std::string, Outputs> made;
  const std::string key = conversion.answers() + conversion.mesh_file;
  if (const auto found = made.find(key); found != made.end()) return found->second;
  ScratchFolder folder;
  write_file_bytes(folder / name_with(".txt"), conversion.mesh_file);
  const ProgramResult result = run_converter(folder, conversion.answers());
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_FALSE(reported_error(result.standard_output).has_value()) << result.standard_output;
  Outputs outputs;
  for (std::size_t file = 0; file < kOutputFiles.size(); ++file)
    outputs[file] = file_bytes(folder / name_with(kOutputFiles[file].suffix));
  return made.emplace(key, outputs).first->second;
}

/* ==== one point of the write order ==== */

// The file of every print item of the complete run, in the order the run writes them:
// the area header, the cell header, then per record its square (12 items), its area row
// (the same number of items for every record) and, for every cell not "F", the cell's
// row (1) and then its square (12). The records are full length: every cell has a code.
std::vector<std::size_t> write_order(const Conversion& conversion,
                                     const std::array<Items, 4>& items) {
  const auto count_in = [](const Items& file_items, int first_step, int last_step) {
    return static_cast<std::size_t>(std::count_if(
        file_items.begin(), file_items.end(),
        [&](const Item& item) { return item.step >= first_step && item.step <= last_step; }));
  };
  std::vector<std::size_t> order(count_in(items[kAreaMif], 20, 30), kAreaMif);
  order.insert(order.end(), count_in(items[kCellMif], 37, 44), kCellMif);

  const std::vector<std::string> records = mesh_records(conversion.mesh_file);
  const std::size_t items_per_row =
      items[kAreaMid].size() / std::max<std::size_t>(1, records.size());
  for (const std::string& record : records) {
    order.insert(order.end(), 12, kAreaMif);
    order.insert(order.end(), items_per_row, kAreaMid);
    for (const char code : cell_block(record, conversion.item_count)) {
      if (code == 'F') continue;
      order.push_back(kCellMid);
      order.insert(order.end(), 12, kCellMif);
    }
  }
  return order;
}

struct WritePoint {
  std::size_t next_file = 0;    // the file of the first item not (wholly) written
  int next_step = 0;            // the step that writes it
  std::size_t next_length = 0;  // its length
  std::string_view written;     // the part of it that is in its file, if any
};

// Checks that the files' bodies are what the run had written up to one point of its
// write order: every item before that point whole in its file, nothing after it, at most
// the next item in part. Gives that point.
std::optional<WritePoint> expect_one_write_point(const Conversion& conversion,
                                                 const Outputs& complete,
                                                 const std::array<std::string_view, 4>& bodies) {
  std::array<Items, 4> items;
  for (std::size_t file = 0; file < kOutputFiles.size(); ++file)
    items[file] = kOutputFiles[file].items(body_of(complete[file]));
  const std::vector<std::size_t> order = write_order(conversion, items);
  for (std::size_t file = 0; file < kOutputFiles.size(); ++file) {
    const auto in_order = static_cast<std::size_t>(std::count(order.begin(), order.end(), file));
    if (in_order != items[file].size()) {
      ADD_FAILURE() << name_with(kOutputFiles[file].suffix) << " of the complete run holds "
                    << items[file].size() << " items, the write order expects " << in_order;
      return std::nullopt;
    }
  }

  std::array<std::size_t, 4> whole{};
  std::optional<std::size_t> half_written_file;
  for (std::size_t file = 0; file < kOutputFiles.size(); ++file) {
    const Items& file_items = items[file];
    while (whole[file] < file_items.size() && file_items[whole[file]].end <= bodies[file].size())
      ++whole[file];
    const std::size_t whole_end = whole[file] == 0 ? 0 : file_items[whole[file] - 1].end;
    if (bodies[file].size() > whole_end) {
      EXPECT_FALSE(half_written_file.has_value())
          << "more than one file ends inside an item: " << name_with(kOutputFiles[file].suffix);
      half_written_file = file;
    }
  }

  std::size_t point = 0;
  for (const std::size_t count : whole) point += count;
  std::array<std::size_t, 4> before_point{};
  for (std::size_t i = 0; i < std::min(point, order.size()); ++i) ++before_point[order[i]];
  for (std::size_t file = 0; file < kOutputFiles.size(); ++file) {
    EXPECT_EQ(whole[file], before_point[file])
        << name_with(kOutputFiles[file].suffix) << " holds " << whole[file]
        << " whole items, but the first " << point << " items of the run give it "
        << before_point[file] << ": items held back or out of order";
  }
  if (point >= order.size()) {
    ADD_FAILURE() << "the files hold the complete run";
    return std::nullopt;
  }
  WritePoint at;
  at.next_file = order[point];
  const Item& next = items[at.next_file][whole[at.next_file]];
  at.next_step = next.step;
  at.next_length = next.end - next.begin;
  at.written = bodies[at.next_file].substr(next.begin);
  if (half_written_file) {
    EXPECT_EQ(*half_written_file, at.next_file)
        << name_with(kOutputFiles[*half_written_file].suffix)
        << " ends inside an item that is not the next one of the run";
  }
  return at;
}

/* ==== the state of folders and files ==== */

// What a name stands for, looked at without following a symbolic link.
struct EntryState {
  char kind = '-';      // '-' missing, 'f' file, 'd' folder, 'l' symbolic link, '?' other
  std::string content;  // a file's bytes, a link's target
  dev_t device = 0;
  ino_t inode = 0;
  std::int64_t modified_ns = 0;
  bool operator==(const EntryState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const EntryState& state) {
  out << "kind " << state.kind << ", inode " << state.inode << ", modified " << state.modified_ns
      << ", " << state.content.size() << " bytes";
  if (state.content.size() <= 64) out << " \"" << state.content << "\"";
  return out;
}

EntryState state_of(const fs::path& path) {
  EntryState state;
  struct stat status;
  if (::lstat(path.c_str(), &status) != 0) return state;
  state.device = status.st_dev;
  state.inode = status.st_ino;
  state.modified_ns =
      static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
  if (S_ISREG(status.st_mode)) {
    state.kind = 'f';
    state.content = file_bytes(path);
  } else if (S_ISDIR(status.st_mode)) {
    state.kind = 'd';
  } else if (S_ISLNK(status.st_mode)) {
    state.kind = 'l';
    state.content = fs::read_symlink(path).string();
  } else {
    state.kind = '?';
  }
  return state;
}

using TreeState = std::map<std::string, EntryState>;  // by path relative to the folder

TreeState tree_state(const fs::path& folder) {
  TreeState tree;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    tree[fs::relative(entry.path(), folder).string()] = state_of(entry.path());
  }
  return tree;
}

// Every entry that was there before is there unchanged; the new entries are exactly the
// output files named.
void expect_only_new_files(const TreeState& before, const TreeState& after,
                           const std::vector<std::string>& new_files) {
  for (const auto& [name, state] : before) {
    const auto found = after.find(name);
    if (found == after.end()) {
      ADD_FAILURE() << name << " is gone";
    } else {
      EXPECT_EQ(found->second, state) << name << " was changed";
    }
  }
  std::vector<std::string> added;
  for (const auto& [name, state] : after) {
    if (!before.count(name)) added.push_back(name);
  }
  std::vector<std::string> expected = new_files;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(added, expected) << "files created by the run";
}

// The output files a run that stopped at `step` has created: those opened before it.
std::vector<std::string> files_opened_before(int step) {
  std::vector<std::string> names;
  for (const OutputFile& file : kOutputFiles) {
    if (file.opening_step < step) names.push_back(name_with(file.suffix));
  }
  return names;
}

/* ==== mounts ==== */

// A file system mounted over a folder for the length of one test, unmounted by the
// destructor, so also when an assertion ends the test early. When the test failed, what
// the mount held is first copied beside the folder, for a look at what the run left.
class MountedFolder {
 public:
  explicit MountedFolder(fs::path folder) : folder_(std::move(folder)) {}
  ~MountedFolder() {
    if (layers_ == 0) return;
    if (::testing::Test::HasFailure()) {
      std::error_code ignored;
      fs::copy(folder_, folder_.string() + "-as-mounted",
               fs::copy_options::recursive | fs::copy_options::copy_symlinks, ignored);
    }
    for (; layers_ > 0; --layers_) {
      int attempts = 0;
      while (::umount2(folder_.c_str(), 0) != 0) {
        if (errno != EBUSY || ++attempts == 100) {
          ::umount2(folder_.c_str(), MNT_DETACH);
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
  }
  MountedFolder(const MountedFolder&) = delete;
  MountedFolder& operator=(const MountedFolder&) = delete;

  // Each gives "" when it worked and the reason when it did not.
  std::string mount_tmpfs(std::size_t bytes) {
    if (::geteuid() != 0) return "not running as root";
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
      return std::string("mount -t tmpfs refused: ") + std::strerror(errno);
    ++layers_;
    return "";
  }
  std::string bind_read_only() {
    if (::geteuid() != 0) return "not running as root";
    if (::mount(folder_.c_str(), folder_.c_str(), nullptr, MS_BIND, nullptr) != 0)
      return std::string("mount --bind refused: ") + std::strerror(errno);
    ++layers_;
    if (::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
      return std::string("remount,ro,bind refused: ") + std::strerror(errno);
    return "";
  }
  std::string remount_read_only() {
    if (::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
      return std::string("remount,ro refused: ") + std::strerror(errno);
    return "";
  }

 private:
  fs::path folder_;
  int layers_ = 0;
};

std::optional<struct statvfs> file_system_of(const fs::path& folder) {
  struct statvfs status;
  if (::statvfs(folder.c_str(), &status) != 0) return std::nullopt;
  return status;
}

/* ==== a full disk ==== */

struct FullDiskCase {
  std::string name;
  Conversion (*conversion)();
  // Pages of the tmpfs left once the input is on it. Files take whole pages: the area
  // header fits in one, the cell header in another, and so on.
  unsigned free_pages;
  int first_step;  // the step reported lies in [first_step, last_step]
  int last_step;
};

std::ostream& operator<<(std::ostream& out, const FullDiskCase& test) { return out << test.name; }

// All sea: only the area layer grows.
Conversion sea_with_one_item() { return generated_conversion(300, 1, cell_codes('F')); }
Conversion sea_with_sixty_items() { return generated_conversion(16, 60, cell_codes('F')); }

class FullDisk : public ::testing::TestWithParam<FullDiskCase> {};

TEST_P(FullDisk, stops_at_the_failed_write_and_keeps_everything_written_before) {
  const FullDiskCase& test = GetParam();
  const Conversion conversion = test.conversion();
  ScratchFolder folder;
  MountedFolder mounted(folder.work());
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t input_pages = (conversion.mesh_file.size() + page - 1) / page;
  if (const std::string refused = mounted.mount_tmpfs((input_pages + test.free_pages) * page);
      !refused.empty()) {
    GTEST_SKIP() << "cannot give the work folder a small tmpfs (" << refused
                 << "); the full-disk tests need root";
  }
  write_file_bytes(folder / name_with(".txt"), conversion.mesh_file);
  const std::optional<struct statvfs> disk = file_system_of(folder.work());
  if (!disk || disk->f_bsize != page || disk->f_bavail != test.free_pages) {
    GTEST_SKIP() << "the tmpfs does not count its room in pages of " << page
                 << " bytes (block size " << (disk ? disk->f_bsize : 0) << ", "
                 << (disk ? disk->f_bavail : 0) << " blocks free, " << test.free_pages
                 << " planned): the fault cannot be placed";
  }

  const Outputs& complete = complete_outputs(conversion);
  ASSERT_FALSE(::testing::Test::HasFailure()) << "the complete run failed";

  const ProgramResult result = run_converter(folder, conversion.answers());
  EXPECT_EQ(result.exit_code, 0);
  const std::optional<Report> report = reported_error(result.standard_output);
  ASSERT_TRUE(report.has_value()) << "no error reported:\n" << result.standard_output;
  EXPECT_EQ(report->error, 67) << result.standard_output;
  EXPECT_GE(report->step, test.first_step) << result.standard_output;
  EXPECT_LE(report->step, test.last_step) << result.standard_output;

  std::vector<std::string> expected_names = files_opened_before(report->step);
  expected_names.push_back(name_with(".txt"));
  std::sort(expected_names.begin(), expected_names.end());
  EXPECT_EQ(folder.file_names(), expected_names);
  EXPECT_EQ(file_bytes(folder / name_with(".txt")), conversion.mesh_file);

  Outputs left;
  std::array<std::string_view, 4> bodies;
  for (std::size_t file = 0; file < kOutputFiles.size(); ++file) {
    const std::string name = name_with(kOutputFiles[file].suffix);
    if (kOutputFiles[file].opening_step >= report->step) continue;
    left[file] = file_bytes(folder / name);
    bodies[file] = body_of(left[file]);
    EXPECT_TRUE(is_prefix(bodies[file], body_of(complete[file]))) << name;
    // Closing adds the 0x1A after the error too; it is lost only where the file's last
    // page is full, since no page is left anywhere.
    EXPECT_EQ(ends_with_end_of_file_byte(left[file]), bodies[file].size() % page != 0)
        << name << ": " << left[file].size() << " bytes, "
        << (ends_with_end_of_file_byte(left[file]) ? "with" : "without") << " the final 0x1A";
  }

  const std::optional<WritePoint> point = expect_one_write_point(conversion, complete, bodies);
  ASSERT_TRUE(point.has_value());
  EXPECT_EQ(point->next_step, report->step)
      << "the first item missing, in " << name_with(kOutputFiles[point->next_file].suffix)
      << ", is written at another step than the one reported";
  EXPECT_TRUE(point->written.empty())
      << name_with(kOutputFiles[point->next_file].suffix) << " ends with \"" << point->written
      << "\", " << point->written.size() << " of the " << point->next_length
      << " bytes of the item whose write failed (step " << point->next_step
      << "): the refused write left its item half written";
}

INSTANTIATE_TEST_SUITE_P(
    Pages, FullDisk,
    ::testing::Values(FullDiskCase{"no_room_for_the_area_header", sample_conversion, 0, 20, 20},
                      FullDiskCase{"no_room_for_the_cell_header", sample_conversion, 1, 37, 37},
                      FullDiskCase{"no_room_for_the_first_area_row", sample_conversion, 2, 76, 76},
                      FullDiskCase{"no_room_for_the_first_cell_row", sample_conversion, 3, 91, 91},
                      FullDiskCase{"the_cell_squares_fill_it", sample_conversion, 10, 93, 99},
                      // One page for the area squares: the rows of one item stay within their page.
                      FullDiskCase{"the_area_squares_fill_it", sea_with_one_item, 4, 65, 71},
                      // The squares of 16 records fit beside the long area header; the rows do not.
                      FullDiskCase{"the_area_rows_fill_it", sea_with_sixty_items, 3, 76, 80}),
    [](const ::testing::TestParamInfo<FullDiskCase>& info) { return info.param.name; });

/* ==== a read-only folder ==== */

enum class ReadOnlyBy { bind_mount, tmpfs_remount };

struct ReadOnlyCase {
  std::string name;
  ReadOnlyBy by;
};

std::ostream& operator<<(std::ostream& out, const ReadOnlyCase& test) { return out << test.name; }

class ReadOnlyFolder : public ::testing::TestWithParam<ReadOnlyCase> {};

TEST_P(ReadOnlyFolder, refuses_the_first_output_file_and_creates_nothing) {
  const Conversion conversion = sample_conversion();
  ScratchFolder folder;
  MountedFolder mounted(folder.work());
  std::string refused;
  if (GetParam().by == ReadOnlyBy::bind_mount) {
    write_file_bytes(folder / name_with(".txt"), conversion.mesh_file);
    refused = mounted.bind_read_only();
  } else {
    refused = mounted.mount_tmpfs(std::size_t{1} << 20);
    if (refused.empty()) {
      write_file_bytes(folder / name_with(".txt"), conversion.mesh_file);
      refused = mounted.remount_read_only();
    }
  }
  if (!refused.empty()) GTEST_SKIP() << "cannot make the work folder read-only (" << refused << ")";
  const TreeState before = tree_state(folder.work());

  const ProgramResult result = run_converter(folder, conversion.answers());
  EXPECT_EQ(result.exit_code, 0);
  const std::optional<Report> report = reported_error(result.standard_output);
  ASSERT_TRUE(report.has_value()) << result.standard_output;
  // EROFS is the write-protected medium, error 73.
  EXPECT_EQ(report->step, 19);
  EXPECT_EQ(report->error, 73);
  expect_only_new_files(before, tree_state(folder.work()), {});
}

INSTANTIATE_TEST_SUITE_P(
    Mounts, ReadOnlyFolder,
    ::testing::Values(ReadOnlyCase{"bind_mounted_read_only", ReadOnlyBy::bind_mount},
                      ReadOnlyCase{"tmpfs_remounted_read_only", ReadOnlyBy::tmpfs_remount}),
    [](const ::testing::TestParamInfo<ReadOnlyCase>& info) { return info.param.name; });

/* ==== input names that cannot be opened ==== */

struct InputPathCase {
  std::string name;
  std::string base_name;  // the answer to the first question
  bool input_is_a_folder;
  int error;
};

std::ostream& operator<<(std::ostream& out, const InputPathCase& test) { return out << test.name; }

class RefusedInputPath : public ::testing::TestWithParam<InputPathCase> {};

TEST_P(RefusedInputPath, fails_at_the_opening_and_changes_nothing) {
  const InputPathCase& test = GetParam();
  ScratchFolder folder;
  if (test.input_is_a_folder) {
    fs::create_directory(folder / name_with(".txt"));
    write_file_bytes(folder / name_with(".txt") / "inside.txt", "kept");
  } else {
    fs::copy_file(sample_file(), folder / name_with(".txt"));
  }
  const TreeState before = tree_state(folder.work());

  const ProgramResult result = run_converter(folder, test.base_name + "\n15\n\n");
  EXPECT_EQ(result.exit_code, 0);
  const std::optional<Report> report = reported_error(result.standard_output);
  ASSERT_TRUE(report.has_value()) << result.standard_output;
  EXPECT_EQ(report->step, 15);
  EXPECT_EQ(report->error, test.error);
  expect_only_new_files(before, tree_state(folder.work()), {});
}

INSTANTIATE_TEST_SUITE_P(
    Paths, RefusedInputPath,
    ::testing::Values(
        // Opening NAME.txt goes through the regular file L03_62M_47.txt: ENOTDIR, the path
        // is not found.
        InputPathCase{"through_a_regular_file", "L03_62M_47.txt/L03_62M_47", false, 63},
        // A folder is not a file to read: access denied.
        InputPathCase{"a_folder", "L03_62M_47", true, 75}),
    [](const ::testing::TestParamInfo<InputPathCase>& info) { return info.param.name; });

/* ==== output names that already exist ==== */

enum class Existing { file, folder, link_to_a_precious_file, dangling_link };

std::string_view kind_name(Existing kind) {
  switch (kind) {
    case Existing::file: return "file";
    case Existing::folder: return "folder";
    case Existing::link_to_a_precious_file: return "link_to_a_precious_file";
    case Existing::dangling_link: return "dangling_link";
  }
  return "";
}

std::string_view file_name_part(std::size_t file) {
  static constexpr std::array<std::string_view, 4> names{"area_mif", "area_mid", "cell_mif",
                                                         "cell_mid"};
  return names[file];
}

class ExistingOutputName : public ::testing::TestWithParam<std::tuple<std::size_t, Existing>> {};

TEST_P(ExistingOutputName, is_never_touched_and_stops_the_run_at_its_opening) {
  const auto [file, kind] = GetParam();
  const OutputFile& output = kOutputFiles[file];
  const std::string name = name_with(output.suffix);
  // A header line only: the files opened before the refusal are then complete.
  const Conversion conversion{mesh_file({}), kSampleItemCount};
  const Outputs& complete = complete_outputs(conversion);

  ScratchFolder folder;
  write_file_bytes(folder / name_with(".txt"), conversion.mesh_file);
  const fs::path target = folder.home() / (kind == Existing::dangling_link ? "absent" : "precious");
  switch (kind) {
    case Existing::file: write_file_bytes(folder / name, "there first\r\n\x1a"); break;
    case Existing::folder:
      fs::create_directory(folder / name);
      write_file_bytes(folder / name / "inside.txt", "kept");
      break;
    case Existing::link_to_a_precious_file:
      write_file_bytes(target, "precious bytes\r\n");
      fs::create_symlink(target, folder / name);
      break;
    case Existing::dangling_link: fs::create_symlink(target, folder / name); break;
  }
  const TreeState before = tree_state(folder.work());
  const EntryState target_before = state_of(target);

  const ProgramResult result = run_converter(folder, conversion.answers());
  EXPECT_EQ(result.exit_code, 0);
  const std::optional<Report> report = reported_error(result.standard_output);
  ASSERT_TRUE(report.has_value()) << result.standard_output;
  EXPECT_EQ(report->step, output.opening_step);
  EXPECT_EQ(report->error, 64);

  expect_only_new_files(before, tree_state(folder.work()),
                        files_opened_before(output.opening_step));
  EXPECT_EQ(state_of(target), target_before) << "the link's target " << target;
  for (std::size_t opened = 0; opened < file; ++opened) {
    const std::string opened_name = name_with(kOutputFiles[opened].suffix);
    EXPECT_EQ(file_bytes(folder / opened_name), complete[opened]) << opened_name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, ExistingOutputName,
    ::testing::Combine(::testing::Values(kAreaMif, kAreaMid, kCellMif, kCellMid),
                       ::testing::Values(Existing::file, Existing::folder,
                                         Existing::link_to_a_precious_file,
                                         Existing::dangling_link)),
    [](const ::testing::TestParamInfo<std::tuple<std::size_t, Existing>>& info) {
      return std::string(file_name_part(std::get<0>(info.param))) + "_as_" +
             std::string(kind_name(std::get<1>(info.param)));
    });

/* ==== killed ==== */

// The converter started in a folder's work folder with every answer already on its
// standard input, for a test that acts on it while it runs. It is killed and reaped at
// the latest when this object goes, so a failing assertion leaves no program behind.
class RunningConverter {
 public:
  // `wrapper`: a command the converter is started through (prlimit and its options).
  RunningConverter(const ScratchFolder& folder, const std::string& answers,
                   std::vector<std::string> wrapper = {}) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string_view text(*entry);
      const std::string_view name = text.substr(0, text.find('='));
      if (name != "HOME" && name != "XDG_CONFIG_HOME" && name != "XDG_CONFIG_DIRS" &&
          name != "LC_ALL")
        environment.emplace_back(text);
    }
    environment.push_back("HOME=" + folder.home().string());
    environment.push_back("XDG_CONFIG_HOME=" + (folder.home() / ".config").string());
    environment.push_back("XDG_CONFIG_DIRS=" + (folder.home() / "xdg").string());
    environment.push_back("LC_ALL=C.UTF-8");
    std::vector<char*> envp;
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::vector<std::string> arguments = std::move(wrapper);
    arguments.emplace_back(ZUBRIK_BINARY);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const std::string directory = folder.work().string();

    int answers_pipe[2];
    if (::pipe2(answers_pipe, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "pipe2: " << std::strerror(errno);
      return;
    }
    const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    pid_ = ::fork();
    if (pid_ == 0) {
      if (::chdir(directory.c_str()) == 0 && ::dup2(answers_pipe[0], STDIN_FILENO) >= 0 &&
          ::dup2(nowhere, STDOUT_FILENO) >= 0 && ::dup2(nowhere, STDERR_FILENO) >= 0) {
        ::execve(argv[0], argv.data(), envp.data());
      }
      ::_exit(127);
    }
    ::close(answers_pipe[0]);
    ::close(nowhere);
    if (pid_ < 0) ADD_FAILURE() << "fork: " << std::strerror(errno);
    // The answers are far smaller than a pipe holds.
    [[maybe_unused]] const ssize_t sent = ::write(answers_pipe[1], answers.data(), answers.size());
    ::close(answers_pipe[1]);
  }
  ~RunningConverter() {
    if (pid_ > 0 && !reaped_) kill_now();
  }
  RunningConverter(const RunningConverter&) = delete;
  RunningConverter& operator=(const RunningConverter&) = delete;

  bool running() {
    if (pid_ <= 0 || reaped_) return false;
    reaped_ = ::waitpid(pid_, &status_, WNOHANG) == pid_;
    return !reaped_;
  }
  void kill_now() {
    if (pid_ <= 0 || reaped_) return;
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
  }
  bool killed_by(int number) const {
    return reaped_ && WIFSIGNALED(status_) && WTERMSIG(status_) == number;
  }
  // Waits until the program has ended, at the longest until `deadline`.
  bool ended_by(std::chrono::steady_clock::time_point deadline) {
    while (running()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return reaped_;
  }
  bool exited_with(int code) const {
    return reaped_ && WIFEXITED(status_) && WEXITSTATUS(status_) == code;
  }

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = 0;
};

TEST(KilledConversion, leaves_every_file_a_prefix_of_the_complete_one_at_one_point) {
  // 4000 records of three items and two land cells each: long enough to be caught in
  // the middle, short enough for a complete run of a few tenths of a second.
  const Conversion conversion =
      generated_conversion(4000, 3, cell_codes('F', {{0, 0, '1'}, {9, 9, '2'}}));
  const Outputs& complete = complete_outputs(conversion);
  ASSERT_FALSE(::testing::Test::HasFailure()) << "the complete run failed";

  ScratchFolder folder;
  write_file_bytes(folder / name_with(".txt"), conversion.mesh_file);
  const fs::path watched = folder / name_with("_2.mif");
  const std::uintmax_t kill_size = complete[kCellMif].size() / 3;
  {
    RunningConverter run(folder, conversion.answers());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::error_code missing;  // until the run has created it
    for (;;) {
      const std::uintmax_t size = fs::file_size(watched, missing);
      if (!run.running() || (!missing && size >= kill_size)) break;
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << watched << " stopped growing";
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    ASSERT_TRUE(run.running()) << "the run ended before " << watched.filename() << " reached "
                               << kill_size << " bytes; make the input larger";
    run.kill_now();
    ASSERT_TRUE(run.killed_by(SIGKILL));
  }

  Outputs left;
  std::array<std::string_view, 4> bodies;
  for (std::size_t file = 0; file < kOutputFiles.size(); ++file) {
    const std::string name = name_with(kOutputFiles[file].suffix);
    left[file] = file_bytes(folder / name);
    EXPECT_TRUE(is_prefix(left[file], complete[file])) << name;
    // Only closing writes the 0x1A, and a killed run closes nothing.
    EXPECT_FALSE(ends_with_end_of_file_byte(left[file]) && left[file] != complete[file])
        << name << " ends with 0x1A but is not complete";
    bodies[file] = left[file];
  }
  EXPECT_LT(left[kCellMif].size(), complete[kCellMif].size()) << "killed after the end";
  expect_one_write_point(conversion, complete, bodies);
  EXPECT_EQ(file_bytes(folder / name_with(".txt")), conversion.mesh_file);
}

/* ==== a file-size limit ==== */

// The converter started through prlimit with a file-size limit of `bytes`, or nothing
// when there is no prlimit.
std::optional<std::vector<std::string>> with_file_size_limit(std::size_t bytes) {
  const std::optional<fs::path> prlimit = find_on_path("prlimit");
  if (!prlimit) return std::nullopt;
  return std::vector<std::string>{prlimit->string(), "--fsize=" + std::to_string(bytes)};
}

struct FileSizeLimitCase {
  std::string name;
  // The limit, from the complete run's files: the write that crosses it is refused.
  std::size_t (*limit)(const Outputs& complete);
  int step;  // the step reported
};

std::ostream& operator<<(std::ostream& out, const FileSizeLimitCase& test) {
  return out << test.name;
}

class FileSizeLimit : public ::testing::TestWithParam<FileSizeLimitCase> {};

// A write past the limit is refused with EFBIG, not ended by SIGXFSZ: the run reports 67
// at the step of that write and ends through the run end, so every file is a prefix of
// the complete one and gets its 0x1A wherever the limit leaves room for it.
TEST_P(FileSizeLimit, refuses_the_write_past_it_as_a_full_disk) {
  const FileSizeLimitCase& test = GetParam();
  const Conversion conversion = sample_conversion();
  const Outputs& complete = complete_outputs(conversion);
  ASSERT_FALSE(::testing::Test::HasFailure()) << "the complete run failed";
  const std::size_t limit = test.limit(complete);
  const std::optional<std::vector<std::string>> wrapper = with_file_size_limit(limit);
  if (!wrapper) GTEST_SKIP() << "no prlimit (util-linux) to set the file-size limit with";

  ScratchFolder folder;
  write_file_bytes(folder / name_with(".txt"), conversion.mesh_file);
  std::vector<std::string> arguments = *wrapper;
  arguments.emplace_back(ZUBRIK_BINARY);
  const ProgramResult result = run_program(folder, arguments, conversion.answers());
  ASSERT_EQ(result.exit_code, 0) << "ended by a signal, or with another code\n"
                                 << result.standard_output << result.standard_error;
  const std::optional<Report> report = reported_error(result.standard_output);
  ASSERT_TRUE(report.has_value()) << "no error reported:\n" << result.standard_output;
  EXPECT_EQ(report->error, 67) << result.standard_output;
  EXPECT_EQ(report->step, test.step) << result.standard_output;

  Outputs left;
  std::array<std::string_view, 4> bodies;
  for (std::size_t file = 0; file < kOutputFiles.size(); ++file) {
    const std::string name = name_with(kOutputFiles[file].suffix);
    left[file] = file_bytes(folder / name);
    bodies[file] = body_of(left[file]);
    EXPECT_TRUE(is_prefix(bodies[file], body_of(complete[file]))) << name;
    EXPECT_LE(left[file].size(), limit) << name;
    EXPECT_EQ(ends_with_end_of_file_byte(left[file]), bodies[file].size() < limit)
        << name << ": " << left[file].size() << " bytes, "
        << (ends_with_end_of_file_byte(left[file]) ? "with" : "without") << " the final 0x1A";
  }
  const std::optional<WritePoint> point = expect_one_write_point(conversion, complete, bodies);
  ASSERT_TRUE(point.has_value());
  EXPECT_EQ(point->next_step, report->step);
  EXPECT_TRUE(point->written.empty()) << "the refused write left its item half written";
}

std::size_t limit_of_100_kb(const Outputs&) { return 100 * 1024; }

// The area header fills the area layer's file to the byte: no room for its first square,
// nor for its 0x1A.
std::size_t limit_of_the_area_header(const Outputs& complete) {
  const std::string_view area = complete[kAreaMif];
  return area.find("Region");
}

INSTANTIATE_TEST_SUITE_P(
    Limits, FileSizeLimit,
    ::testing::Values(FileSizeLimitCase{"of_100_kb", limit_of_100_kb, 97},
                      FileSizeLimitCase{"of_the_area_header", limit_of_the_area_header, 65}),
    [](const ::testing::TestParamInfo<FileSizeLimitCase>& info) { return info.param.name; });

/* ==== an input that gives less than its size said ==== */

// The run must end where the input ends, not write empty records for ever; in case it
// does not, a file-size limit keeps it from filling the disk before its timeout.
constexpr std::size_t kRunawayLimit = 16 * 1024 * 1024;

// A system file whose length is said to be larger than what it gives (sysfs attributes
// are 4096 bytes long by their status and hold a line), and what it gives.
std::optional<std::pair<fs::path, std::string>> short_system_file() {
  for (const char* candidate :
       {"/sys/devices/system/cpu/online", "/sys/devices/system/cpu/possible",
        "/sys/kernel/mm/transparent_hugepage/enabled", "/sys/power/state"}) {
    std::error_code error;
    const std::uintmax_t said = fs::file_size(candidate, error);
    std::ifstream file(candidate, std::ios::binary);
    if (error || !file) continue;
    std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (!bytes.empty() && bytes.size() < said && bytes.find('\r') == std::string::npos)
      return std::make_pair(fs::path(candidate), bytes);
  }
  return std::nullopt;
}

TEST(ShortInput, a_system_file_ends_after_what_it_gives) {
  const std::optional<std::pair<fs::path, std::string>> system_file = short_system_file();
  if (!system_file) GTEST_SKIP() << "no sysfs attribute whose length is larger than its bytes";
  const std::optional<std::vector<std::string>> wrapper = with_file_size_limit(kRunawayLimit);
  if (!wrapper) GTEST_SKIP() << "no prlimit (util-linux) to keep a runaway run small";

  // Without a CR the attribute's line is the header line: the files of a header-only run.
  const Conversion header_only{system_file->second, kSampleItemCount};
  const Outputs& expected = complete_outputs(header_only);
  ASSERT_FALSE(::testing::Test::HasFailure()) << "the header-only run failed";

  ScratchFolder folder;
  fs::create_symlink(system_file->first, folder / name_with(".txt"));
  std::vector<std::string> arguments = *wrapper;
  arguments.emplace_back(ZUBRIK_BINARY);
  const ProgramResult result =
      run_program(folder, arguments, header_only.answers(), std::chrono::seconds(10));
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_FALSE(reported_error(result.standard_output).has_value()) << result.standard_output;
  for (std::size_t file = 0; file < kOutputFiles.size(); ++file) {
    const std::string name = name_with(kOutputFiles[file].suffix);
    const std::string left = file_bytes(folder / name);
    EXPECT_EQ(left.size(), expected[file].size()) << name;
    EXPECT_TRUE(left == expected[file]) << name << " is not the header-only run's";
  }
}

TEST(ShortInput, a_file_cut_short_while_read_ends_the_run_at_the_cut) {
  const std::optional<std::vector<std::string>> wrapper = with_file_size_limit(kRunawayLimit);
  if (!wrapper) GTEST_SKIP() << "no prlimit (util-linux) to keep a runaway run small";
  // 6400 records of three items and one land cell: some 1.5 MB, read for a good part of
  // a second; cut behind record 4800, far ahead of the read block when the loop starts.
  const Conversion conversion = generated_conversion(6400, 3, cell_codes('F', {{0, 0, '1'}}));
  std::size_t cut = 0;
  for (int line = 0; line <= 4800; ++line) cut = conversion.mesh_file.find("\r\n", cut) + 2;
  const Conversion as_cut{conversion.mesh_file.substr(0, cut), conversion.item_count};
  const Outputs& expected = complete_outputs(as_cut);
  ASSERT_FALSE(::testing::Test::HasFailure()) << "the run of the cut input failed";

  ScratchFolder folder;
  const fs::path input = folder / name_with(".txt");
  write_file_bytes(input, conversion.mesh_file);
  const fs::path watched = folder / name_with("_2.mid");  // opened just before the loop
  {
    RunningConverter run(folder, conversion.answers(), *wrapper);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::error_code missing;
    while (run.running() && !fs::exists(watched, missing)) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << watched << " never came";
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    ASSERT_TRUE(run.running()) << "the run ended before the input could be cut";
    fs::resize_file(input, cut);
    ASSERT_TRUE(run.ended_by(deadline)) << "the run goes on after the end of its input";
    EXPECT_TRUE(run.exited_with(0));
  }
  EXPECT_EQ(file_bytes(input), as_cut.mesh_file);
  for (std::size_t file = 0; file < kOutputFiles.size(); ++file) {
    const std::string name = name_with(kOutputFiles[file].suffix);
    const std::string left = file_bytes(folder / name);
    EXPECT_EQ(left.size(), expected[file].size()) << name;
    EXPECT_TRUE(left == expected[file]) << name << " is not the cut input's";
  }
}

}  // namespace
}  // namespace zubrik::e2e
