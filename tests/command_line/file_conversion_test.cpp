// One file's conversion of the command line against an in-memory host: what its outcome
// counts, how often it tells the batch its progress, how a stop and a full disk end it
// through the run end without an error record, and a file that changes while it is read
// (acted on at a chosen read of it, between the item-count scan and the run or within
// either).
#include "command_line/file_conversion.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/posix/locale_characters.h"
#include "host/forwarding_files.h"
#include "support/fake_host.h"

namespace zubrik::command_line {
namespace {

using testing::FakeHost;
using testing::MemoryFiles;

const std::vector<std::string> kOutputs{"mesh.mif", "mesh.mid", "mesh_2.mif", "mesh_2.mid"};

// Names and texts pass unchanged (the tests' names are ASCII); output names are looked at
// in the memory file system.
class FakeCommandLine final : public host::HostCommandLine {
 public:
  explicit FakeCommandLine(MemoryFiles& files) : files_(files) {}
  std::optional<std::string> program_text(std::string_view argument) override {
    return std::string(argument);
  }
  std::string locale_text(std::string_view text) override { return std::string(text); }
  std::vector<host::LocaleCharacter> locale_characters(std::string_view text) override {
    return utf8_.divide(text);
  }
  void write_standard_output(std::string_view) override {}
  host::NameKind name_kind(std::string_view name) override {
    return files_.stored.contains(std::string(name)) ? host::NameKind::regular_file
                                                     : host::NameKind::absent;
  }
  host::HostResult<bool> remove_regular_file(std::string_view name) override {
    files_.stored.erase(std::string(name));
    return {true};
  }

 private:
  MemoryFiles& files_;
  host::posix::LocaleCharacters utf8_{"UTF-8"};
};

// Every call, and optionally a stop raised once a number of records is told.
class RecordingSink final : public ProgressSink {
 public:
  void records_done(std::uint64_t records) override {
    told.push_back(records);
    if (stop_from && records >= *stop_from) stop = true;
  }
  std::vector<std::uint64_t> told;
  std::optional<std::uint64_t> stop_from;
  std::atomic<bool> stop{false};
};

// One record of `items` items (7 x items + 125 bytes), with 2 cells written (the others
// sea, "F").
std::string mesh_record(int index, int items = 2) {
  std::string cells(100, 'F');
  cells[0] = '1';
  cells[55] = '7';
  std::string record = "13101533946" + std::to_string(10 + index % 80).substr(0, 2) + "     ";
  for (int item = 0; item < items; ++item) record += item % 2 == 0 ? "      5" : "     12";
  return record + "     17" + cells;
}

// A header line that is no unified-layout header, then `count` records of `items` items.
std::string mesh_file(int count, int items = 2) {
  std::string bytes = "header line\r\n";
  for (int i = 0; i < count; ++i) bytes += mesh_record(i, items) + "\r\n";
  return bytes + "\x1a";
}

// The input's file system as the conversion sees it, acting on the stored files once the
// input has been read a given number of times: the scan reads a file of less than 32 KiB
// in one read, so an action after read 1 falls between the scan and the run.
class ActingFiles final : public host::ForwardingFiles {
 public:
  explicit ActingFiles(MemoryFiles& files) : ForwardingFiles(files) {}

  host::HostResult<host::FileHandle> open_for_reading(std::string_view name) override {
    host::HostResult<host::FileHandle> opened = files_.open_for_reading(name);
    if (opened.ok && name == "mesh.txt") input_handles_.push_back(opened.value);
    return opened;
  }
  host::HostResult<std::size_t> read_at(host::FileHandle file, std::uint64_t offset, char* buffer,
                                        std::size_t size) override {
    host::HostResult<std::size_t> read = files_.read_at(file, offset, buffer, size);
    if (std::find(input_handles_.begin(), input_handles_.end(), file) != input_handles_.end() &&
        ++reads_ == after_read && action) {
      action();
    }
    return read;
  }

  int after_read = 0;
  std::function<void()> action;

 private:
  std::vector<host::FileHandle> input_handles_;
  int reads_ = 0;
};

struct Conversion {
  FakeHost fake;
  ActingFiles acting{fake.files};
  host::Host host{acting, fake.process, fake.settings, fake.library};
  FakeCommandLine command_line{fake.files};
  RecordingSink sink;
  Options options;

  FileOutcome convert() {
    return convert_file("mesh.txt", options, host, command_line, sink, sink.stop);
  }
  std::vector<std::string> outputs() const {
    std::vector<std::string> bytes;
    for (const std::string& name : kOutputs) {
      const auto stored = fake.files.stored.find(name);
      bytes.push_back(stored == fake.files.stored.end() ? "(none)" : stored->second);
    }
    return bytes;
  }
};

// The four outputs of an undisturbed conversion of `bytes`.
std::vector<std::string> outputs_of(const std::string& bytes) {
  Conversion conversion;
  conversion.fake.files.stored["mesh.txt"] = bytes;
  EXPECT_EQ(conversion.convert().result, FileResult::converted);
  return conversion.outputs();
}

TEST(FileConversion, CountsRecordsCellsAndBytesAndTellsProgressEveryFewThousandRecords) {
  Conversion conversion;
  conversion.fake.files.stored["mesh.txt"] = mesh_file(10000);
  const FileOutcome outcome = conversion.convert();
  EXPECT_EQ(outcome.result, FileResult::converted) << outcome.failure_line;
  EXPECT_EQ(outcome.failure_line, "");
  EXPECT_EQ(outcome.records, 10000u);
  EXPECT_EQ(outcome.cells, 10000u * 2);
  std::uint64_t bytes = 0;
  for (const std::string& name : kOutputs) bytes += conversion.fake.files.stored[name].size();
  EXPECT_EQ(outcome.bytes_written, bytes);
  EXPECT_EQ(conversion.sink.told, (std::vector<std::uint64_t>{4096, 8192, 10000}));
  // Buffered: requests of many kilobytes, not one per item.
  for (const std::string& name : kOutputs) {
    EXPECT_LE(conversion.fake.files.write_calls(name),
              conversion.fake.files.stored[name].size() / 16384 + 2)
        << name;
  }
}

TEST(FileConversion, AStopEndsTheRunThroughTheRunEnd) {
  Conversion conversion;
  conversion.fake.files.stored["mesh.txt"] = mesh_file(10000);
  conversion.sink.stop_from = 4096;
  const FileOutcome outcome = conversion.convert();
  EXPECT_EQ(outcome.result, FileResult::failed);
  EXPECT_EQ(outcome.error_number, 0);
  EXPECT_TRUE(outcome.failure_line.starts_with("mesh.txt: stopped at step "))
      << outcome.failure_line;
  EXPECT_GE(outcome.records, 4096u);
  EXPECT_LT(outcome.records, 4100u);  // within a few steps
  for (const std::string& name : kOutputs) {
    EXPECT_TRUE(conversion.fake.files.stored[name].ends_with("\x1a")) << name;
  }
  EXPECT_EQ(conversion.fake.files.open_handles(), 0);
}

TEST(FileConversion, AFullDiskIsARunTimeErrorWithItsStepAndNoErrorRecord) {
  Conversion conversion;
  conversion.fake.files.stored["mesh.txt"] = mesh_file(3000);
  conversion.fake.files.disk_room = 500000;
  const FileOutcome outcome = conversion.convert();
  EXPECT_EQ(outcome.result, FileResult::failed);
  EXPECT_EQ(outcome.error_number, 67);
  EXPECT_GT(outcome.step, 49);  // an item of the record loop
  EXPECT_EQ(outcome.failure_line,
            "mesh.txt: error 67 at step " + std::to_string(outcome.step) + ": the disk is full");
  EXPECT_EQ(conversion.fake.settings.writes, 0);
  EXPECT_EQ(conversion.fake.files.open_handles(), 0);
}

TEST(FileConversion, ReplaceRemovesEarlierOutputsFirst) {
  Conversion conversion;
  conversion.fake.files.stored["mesh.txt"] = mesh_file(3);
  conversion.fake.files.stored["mesh_2.mid"] = "earlier";
  EXPECT_EQ(conversion.convert().error_number, 64);

  Conversion replacing;
  replacing.fake.files.stored["mesh.txt"] = mesh_file(3);
  replacing.fake.files.stored["mesh_2.mid"] = "earlier";
  replacing.options.replace = true;
  EXPECT_EQ(replacing.convert().result, FileResult::converted);
  EXPECT_TRUE(replacing.fake.files.stored["mesh_2.mid"].starts_with("\"1\"\r\n\"7\"\r\n"));
}

// An output that exists stops the run at the step that would create it; the line names
// that output, quoted as the file is.
TEST(FileConversion, AnOutputThatExistsIsNamedInItsLine) {
  const struct {
    const char* ending;
    int step;
  } outputs[] = {{".mif", 19}, {".mid", 34}, {"_2.mif", 36}, {"_2.mid", 47}};
  for (const auto& output : outputs) {
    for (const std::string base : {"mesh", "my mesh"}) {
      Conversion conversion;
      conversion.fake.files.stored[base + ".txt"] = mesh_file(3);
      conversion.fake.files.stored[base + output.ending] = "earlier";
      const FileOutcome outcome =
          convert_file(base + ".txt", conversion.options, conversion.fake.host,
                       conversion.command_line, conversion.sink, conversion.sink.stop);
      const std::string quote = base == "mesh" ? "" : "'";
      EXPECT_EQ(outcome.failure_line,
                quote + base + ".txt" + quote + ": error 64 at step " +
                    std::to_string(output.step) + " creating " + quote + base + output.ending +
                    quote +
                    ": the file already exists; outputs are never overwritten (see --replace)");
      EXPECT_EQ(conversion.fake.files.stored[base + output.ending], "earlier");
    }
  }
}

// A FILE.TXT is the file converted, though the run opens its base name + ".txt": a file
// of that name beside it is never read.
TEST(FileConversion, ConvertsTheFileGivenWhateverTheLetterCaseOfItsExtension) {
  Conversion conversion;
  conversion.fake.files.stored["mesh.TXT"] = mesh_file(5);
  conversion.fake.files.stored["mesh.txt"] = mesh_file(7, 3);
  const FileOutcome outcome =
      convert_file("mesh.TXT", conversion.options, conversion.host, conversion.command_line,
                   conversion.sink, conversion.sink.stop);
  EXPECT_EQ(outcome.result, FileResult::converted) << outcome.failure_line;
  EXPECT_EQ(outcome.records, 5u);
  EXPECT_TRUE(conversion.outputs() == outputs_of(mesh_file(5))) << "not the outputs of mesh.TXT";
  EXPECT_EQ(conversion.fake.files.requested,
            (std::vector<std::string>{"mesh.TXT", "mesh.mif", "mesh.mid", "mesh_2.mif",
                                      "mesh_2.mid"}));
}

// ---- a file that changes while it is read ----------------------------------------------

// The file's first `records` records and `extra` bytes of the next, as a cut leaves it.
std::size_t cut_at(int records, std::size_t extra, int items = 2) {
  return std::string("header line\r\n").size() +
         static_cast<std::size_t>(records) * (mesh_record(0, items).size() + 2) + extra;
}

struct Change {
  std::string what;
  int records;     // in the file at first
  int after_read;  // of the input, when the change comes
  std::function<void(MemoryFiles&)> change;
  std::string changed;  // "" when the file read is converted as it was at the scan
  std::uint64_t records_converted;
};
void PrintTo(const Change& change, std::ostream* out) { *out << change.what; }

class FileChangedWhileRead : public ::testing::TestWithParam<Change> {};

// The scan and the run read the one file opened once; a change within it that the run
// meets fails the file, its outputs ending at an item with their 0x1A.
TEST_P(FileChangedWhileRead, IsConvertedAsCountedOrFailsSayingItChanged) {
  const Change& change = GetParam();
  const std::string original = mesh_file(change.records);
  Conversion conversion;
  conversion.fake.files.stored["mesh.txt"] = original;
  conversion.acting.after_read = change.after_read;
  conversion.acting.action = [&] { change.change(conversion.fake.files); };
  const FileOutcome outcome = conversion.convert();

  EXPECT_EQ(std::count(conversion.fake.files.requested.begin(),
                       conversion.fake.files.requested.end(), "mesh.txt"),
            1)
      << "the input is opened once";
  EXPECT_EQ(conversion.fake.files.open_handles(), 0);
  EXPECT_EQ(outcome.records, change.records_converted);
  if (change.changed.empty()) {
    EXPECT_EQ(outcome.result, FileResult::converted) << outcome.failure_line;
    EXPECT_EQ(outcome.failure_line, "");
    EXPECT_TRUE(conversion.outputs() == outputs_of(original)) << "not the outputs of the file counted";
    return;
  }
  EXPECT_EQ(outcome.result, FileResult::failed);
  EXPECT_EQ(outcome.error_number, 0);
  EXPECT_EQ(outcome.failure_line, "mesh.txt: not converted: it changed while it was read (" +
                                      change.changed +
                                      "); its outputs end there, each with its end-of-file byte");
  for (const std::string& bytes : conversion.outputs()) {
    EXPECT_TRUE(bytes.ends_with("\r\n\x1a")) << bytes.substr(bytes.size() - 20);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, FileChangedWhileRead,
    ::testing::Values(
        Change{"ReplacedByAFileOfAnotherCountAfterTheScan", 10, 1,
               [](MemoryFiles& files) { files.replace("mesh.txt", mesh_file(10, 3)); }, "", 10},
        Change{"GrownAfterTheScan", 10, 1,
               [](MemoryFiles& files) {
                 files.grow("mesh.txt", mesh_record(10) + "\r\n" + mesh_record(11) + "\r\n");
               },
               "line 12 is a record beyond the 10 records the item count was found from", 10},
        Change{"CutAtALineEndAfterTheScan", 10, 1,
               [](MemoryFiles& files) { files.shrink("mesh.txt", cut_at(6, 0)); },
               "it ended after 6 records, where the item count was found from 10", 6},
        Change{"ARecordRewrittenLongerAfterTheScan", 10, 1,
               [](MemoryFiles& files) {
                 std::string bytes = mesh_file(10);
                 bytes.insert(cut_at(4, 20), "X");  // line 6, the file one byte longer
                 files.stored["mesh.txt"] = bytes;
               },
               "line 6 has 140 bytes, where every record had 139 when the item count was found",
               4},
        // 2000 records fill 9 read blocks: read 12 is the run's third.
        Change{"CutMidRecordDuringTheRun", 2000, 12,
               [](MemoryFiles& files) { files.shrink("mesh.txt", cut_at(1138, 30)); },
               "line 1140 has 30 bytes, where every record had 139 when the item count was "
               "found",
               1138}),
    [](const auto& info) { return info.param.what; });

// A stop while the item count is found ends the reading within a few thousand lines, as
// a stopped file, before any output is created.
TEST(FileConversion, AStopDuringTheItemCountScanEndsItBeforeAnyOutput) {
  Conversion conversion;
  conversion.fake.files.stored["mesh.txt"] = mesh_file(40000);  // 5.6 MB: 172 read blocks
  conversion.acting.after_read = 2;
  conversion.acting.action = [&] { conversion.sink.stop = true; };
  const FileOutcome outcome = conversion.convert();
  EXPECT_EQ(outcome.result, FileResult::failed);
  EXPECT_EQ(outcome.error_number, 0);
  EXPECT_EQ(outcome.step, 51);
  EXPECT_EQ(outcome.failure_line,
            "mesh.txt: stopped at step 51 while its item count was being found; no output was "
            "created");
  EXPECT_LE(conversion.fake.files.read_calls("mesh.txt"), 20);  // 4096 lines of 141 bytes
  for (const std::string& name : kOutputs) EXPECT_FALSE(conversion.fake.files.stored.contains(name));
  EXPECT_EQ(conversion.fake.files.open_handles(), 0);
}

}  // namespace
}  // namespace zubrik::command_line
