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
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/forwarding_files.h"
#include "support/fake_host.h"
#include "support/memory_command_line.h"

namespace zubrik::command_line {
namespace {

using testing::FakeHost;
using testing::MemoryFiles;
using FakeCommandLine = testing::MemoryCommandLine;

const std::vector<std::string> kOutputs{"mesh.mif", "mesh.mid", "mesh_2.mif", "mesh_2.mid"};

// Every call, and optionally a stop raised once a number of records is told, and
// something done once while the run is at a number of records.
class RecordingSink final : public ProgressSink {
 public:
  void records_done(std::uint64_t records) override {
    told.push_back(records);
    if (stop_from && records >= *stop_from) stop = true;
    if (while_at && records >= *while_at) {
      while_at.reset();
      meanwhile();
    }
  }
  std::vector<std::uint64_t> told;
  std::optional<std::uint64_t> stop_from;
  std::atomic<bool> stop{false};
  std::optional<std::uint64_t> while_at;
  std::function<void()> meanwhile;
};

// The stop raised at the first read of a file: a stop while its item count is scanned.
class StopAtTheFirstRead final : public host::ForwardingFiles {
 public:
  StopAtTheFirstRead(host::HostFiles& files, std::atomic<bool>& stop)
      : ForwardingFiles(files), stop_(stop) {}
  host::HostResult<std::size_t> read_at(host::FileHandle file, std::uint64_t offset, char* buffer,
                                        std::size_t size) override {
    stop_ = true;
    return files_.read_at(file, offset, buffer, size);
  }

 private:
  std::atomic<bool>& stop_;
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

// ---- --replace: the earlier outputs stay until the new ones are complete -------------------

void put_earlier_outputs(MemoryFiles& files) {
  for (const std::string& name : kOutputs) files.stored[name] = "earlier " + name;
}

void expect_earlier_outputs(MemoryFiles& files) {
  for (const std::string& name : kOutputs) EXPECT_EQ(files.stored[name], "earlier " + name);
}

std::vector<std::string> temporary_files(const MemoryFiles& files) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : files.stored) {
    if (name.find(".zubrik-") != std::string::npos) names.push_back(name);
  }
  return names;
}

TEST(FileConversion, ReplacePutsTheNewOutputsInPlaceOnlyOnceTheRunHasCompleted) {
  Conversion conversion;
  MemoryFiles& files = conversion.fake.files;
  files.stored["mesh.txt"] = mesh_file(10000);
  put_earlier_outputs(files);
  conversion.options.replace = true;
  conversion.sink.while_at = 4096;
  conversion.sink.meanwhile = [&] {
    expect_earlier_outputs(files);
    EXPECT_EQ(temporary_files(files),
              (std::vector<std::string>{".mesh.mid.zubrik-000002", ".mesh.mif.zubrik-000001",
                                        ".mesh_2.mid.zubrik-000004", ".mesh_2.mif.zubrik-000003"}));
  };
  const FileOutcome outcome = conversion.convert();
  EXPECT_EQ(outcome.result, FileResult::converted) << outcome.failure_line;
  EXPECT_EQ(outcome.failure_line, "");
  EXPECT_FALSE(conversion.sink.while_at);  // it was looked at meanwhile
  EXPECT_TRUE(files.stored["mesh.mif"].starts_with("Version 300\r\n"));
  EXPECT_TRUE(files.stored["mesh_2.mid"].starts_with("\"1\"\r\n\"7\"\r\n"));
  EXPECT_EQ(temporary_files(files), std::vector<std::string>{});
  EXPECT_EQ(files.open_handles(), 0);
}

TEST(FileConversion, ReplaceKeepsTheEarlierOutputsWhenStoppedWhileTheItemCountIsScanned) {
  FakeHost fake;
  FakeCommandLine command_line(fake.files);
  RecordingSink sink;
  StopAtTheFirstRead stopping(fake.files, sink.stop);
  host::Host host{stopping, fake.process, fake.settings, fake.library};
  fake.files.stored["mesh.txt"] = mesh_file(3000);
  put_earlier_outputs(fake.files);
  Options options;
  options.replace = true;

  const FileOutcome outcome =
      convert_file("mesh.txt", options, host, command_line, sink, sink.stop);
  EXPECT_EQ(outcome.result, FileResult::failed);
  EXPECT_EQ(outcome.failure_line, "mesh.txt: stopped at step " + std::to_string(outcome.step) +
                                      "; --replace left any earlier outputs as they were");
  expect_earlier_outputs(fake.files);
  EXPECT_EQ(temporary_files(fake.files), std::vector<std::string>{});
  EXPECT_EQ(fake.files.open_handles(), 0);
}

struct Unfinished {
  std::string what;
  void (*arrange)(Conversion& conversion);
  std::string line_begins;  // the failure line up to the step
  std::string line_ends;    // what follows the step
};
void PrintTo(const Unfinished& param, std::ostream* out) { *out << param.what; }

class ReplaceOfAnUnfinishedRun : public ::testing::TestWithParam<Unfinished> {};

TEST_P(ReplaceOfAnUnfinishedRun, KeepsTheEarlierOutputsAndRemovesTheNewOnes) {
  Conversion conversion;
  MemoryFiles& files = conversion.fake.files;
  files.stored["mesh.txt"] = mesh_file(10000);
  put_earlier_outputs(files);
  conversion.options.replace = true;
  GetParam().arrange(conversion);
  const FileOutcome outcome = conversion.convert();
  EXPECT_EQ(outcome.result, FileResult::failed);
  EXPECT_EQ(outcome.failure_line,
            GetParam().line_begins + std::to_string(outcome.step) + GetParam().line_ends);
  expect_earlier_outputs(files);
  EXPECT_EQ(temporary_files(files), std::vector<std::string>{});
  EXPECT_EQ(files.open_handles(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, ReplaceOfAnUnfinishedRun,
    ::testing::Values(
        Unfinished{"Stopped", [](Conversion& conversion) { conversion.sink.stop_from = 4096; },
                   "mesh.txt: stopped at step ",
                   "; --replace left any earlier outputs as they were and removed the new ones"},
        Unfinished{"DiskFull",
                   [](Conversion& conversion) { conversion.fake.files.disk_room = 500000; },
                   "mesh.txt: error 67 at step ",
                   ": the disk is full; --replace left any earlier outputs as they were and "
                   "removed the new ones"}),
    [](const auto& info) { return info.param.what; });

TEST(FileConversion, ReplaceThatCannotPutAnOutputInPlaceSaysWhichAreNew) {
  Conversion conversion;
  MemoryFiles& files = conversion.fake.files;
  files.stored["mesh.txt"] = mesh_file(3);
  put_earlier_outputs(files);
  conversion.options.replace = true;
  conversion.command_line.refused_rename = "mesh_2.mif";
  const FileOutcome outcome = conversion.convert();
  EXPECT_EQ(outcome.result, FileResult::failed);
  EXPECT_EQ(outcome.failure_line,
            "mesh.txt: --replace could not put the new mesh_2.mif in place (error 13); mesh.mif "
            "and mesh.mid are the new ones, the others as they were");
  for (const char* name : {"mesh.mif", "mesh.mid"}) {
    EXPECT_TRUE(files.stored[name].ends_with("\r\n\x1a")) << name;  // the new ones, complete
  }
  EXPECT_EQ(files.stored["mesh_2.mif"], "earlier mesh_2.mif");
  EXPECT_EQ(files.stored["mesh_2.mid"], "earlier mesh_2.mid");
  EXPECT_EQ(temporary_files(files), std::vector<std::string>{});
}

// A file system that takes no name longer than 14 bytes, as a name near the length limit
// leaves room for only so much more.
class NamesUpTo14Bytes final : public host::ForwardingFiles {
 public:
  using ForwardingFiles::ForwardingFiles;
  host::HostResult<host::FileHandle> create_new(std::string_view name) override {
    constexpr host::SystemError kNameTooLong{111, 36};  // ENAMETOOLONG
    if (name.size() > 14) return host::HostResult<host::FileHandle>::refused(kNameTooLong);
    return files_.create_new(name);
  }
};

TEST(FileConversion, ReplaceTakesABriefTemporaryNameWhereTheOutputsNameLeavesNoRoom) {
  FakeHost fake;
  FakeCommandLine command_line(fake.files);
  RecordingSink sink;
  NamesUpTo14Bytes short_names(fake.files);
  host::Host host{short_names, fake.process, fake.settings, fake.library};
  fake.files.stored["mesh.txt"] = mesh_file(3);
  put_earlier_outputs(fake.files);
  Options options;
  options.replace = true;

  const FileOutcome outcome =
      convert_file("mesh.txt", options, host, command_line, sink, sink.stop);
  EXPECT_EQ(outcome.result, FileResult::converted) << outcome.failure_line;
  EXPECT_EQ(std::count_if(fake.files.requested.begin(), fake.files.requested.end(),
                          [](const std::string& name) { return name.starts_with(".zubrik-"); }),
            4);
  for (const std::string& name : kOutputs) {
    EXPECT_TRUE(fake.files.stored[name].ends_with("\r\n\x1a")) << name;
  }
  EXPECT_EQ(temporary_files(fake.files), std::vector<std::string>{});
}

// ---- outputs removed or replaced by others while the conversion runs ----------------------

struct Interference {
  std::string what;
  bool replace;
  void (*arrange)(Conversion& conversion);
  std::string output;  // the output found not to be the conversion's
};
void PrintTo(const Interference& param, std::ostream* out) { *out << param.what; }

class OutputsTakenWhileItRan : public ::testing::TestWithParam<Interference> {};

TEST_P(OutputsTakenWhileItRan, FailTheFileInsteadOfReportingItConverted) {
  Conversion conversion;
  conversion.fake.files.stored["mesh.txt"] = mesh_file(5000);
  conversion.options.replace = GetParam().replace;
  GetParam().arrange(conversion);
  const FileOutcome outcome = conversion.convert();
  EXPECT_EQ(outcome.result, FileResult::failed);
  EXPECT_EQ(outcome.failure_line, "mesh.txt: its outputs were removed or replaced while it ran: " +
                                      GetParam().output + " is not the file this conversion wrote");
  EXPECT_EQ(conversion.fake.files.open_handles(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Others, OutputsTakenWhileItRan,
    ::testing::Values(
        // Another conversion of the same outputs removes this one's and creates its own.
        Interference{"AnotherFileAtAnOutputWhileItIsWritten", false,
                     [](Conversion& conversion) {
                       conversion.sink.while_at = 4096;
                       conversion.sink.meanwhile = [&conversion] {
                         conversion.command_line.put_another("mesh_2.mid", "another's");
                       };
                     },
                     "mesh_2.mid"},
        // Another conversion with --replace puts its outputs in place while this one does.
        Interference{"AnotherConversionPutsItsOutputInPlaceBetweenThese", true,
                     [](Conversion& conversion) {
                       conversion.command_line.after_rename = [&conversion](const std::string& to) {
                         if (to == "mesh.mid") {
                           conversion.command_line.put_another("mesh.mif", "another's");
                         }
                       };
                     },
                     "mesh.mif"},
        Interference{"AnOutputRemovedOnceInPlace", true,
                     [](Conversion& conversion) {
                       conversion.command_line.after_rename = [&conversion](const std::string& to) {
                         if (to == "mesh_2.mid") conversion.command_line.remove_by_another(to);
                       };
                     },
                     "mesh_2.mid"}),
    [](const auto& info) { return info.param.what; });

}  // namespace
}  // namespace zubrik::command_line
