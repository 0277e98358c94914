// One file's conversion of the command line against an in-memory host: what its outcome
// counts, how often it tells the batch its progress, and how a stop and a full disk end
// it through the run end without an error record.
#include "command_line/file_conversion.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/forwarding_files.h"
#include "support/fake_host.h"

namespace zubrik::command_line {
namespace {

using testing::FakeHost;
using testing::MemoryFiles;

const std::vector<std::string> kOutputs{"mesh.mif", "mesh.mid", "mesh_2.mif", "mesh_2.mid"};

// Names and texts pass unchanged (the tests' names are ASCII); output names are looked at
// in the memory file system, where each file has an identity of its own from its first
// look until it is removed, another file put at its name, or renamed with it.
class FakeCommandLine final : public host::HostCommandLine {
 public:
  explicit FakeCommandLine(MemoryFiles& files) : files_(files) {}
  std::optional<std::string> program_text(std::string_view argument) override {
    return std::string(argument);
  }
  std::string locale_text(std::string_view text) override { return std::string(text); }
  void write_standard_output(std::string_view) override {}
  host::NameKind name_kind(std::string_view name) override {
    return files_.stored.contains(std::string(name)) ? host::NameKind::regular_file
                                                     : host::NameKind::absent;
  }
  std::optional<host::FileIdentity> identity(std::string_view name, host::LinkFollowing) override {
    if (!files_.stored.contains(std::string(name))) return std::nullopt;
    return host::FileIdentity{1, number_of(std::string(name))};
  }
  std::optional<host::FileIdentity> identity_of_created(host::FileHandle file) override {
    const std::optional<std::string> name = files_.name_of(file);
    if (!name) return std::nullopt;
    return identity(*name, host::LinkFollowing::not_followed);
  }
  std::optional<host::FolderPlace> place(std::string_view) override { return std::nullopt; }
  // ".NAME.zubrik-000001", ".NAME.zubrik-000002", ..., or brief: ".zubrik-000003"
  std::string temporary_name(std::string_view name, host::TemporaryNameForm form) override {
    const std::string count = std::to_string(++temporary_names_);
    const std::string telling =
        form == host::TemporaryNameForm::telling ? "." + std::string(name) : "";
    return telling + ".zubrik-" + std::string(6 - count.size(), '0') + count;
  }
  host::HostResult<bool> remove_regular_file(std::string_view name) override {
    files_.stored.erase(std::string(name));
    numbers_.erase(std::string(name));
    return {true};
  }
  host::HostResult<bool> rename_over(std::string_view from, std::string_view to) override {
    const std::string source(from);
    const std::string target(to);
    if (target == refused_rename) return host::HostResult<bool>::refused({5, 13});
    if (!files_.stored.contains(source)) return host::HostResult<bool>::refused({2, 2});
    const std::uint64_t number = number_of(source);
    files_.stored[target] = std::move(files_.stored[source]);
    files_.stored.erase(source);
    numbers_.erase(source);
    numbers_[target] = number;
    if (after_rename) after_rename(target);
    return {true};
  }

  // Another program puts a file of its own at the name (or over the file there).
  void put_another(const std::string& name, std::string bytes) {
    files_.stored[name] = std::move(bytes);
    numbers_[name] = next_number_++;
  }

  // Another program removes the file at the name.
  void remove_by_another(const std::string& name) { remove_regular_file(name); }

  std::function<void(const std::string& renamed_to)> after_rename;
  std::string refused_rename;  // a name whose rename over it is refused

 private:
  std::uint64_t number_of(const std::string& name) {
    const auto [found, added] = numbers_.try_emplace(name, next_number_);
    if (added) ++next_number_;
    return found->second;
  }

  MemoryFiles& files_;
  std::map<std::string, std::uint64_t> numbers_;
  std::uint64_t next_number_ = 1;
  int temporary_names_ = 0;
};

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

// `count` records of 2 items, each with 2 cells written (the others sea, "F").
std::string mesh_file(int count) {
  std::string bytes = "header line\r\n";
  std::string cells(100, 'F');
  cells[0] = '1';
  cells[55] = '7';
  for (int i = 0; i < count; ++i) {
    bytes += "13101533946" + std::to_string(10 + i % 80).substr(0, 2) + "     " + "      5" +
             "     12" + "     17" + cells + "\r\n";
  }
  return bytes + "\x1a";
}

struct Conversion {
  FakeHost fake;
  FakeCommandLine command_line{fake.files};
  RecordingSink sink;
  Options options;

  FileOutcome convert() {
    return convert_file("mesh.txt", options, fake.host, command_line, sink, sink.stop);
  }
};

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
