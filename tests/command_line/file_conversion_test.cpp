// One file's conversion of the command line against an in-memory host: what its outcome
// counts, how often it tells the batch its progress, and how a stop and a full disk end
// it through the run end without an error record.
#include "command_line/file_conversion.h"

#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/posix/locale_characters.h"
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

}  // namespace
}  // namespace zubrik::command_line
