// One file converted on 15 threads against the same file converted serially, through the
// command line's conversion of one file on an in-memory host: the outcome (its result,
// error, step, failure line and counts) and every output byte the same, for files of
// every kind of record, buffered and one request per item, written through mapped parts
// or at offsets; and in every ending: an error in a record of any range, outputs that
// exist, a disk that fills up at any size (the outputs' room reserved first, or the
// serial run), a file that changes while it is read, a stop.
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <utility>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "command_line/file_conversion.h"
#include "host/forwarding_files.h"
#include "support/fake_host.h"
#include "support/memory_command_line.h"

namespace zubrik::command_line {
namespace {

using testing::MemoryFiles;

const std::vector<std::string> kOutputs{"mesh.mif", "mesh.mid", "mesh_2.mif", "mesh_2.mid"};

// 15 threads, and ranges of a few records each so that every file here has many, and
// mapped parts of one page.
FileThreads on_threads(unsigned threads = 15) {
  FileThreads given;
  given.threads = threads;
  given.least_input_bytes = 0;
  given.least_range_bytes = 600;
  given.mapped_part_bytes = 4096;
  return given;
}

// Told the records; raises the stop once told `stop_from` or more.
class Sink final : public ProgressSink {
 public:
  void records_done(std::uint64_t records) override {
    if (stop_from && records >= *stop_from) stop = true;
  }
  std::optional<std::uint64_t> stop_from;
  std::atomic<bool> stop{false};
};

// Acts once, at the first output's creation: after the sizing pass has read the file and
// the run (the serial one, or the prologue) its header line, before any record is read.
class ActingAtTheFirstCreation final : public host::ForwardingFiles {
 public:
  using ForwardingFiles::ForwardingFiles;
  host::HostResult<host::FileHandle> create_new(std::string_view name) override {
    if (action) std::exchange(action, nullptr)();
    return files_.create_new(name);
  }
  std::function<void()> action;
};

struct Converted {
  FileOutcome outcome;
  std::map<std::string, std::string> files;  // every file but the input
  int open_handles = 0;
  bool reserved = false;  // every output's room was reserved: converted on the threads
  int mapped_parts = 0;
};

struct Arrangement {
  Options options;
  std::optional<std::uint64_t> disk_room;
  std::map<std::string, std::string> before;  // files there before
  bool mapping = true;
  std::optional<std::uint64_t> stop_from;
  std::function<void(MemoryFiles&)> at_the_first_creation;  // a change of the file, say
};

Converted convert(const std::string& input, const Arrangement& setup, const FileThreads& threads) {
  testing::FakeHost fake;
  ActingAtTheFirstCreation acting(fake.files);
  host::Host host{acting, fake.process, fake.settings, fake.library};
  testing::MemoryCommandLine command_line(fake.files);
  Sink sink;
  sink.stop_from = setup.stop_from;
  fake.files.stored["mesh.txt"] = input;
  for (const auto& [name, bytes] : setup.before) fake.files.stored[name] = bytes;
  fake.files.disk_room = setup.disk_room;
  fake.files.mapping = setup.mapping;
  if (setup.at_the_first_creation) acting.action = [&] { setup.at_the_first_creation(fake.files); };
  Converted run;
  run.outcome = convert_file("mesh.txt", setup.options, host, command_line, sink, sink.stop, threads);
  for (const auto& [name, bytes] : fake.files.stored) {
    if (name != "mesh.txt") run.files[name] = bytes;
  }
  run.open_handles = fake.files.open_handles();
  run.reserved = fake.files.allocated.size() == kOutputs.size();
  run.mapped_parts = fake.files.mapped_parts;
  EXPECT_EQ(fake.files.mapped_parts, fake.files.unmapped_parts);
  return run;
}

void expect_same(const Converted& serial, const Converted& parallel) {
  EXPECT_EQ(parallel.outcome.result, serial.outcome.result);
  EXPECT_EQ(parallel.outcome.error_number, serial.outcome.error_number);
  EXPECT_EQ(parallel.outcome.step, serial.outcome.step);
  EXPECT_EQ(parallel.outcome.failure_line, serial.outcome.failure_line);
  EXPECT_EQ(parallel.outcome.records, serial.outcome.records);
  EXPECT_EQ(parallel.outcome.cells, serial.outcome.cells);
  EXPECT_EQ(parallel.outcome.bytes_written, serial.outcome.bytes_written);
  EXPECT_EQ(parallel.files.size(), serial.files.size());
  for (const auto& [name, bytes] : serial.files) {
    ASSERT_TRUE(parallel.files.contains(name)) << name;
    const std::string& other = parallel.files.at(name);
    if (other == bytes) continue;
    const auto differ = std::mismatch(bytes.begin(), bytes.end(), other.begin(), other.end());
    ADD_FAILURE() << name << ": " << other.size() << " bytes where serially " << bytes.size()
                  << ", first other at " << (differ.first - bytes.begin());
  }
  EXPECT_EQ(parallel.open_handles, 0);
}

// ---- the files ---------------------------------------------------------------------------

std::string field(std::int64_t value) {
  const std::string text = std::to_string(value);
  return std::string(7 - std::min<std::size_t>(7, text.size()), ' ') + text;
}

// Record `index` of `items` items around first-level mesh 5339, its cells land and sea.
std::string mesh_record(int index, int items = 15) {
  std::string record = "M   35339" + std::to_string(10 + index % 8 * 10 + index / 8 % 8) +
                       std::to_string(index / 64 % 10) + std::to_string(index / 640 % 10) + "13101";
  for (int item = 0; item < items; ++item) record += field((index * 37 + item * 1111) % 99999);
  record += field(99999);
  for (int cell = 0; cell < 100; ++cell) record += "0156F7A9BF"[(index * 3 + cell * 7) % 10];
  return record;
}

std::string with_header(const std::vector<std::string>& records, const std::string& header,
                        const std::string& end = "\r\n") {
  std::string bytes = header.empty() ? "" : header + end;
  for (const std::string& record : records) bytes += record + end;
  return bytes + "\x1a";
}

std::vector<std::string> records(int count, int items = 15) {
  std::vector<std::string> made;
  for (int i = 0; i < count; ++i) made.push_back(mesh_record(i, items));
  return made;
}

// Records of every shape: short ones, cells beyond the end, values of every width and
// sign, other bytes in the fields.
std::vector<std::string> odd_records(int count) {
  std::vector<std::string> made;
  for (int i = 0; i < count; ++i) {
    std::string record = mesh_record(i);
    switch (i % 7) {
      case 0: record.resize(record.size() - 1 - i % 90); break;  // cells beyond its end
      case 1: record.resize(19 + 7 * (i % 15)); break;            // ends in its area fields
      case 2: record.replace(19, 7, field(-(i * 7919 % 9999999))); break;
      case 3: record.replace(26, 7, "  1.5E3"); break;
      case 4: record.replace(33, 7, i % 2 ? "  &H1F " : " -.5   "); break;
      case 5: record.resize(13); break;  // the mesh code alone
      default: break;
    }
    made.push_back(record);
  }
  return made;
}

std::string sample() {
  std::ifstream file(std::filesystem::path(ZUBRIK_SAMPLES) / "L03_62M_47.txt", std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

struct Input {
  std::string what;
  std::string bytes;
  std::optional<int> items;  // given and trusted
};
void PrintTo(const Input& input, std::ostream* out) { *out << input.what; }

const std::vector<Input>& inputs() {
  static const std::vector<Input> made{
      {"TheSample", sample(), std::nullopt},
      {"RecordsOfFifteenItems", with_header(records(700), "header line"), std::nullopt},
      {"OddRecords", with_header(odd_records(700), "header line"), 15},
      {"Headerless", with_header(records(500), ""), std::nullopt},
      {"LineFeedLines", with_header(records(500), "header line", "\n"), std::nullopt},
      {"WithoutTheFinalEndOfFileByte",
       with_header(records(500), "header line").substr(0, with_header(records(500), "header line").size() - 1),
       std::nullopt},
      {"OneItem", with_header(records(600, 1), "header line"), std::nullopt},
      {"MostItems", with_header(records(120, 191), "header line"), 191},
      {"NoItems", with_header(records(600, 0), "header line"), 0},
      {"MinusThreeItems", with_header(records(600, 0), "header line"), -3},
  };
  return made;
}

Arrangement setup_for(const Input& input) {
  Arrangement setup;
  if (input.items) {
    setup.options.items = *input.items;
    setup.options.trust_items = true;
  }
  return setup;
}

// ---- byte for byte -----------------------------------------------------------------------

class OnThreads : public ::testing::TestWithParam<Input> {};

TEST_P(OnThreads, ConvertsAsTheSerialRunBufferedAndPerItem) {
  const Input& input = GetParam();
  for (const conversion::JoinKeys keys : {conversion::JoinKeys::none, conversion::JoinKeys::written}) {
    for (const bool unbuffered : {false, true}) {
      for (const bool mapping : {true, false}) {
        SCOPED_TRACE((keys == conversion::JoinKeys::written ? "keyed, " : "") +
                     std::string(unbuffered ? "per item, " : "buffered, ") +
                     std::string(mapping ? "mapped parts" : "writes at offsets"));
        Arrangement setup = setup_for(input);
        setup.options.unbuffered = unbuffered;
        setup.options.keys = keys;
        setup.mapping = mapping;
        const Converted serial = convert(input.bytes, setup, {});
        const Converted parallel = convert(input.bytes, setup, on_threads());
        EXPECT_EQ(serial.outcome.result, FileResult::converted) << serial.outcome.failure_line;
        EXPECT_FALSE(serial.reserved);
        EXPECT_TRUE(parallel.reserved) << "not converted on the threads";
        EXPECT_EQ(parallel.mapped_parts > 0, mapping);
        expect_same(serial, parallel);
      }
    }
  }
}

TEST_P(OnThreads, ConvertsAsTheSerialRunOnTwoThreadsAndWithReplace) {
  const Input& input = GetParam();
  Arrangement setup = setup_for(input);
  expect_same(convert(input.bytes, setup, {}), convert(input.bytes, setup, on_threads(2)));
  setup.options.replace = true;
  for (const std::string& name : kOutputs) setup.before[name] = "earlier " + name;
  const Converted serial = convert(input.bytes, setup, {});
  const Converted parallel = convert(input.bytes, setup, on_threads());
  EXPECT_TRUE(parallel.reserved);
  expect_same(serial, parallel);
}

INSTANTIATE_TEST_SUITE_P(Files, OnThreads, ::testing::ValuesIn(inputs()),
                         [](const auto& info) { return info.param.what; });

// ---- every ending ------------------------------------------------------------------------

struct Ending {
  std::string what;
  std::function<std::string()> input;
  std::function<void(Arrangement&)> arrange;
  bool on_threads;  // whether the conversion still goes on the threads
};
void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.what; }

// A record whose area value is beyond 32 bits: the run fails at its step 75.
std::string overflowing_at(int record, int count = 700) {
  std::vector<std::string> made = records(count);
  made[static_cast<std::size_t>(record)].replace(19 + 7 * 3, 7, "  3E9  ");
  return with_header(made, "header line");
}

std::string plain() { return with_header(records(700), "header line"); }

class EndsAsTheSerialRun : public ::testing::TestWithParam<Ending> {};

TEST_P(EndsAsTheSerialRun, WithItsErrorStepAndOutputs) {
  const Ending& ending = GetParam();
  const std::string input = ending.input();
  for (const bool unbuffered : {false, true}) {
    SCOPED_TRACE(unbuffered ? "per item" : "buffered");
    Arrangement setup;
    setup.options.unbuffered = unbuffered;
    ending.arrange(setup);
    const Converted serial = convert(input, setup, {});
    const Converted parallel = convert(input, setup, on_threads());
    EXPECT_EQ(parallel.reserved, ending.on_threads);
    expect_same(serial, parallel);
  }
}

// The bytes the outputs of the plain file take, headers and end-of-file bytes included.
std::uint64_t plain_total() {
  static const std::uint64_t total = [] {
    const Converted run = convert(plain(), {}, {});
    std::uint64_t bytes = 0;
    for (const std::string& name : kOutputs) bytes += run.files.at(name).size();
    return bytes;
  }();
  return total;
}

Ending disk_room(const std::string& what, std::function<std::uint64_t()> room, bool on_threads) {
  return Ending{what, plain, [room](Arrangement& setup) { setup.disk_room = room(); }, on_threads};
}

INSTANTIATE_TEST_SUITE_P(
    Endings, EndsAsTheSerialRun,
    ::testing::Values(
        Ending{"OverflowInTheFirstRecord", [] { return overflowing_at(0); }, [](Arrangement&) {}, true},
        Ending{"OverflowInAnEarlyRange", [] { return overflowing_at(37); }, [](Arrangement&) {}, true},
        Ending{"OverflowInAMiddleRange", [] { return overflowing_at(350); }, [](Arrangement&) {}, true},
        Ending{"OverflowInTheLastRecord", [] { return overflowing_at(699); }, [](Arrangement&) {}, true},
        Ending{"OverflowsInSeveralRanges",
               [] {
                 std::vector<std::string> made = records(700);
                 for (const int at : {640, 230, 420}) made[at].replace(19, 7, " -3E9  ");
                 return with_header(made, "header line");
               },
               [](Arrangement&) {}, true},
        Ending{"ACellBeforeByteOne", plain,
               [](Arrangement& setup) {
                 setup.options.items = -4;
                 setup.options.trust_items = true;
               },
               false},
        Ending{"ColumnNamesBeyondTheByte", plain,
               [](Arrangement& setup) {
                 setup.options.items = 192;
                 setup.options.trust_items = true;
               },
               false},
        Ending{"TheAreaMifExists", plain, [](Arrangement& setup) { setup.before["mesh.mif"] = "x"; }, false},
        Ending{"TheCellMidExists", plain, [](Arrangement& setup) { setup.before["mesh_2.mid"] = "x"; },
               false},
        Ending{"TheCellMidExistsWithReplace", plain,
               [](Arrangement& setup) {
                 setup.options.replace = true;
                 setup.before["mesh_2.mid"] = "earlier";
                 setup.disk_room = 200000;
               },
               false},
        disk_room("NoDiskRoom", [] { return 0; }, false),
        disk_room("DiskRoomForPartOfAHeader", [] { return 100; }, false),
        disk_room("DiskRoomForTheHeaders", [] { return 400; }, false),
        disk_room("DiskRoomForAThird", [] { return plain_total() / 3; }, false),
        disk_room("DiskRoomOneShort", [] { return plain_total() - 1; }, false),
        disk_room("DiskRoomJustEnough", [] { return plain_total(); }, true),
        disk_room("DiskRoomToSpare", [] { return plain_total() + 1000; }, true),
        Ending{"RoomRefusedByTheFileSystem", plain,
               [](Arrangement& setup) {
                 setup.at_the_first_creation = [](MemoryFiles& files) {
                   files.refuse_next(MemoryFiles::Request::allocate, 50, 95);
                 };
               },
               false},
        Ending{"ShrunkAtALineEnd", plain,
               [](Arrangement& setup) {
                 const std::function<void(MemoryFiles&)> shrink = [](MemoryFiles& files) {
                   const std::string& bytes = files.stored.at("mesh.txt");
                   files.shrink("mesh.txt", bytes.find("\r\n", bytes.size() / 2) + 2);
                 };
                 setup.at_the_first_creation = shrink;
               },
               true},
        Ending{"ShrunkWithinARecord", plain,
               [](Arrangement& setup) {
                 const std::function<void(MemoryFiles&)> shrink = [](MemoryFiles& files) {
                   const std::string& bytes = files.stored.at("mesh.txt");
                   files.shrink("mesh.txt", bytes.find("\r\n", bytes.size() / 3) + 50);
                 };
                 setup.at_the_first_creation = shrink;
               },
               true},
        Ending{"ARecordRewrittenLonger", plain,
               [](Arrangement& setup) {
                 const std::function<void(MemoryFiles&)> longer = [](MemoryFiles& files) {
                   std::string bytes = files.stored.at("mesh.txt");
                   bytes.insert(bytes.find("\r\n", bytes.size() * 2 / 3) + 40, "X");
                   files.stored["mesh.txt"] = bytes;
                 };
                 setup.at_the_first_creation = longer;
               },
               true},
        Ending{"TheHeaderLineRewritten", plain,
               [](Arrangement& setup) {
                 const std::function<void(MemoryFiles&)> header = [](MemoryFiles& files) {
                   files.stored["mesh.txt"][0] = 'H';
                 };
                 setup.at_the_first_creation = header;
               },
               true}),
    [](const auto& info) { return info.param.what; });


// An overflow in every record of the first ranges: at a range's first record, its last,
// and every one between.
TEST(EndsAsTheSerialRun, WithAnOverflowInAnyRecordOfTheFirstRanges) {
  for (int record = 0; record < 48; ++record) {
    SCOPED_TRACE("overflow in record " + std::to_string(record));
    const std::string input = overflowing_at(record, 120);
    expect_same(convert(input, {}, {}), convert(input, {}, on_threads()));
  }
}

// ---- endings the serial run leaves to the moment ---------------------------------------

// Every write request of the serial run, one a print item, in the order made.
class RequestOrder final : public host::ForwardingFiles {
 public:
  using ForwardingFiles::ForwardingFiles;
  host::HostResult<host::FileHandle> create_new(std::string_view name) override {
    host::HostResult<host::FileHandle> created = files_.create_new(name);
    const auto output = std::find(kOutputs.begin(), kOutputs.end(), std::string(name));
    if (created.ok && output != kOutputs.end()) outputs_[created.value] = output - kOutputs.begin();
    return created;
  }
  host::HostResult<bool> write(host::FileHandle file, std::string_view bytes) override {
    if (outputs_.contains(file)) requests.push_back({outputs_.at(file), bytes.size()});
    return files_.write(file, bytes);
  }
  struct Request {
    std::size_t output;
    std::size_t bytes;
  };
  std::vector<Request> requests;

 private:
  std::map<host::FileHandle, std::size_t> outputs_;
};

// The serial run's print items of a file, in order.
std::vector<RequestOrder::Request> items_of(const std::string& input) {
  testing::FakeHost fake;
  RequestOrder order(fake.files);
  host::Host host{order, fake.process, fake.settings, fake.library};
  testing::MemoryCommandLine command_line(fake.files);
  Sink sink;
  Options options;
  options.unbuffered = true;
  fake.files.stored["mesh.txt"] = input;
  EXPECT_EQ(convert_file("mesh.txt", options, host, command_line, sink, sink.stop).result,
            FileResult::converted);
  order.requests.pop_back();  // the end-of-file bytes
  order.requests.resize(order.requests.size() - 3);
  return order.requests;
}

// Every output ends with its 0x1A behind the serial run's items up to a whole item; with
// `one_point`, the four agree on where the run was.
void expect_cut_at_whole_items(const std::string& input, const Converted& run,
                               bool one_point = false) {
  const std::vector<RequestOrder::Request> items = items_of(input);
  std::size_t latest_item_kept = 0;             // in the run's order, counted from 1
  std::size_t earliest_item_lost = items.size() + 1;
  for (std::size_t output = 0; output < kOutputs.size(); ++output) {
    SCOPED_TRACE(kOutputs[output]);
    ASSERT_TRUE(run.files.contains(kOutputs[output]));
    const std::string& bytes = run.files.at(kOutputs[output]);
    ASSERT_TRUE(bytes.ends_with("\x1a"));
    const std::size_t length = bytes.size() - 1;
    std::size_t held = 0;
    std::size_t position = 0;
    while (position < items.size() && held < length) {
      if (items[position].output == output) held += items[position].bytes;
      ++position;
    }
    EXPECT_EQ(held, length) << "not at the end of an item";
    latest_item_kept = std::max(latest_item_kept, position);
    while (position < items.size() && items[position].output != output) ++position;
    earliest_item_lost = std::min(earliest_item_lost, position + 1);
  }
  if (one_point) {
    EXPECT_LT(latest_item_kept, earliest_item_lost) << "the outputs end at different points";
  }
}

void expect_cut_at_one_point_of_the_run(const std::string& input, const Converted& run) {
  expect_cut_at_whole_items(input, run, true);
}

// Raises the stop at the n-th read of the input once the outputs' room is reserved: while
// the ranges are converted.
class StoppingWhileTheRangesRead final : public host::ForwardingFiles {
 public:
  StoppingWhileTheRangesRead(host::HostFiles& files, std::atomic<bool>& stop, int reads)
      : ForwardingFiles(files), stop_(stop), reads_(reads) {}
  host::HostResult<bool> allocate(host::FileHandle file, std::uint64_t size) override {
    reserved_ = true;
    return files_.allocate(file, size);
  }
  host::HostResult<std::size_t> read_at(host::FileHandle file, std::uint64_t offset, char* buffer,
                                        std::size_t size) override {
    if (reserved_ && --reads_ == 0) stop_ = true;
    return files_.read_at(file, offset, buffer, size);
  }

 private:
  std::atomic<bool>& stop_;
  std::atomic<int> reads_;
  std::atomic<bool> reserved_{false};
};

TEST(OnThreads, AStopEndsEveryRangeAndCutsTheOutputsAtOnePointOfTheRun) {
  const std::string input = with_header(records(4000), "header line");
  for (const int reads : {1, 5, 20, 40}) {
    for (const bool unbuffered : {false, true}) {
      SCOPED_TRACE("stopped at read " + std::to_string(reads) + (unbuffered ? ", per item" : ""));
      testing::FakeHost fake;
      Sink sink;
      StoppingWhileTheRangesRead stopping(fake.files, sink.stop, reads);
      host::Host host{stopping, fake.process, fake.settings, fake.library};
      testing::MemoryCommandLine command_line(fake.files);
      Options options;
      options.unbuffered = unbuffered;
      fake.files.stored["mesh.txt"] = input;
      FileThreads threads = on_threads();
      threads.least_range_bytes = 8000;
      Converted stopped;
      stopped.outcome = convert_file("mesh.txt", options, host, command_line, sink, sink.stop, threads);
      for (const std::string& name : kOutputs) stopped.files[name] = fake.files.stored[name];
      ASSERT_EQ(stopped.outcome.result, FileResult::failed);
      EXPECT_EQ(stopped.outcome.error_number, 0);
      EXPECT_EQ(stopped.outcome.failure_line,
                "mesh.txt: stopped at step " + std::to_string(stopped.outcome.step) +
                    "; its outputs end there, each with its end-of-file byte");
      EXPECT_LT(stopped.outcome.records, 4000u);
      EXPECT_EQ(fake.files.open_handles(), 0);
      expect_cut_at_one_point_of_the_run(input, stopped);
      // The records converted, and maybe the row of the one under way.
      const std::string& rows = stopped.files.at("mesh.mid");
      const auto row_count = static_cast<std::uint64_t>(std::count(rows.begin(), rows.end(), '\n'));
      EXPECT_GE(row_count, stopped.outcome.records);
      EXPECT_LE(row_count, stopped.outcome.records + 1);
    }
  }
}

// A write refused in one range (here at offsets, no part mapped) ends the file there, as
// the serial run ends at a refusal: that output cut back to its last whole item, the
// others where the range's run stood, the error at the step of the first item lost.
class RefusingAfterTheReservation final : public host::ForwardingFiles {
 public:
  explicit RefusingAfterTheReservation(MemoryFiles& files) : ForwardingFiles(files), memory_(files) {}
  host::HostResult<bool> allocate(host::FileHandle file, std::uint64_t size) override {
    if (++reservations_ == 4) memory_.refuse_next(MemoryFiles::Request::write, 29, 5);  // EIO
    return files_.allocate(file, size);
  }

 private:
  MemoryFiles& memory_;
  int reservations_ = 0;
};

TEST(OnThreads, AWriteRefusedInARangeCutsTheOutputsThere) {
  const std::string input = with_header(records(2000), "header line");
  for (const bool unbuffered : {false, true}) {
    SCOPED_TRACE(unbuffered ? "per item" : "buffered");
    testing::FakeHost fake;
    RefusingAfterTheReservation refusing(fake.files);
    host::Host host{refusing, fake.process, fake.settings, fake.library};
    testing::MemoryCommandLine command_line(fake.files);
    Sink sink;
    Options options;
    options.unbuffered = unbuffered;
    fake.files.stored["mesh.txt"] = input;
    fake.files.mapping = false;
    Converted run;
    run.outcome = convert_file("mesh.txt", options, host, command_line, sink, sink.stop, on_threads());
    for (const std::string& name : kOutputs) run.files[name] = fake.files.stored[name];
    EXPECT_EQ(run.outcome.error_number, 67);
    EXPECT_EQ(run.outcome.failure_line,
              "mesh.txt: error 67 at step " + std::to_string(run.outcome.step) + ": the disk is full");
    EXPECT_GT(run.outcome.step, 50);
    EXPECT_EQ(fake.files.open_handles(), 0);
    expect_cut_at_whole_items(input, run);
  }
}

// A file that grows once the sizing pass has read it is converted as counted, as when it
// grows behind the serial run's last read; one whose records are rewritten to other
// bytes of the same lengths fails where a range's bytes are not those sized.
TEST(OnThreads, AFileChangedBehindTheSizingPass) {
  const std::string input = plain();
  Arrangement grown;
  grown.at_the_first_creation = [](MemoryFiles& files) { files.grow("mesh.txt", mesh_record(1) + "\r\n"); };
  const Converted converted = convert(input, grown, on_threads());
  EXPECT_EQ(converted.outcome.result, FileResult::converted) << converted.outcome.failure_line;
  EXPECT_EQ(converted.files, convert(input, {}, {}).files);

  // The first area value of every record of the second half: five digits become seven.
  std::vector<std::string> other = records(700);
  for (std::size_t i = 350; i < other.size(); ++i) other[i].replace(19, 7, "9999999");
  const std::string rewritten = with_header(other, "header line");
  Arrangement values;
  values.at_the_first_creation = [&](MemoryFiles& files) { files.stored["mesh.txt"] = rewritten; };
  const Converted failed = convert(input, values, on_threads());
  EXPECT_EQ(failed.outcome.result, FileResult::failed);
  EXPECT_EQ(failed.outcome.failure_line,
            "mesh.txt: not converted: it changed while it was read (its records were rewritten "
            "while it was converted); its outputs end there, each with its end-of-file byte");
  const Converted of_rewritten = convert(rewritten, {}, {});
  for (const std::string& name : kOutputs) {
    const std::string& bytes = failed.files.at(name);
    ASSERT_TRUE(bytes.ends_with("\x1a"));
    EXPECT_TRUE(of_rewritten.files.at(name).starts_with(bytes.substr(0, bytes.size() - 1))) << name;
  }
}

// Records rewritten to more bytes inside one range: that range writes nothing into the
// places of the ranges behind it, whose bytes stay theirs, and the outputs end before it.
TEST(OnThreads, ARangeWhoseRecordsWriteMoreThanSizedLeavesTheNextRangesBytesAlone) {
  const std::string input = plain();
  std::vector<std::string> other = records(700);
  for (std::size_t i = 100; i < 140; ++i) other[i].replace(19, 7, "9999999");
  const std::string rewritten = with_header(other, "header line");
  for (int round = 0; round < 20; ++round) {
    Arrangement values;
    values.at_the_first_creation = [&](MemoryFiles& files) { files.stored["mesh.txt"] = rewritten; };
    const Converted failed = convert(input, values, on_threads(4));
    ASSERT_EQ(failed.outcome.result, FileResult::failed);
    EXPECT_EQ(failed.outcome.failure_line,
              "mesh.txt: not converted: it changed while it was read (its records were "
              "rewritten while it was converted); its outputs end there, each with its "
              "end-of-file byte");
    const Converted of_rewritten = convert(rewritten, {}, {});
    for (const std::string& name : kOutputs) {
      const std::string& bytes = failed.files.at(name);
      ASSERT_TRUE(bytes.ends_with("\x1a")) << name;
      ASSERT_TRUE(of_rewritten.files.at(name).starts_with(bytes.substr(0, bytes.size() - 1)))
          << name << " in round " << round;
    }
  }
}

// Many files at once share the jobs; one file alone has them all.
TEST(FileThreads, AreTheJobsSharedByTheFilesConvertedAtOnce) {
  EXPECT_EQ(threads_per_file(15, 1), 15u);
  EXPECT_EQ(threads_per_file(15, 2), 7u);
  EXPECT_EQ(threads_per_file(15, 4), 3u);
  EXPECT_EQ(threads_per_file(15, 16), 1u);
  EXPECT_EQ(threads_per_file(1, 1), 1u);
  EXPECT_EQ(threads_per_file(8, 0), 8u);
}

}  // namespace
}  // namespace zubrik::command_line
