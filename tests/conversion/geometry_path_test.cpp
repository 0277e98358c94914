// The run with each record's geometry computed at once against the run whose steps
// compute and check every operation: the same files and the same ending, whatever the
// records hold, and wherever a floating-point flag is raised by code the run calls (the
// host in a write, a window procedure at a message check): the checked steps meet such a
// flag at their next operation, and so must the run that computed its geometry before.
#include <atomic>
#include <cfenv>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "command_line/given_answers.h"
#include "console/text_console.h"
#include "conversion/conversion_run.h"
#include "core/run_error.h"
#include "core/run_position.h"
#include "host/forwarding_files.h"
#include "program/console_front_end.h"
#include "support/memory_files.h"
#include "support/script_window.h"
#include "textio/channel_table.h"

namespace zubrik::conversion {
namespace {

using testing::MemoryFiles;

// Records of 15 items over several meshes; about a third of the cells sea ("F").
std::string mesh_file(int records, const std::string& odd_record = {}, int odd_at = -1) {
  std::string file = "H  header line\r\n";
  const char codes[] = "F1F7A9BF5";
  for (int r = 0; r < records; ++r) {
    if (r == odd_at) {
      file += odd_record + "\r\n";
      continue;
    }
    std::string record = "M   5" + std::to_string(3339 + r % 3) + std::to_string(r % 8) +
                         std::to_string((r * 3) % 8) + std::to_string(r % 10) +
                         std::to_string((r * 7) % 10) + "13201";
    for (int item = 0; item < 16; ++item) {
      const std::string value = std::to_string((r * 37 + item * 1111) % 99999);
      record += std::string(7 - value.size(), ' ') + value;
    }
    for (int cell = 0; cell < 100; ++cell) record += codes[(r * 5 + cell * 7) % 9];
    file += record + "\r\n";
  }
  return file + "\x1a";
}

// A flag raised by the host in its n-th write request (counted from 1), as a library
// the host calls might leave one.
class FlagRaisingFiles final : public host::ForwardingFiles {
 public:
  FlagRaisingFiles(MemoryFiles& files, std::optional<int> at, int flag)
      : ForwardingFiles(files), at_(at), flag_(flag) {}
  host::HostResult<bool> write(host::FileHandle file, std::string_view bytes) override {
    if (++writes_ == at_) std::feraiseexcept(flag_);
    return files_.write(file, bytes);
  }
  int writes() const { return writes_; }

 private:
  std::optional<int> at_;
  int flag_;
  int writes_ = 0;
};

// The console's window, raising a flag at its n-th message check, as a window procedure
// might.
class FlagRaisingWindow final : public host::HostWindow {
 public:
  FlagRaisingWindow(const std::string& keys, std::optional<int> at, int flag)
      : script_(keys), at_(at), flag_(flag) {}
  void attach(const host::ScreenImage& screen) override { script_.attach(screen); }
  void invalidate() override { script_.invalidate(); }
  void row_finished(std::string_view row) override { script_.row_finished(row); }
  void handle_messages(host::WindowEvents& events, bool wait) override {
    if (!wait && ++checks_ == at_) std::feraiseexcept(flag_);
    script_.handle_messages(events, wait);
  }
  void beep() override {}
  void close() override {}
  int checks() const { return checks_; }

 private:
  testing::ScriptWindow script_;
  std::optional<int> at_;
  int flag_;
  int checks_ = 0;
};

struct Ending {
  std::map<std::string, std::string> files;
  std::optional<std::uint16_t> error;  // number
  std::uint16_t step = 0;
  bool operator==(const Ending&) const = default;
};

void PrintTo(const Ending& ending, std::ostream* out) {
  *out << "error " << (ending.error ? *ending.error : 0) << " at step " << ending.step;
}

enum class FrontEnd { command_line, console };

struct RunSetting {
  std::string input;
  std::int16_t items = 15;
  FrontEnd front_end = FrontEnd::command_line;
  textio::OutputBuffering buffering = textio::OutputBuffering::per_item;
  std::optional<int> flag_at_write;
  std::optional<int> flag_at_check;
  int flag = FE_OVERFLOW;
};

// How many write requests and message checks a run made.
struct Requests {
  int writes = 0;
  int checks = 0;
};

Ending run(const RunSetting& setting, GeometryPath path, Requests* requests = nullptr) {
  std::feclearexcept(FE_ALL_EXCEPT);
  MemoryFiles memory;
  memory.stored["M.txt"] = setting.input;
  FlagRaisingFiles files(memory, setting.flag_at_write, setting.flag);
  textio::ChannelTable channels(files, setting.buffering);
  core::RunPosition position;
  const std::atomic<bool> never_stopped{false};
  command_line::GivenAnswers answers("M", setting.items, never_stopped);
  FlagRaisingWindow window("M\r" + std::to_string(setting.items) + "\r\r", setting.flag_at_check,
                           setting.flag);
  console::TextConsole console(window);
  program::ConsoleFrontEnd console_front_end(console);
  RunFrontEnd& front_end = setting.front_end == FrontEnd::command_line
                               ? static_cast<RunFrontEnd&>(answers)
                               : static_cast<RunFrontEnd&>(console_front_end);
  RunContext context{front_end, channels, position, nullptr, path};
  Ending ending;
  try {
    conversion_run(context);
  } catch (const core::RunError& error) {
    ending.error = error.number;
    ending.step = core::reported_step(error, position);
  } catch (const core::WindowClosed&) {
  }
  channels.close_all();
  for (const char* name : {"M.mif", "M.mid", "M_2.mif", "M_2.mid"}) {
    if (memory.stored.contains(name)) ending.files[name] = memory.stored.at(name);
  }
  if (requests) *requests = {files.writes(), window.checks()};
  std::feclearexcept(FE_ALL_EXCEPT);
  return ending;
}

struct FileCase {
  const char* name;
  std::string input;
  std::int16_t items;
  std::optional<std::uint16_t> error;  // of the checked run, to see the case does what it says
};

void PrintTo(const FileCase& c, std::ostream* out) { *out << c.name; }

class GeometryPaths : public ::testing::TestWithParam<FileCase> {};

TEST_P(GeometryPaths, GiveTheSameFilesAndEndingForTheseRecords) {
  for (const FrontEnd front_end : {FrontEnd::command_line, FrontEnd::console}) {
    for (const auto buffering : {textio::OutputBuffering::per_item, textio::OutputBuffering::buffered}) {
      RunSetting setting;
      setting.input = GetParam().input;
      setting.items = GetParam().items;
      setting.front_end = front_end;
      setting.buffering = buffering;
      const Ending checked = run(setting, GeometryPath::checked_steps);
      EXPECT_EQ(checked.error, GetParam().error);
      EXPECT_EQ(run(setting, GeometryPath::computed_per_record), checked);
    }
  }
}

// A record of 15 area fields, the fifth too large for 32 bits (error 6 at step 75).
std::string overflowing_record() {
  std::string record = "M   5339461113201";
  for (int item = 1; item <= 16; ++item) record += item == 5 ? "   1E10" : "      7";
  return record + std::string(100, '1');
}

INSTANTIATE_TEST_SUITE_P(
    Records, GeometryPaths,
    ::testing::Values(
        FileCase{"every_record_converted", mesh_file(40), 15, std::nullopt},
        FileCase{"an_area_value_overflowing", mesh_file(20, overflowing_record(), 12), 15,
                 std::uint16_t{6}},
        FileCase{"a_record_ending_early", mesh_file(20, "M   5339461113201      5", 7), 15,
                 std::nullopt},
        FileCase{"an_empty_mesh_code", mesh_file(20, "M", 3), 15, std::nullopt},
        FileCase{"item_count_0", mesh_file(10), 0, std::nullopt},
        FileCase{"item_count_minus_4", mesh_file(10), -4, std::uint16_t{5}}),
    [](const ::testing::TestParamInfo<FileCase>& info) { return info.param.name; });

// A flag raised in every write request of the headers and the first records' items, one
// run a request: the run that computed its geometry meets it where the checked steps do.
TEST(GeometryPaths, MeetAFlagTheHostRaisesInAWriteWhereTheCheckedStepsMeetIt) {
  RunSetting plain;
  plain.input = mesh_file(3);
  Requests requests;
  run(plain, GeometryPath::checked_steps, &requests);
  const int writes = requests.writes;
  ASSERT_GT(writes, 1500);
  int injected = 0;
  int errors = 0;
  for (const int flag : {FE_OVERFLOW, FE_INVALID, FE_DIVBYZERO}) {
    for (int at = 1; at <= writes; at += flag == FE_OVERFLOW ? 1 : 7) {
      ++injected;
      RunSetting setting = plain;
      setting.flag_at_write = at;
      setting.flag = flag;
      const Ending checked = run(setting, GeometryPath::checked_steps);
      if (checked.error) ++errors;
      ASSERT_EQ(run(setting, GeometryPath::computed_per_record), checked)
          << "flag " << flag << " in write " << at;
    }
  }
  EXPECT_GT(errors, injected * 9 / 10);  // nearly every flag was met
}

// Likewise at the console's message checks, the first step end and every 11th.
TEST(GeometryPaths, MeetAFlagAWindowProcedureRaisesWhereTheCheckedStepsMeetIt) {
  RunSetting plain;
  plain.input = mesh_file(3);
  plain.front_end = FrontEnd::console;
  Requests requests;
  run(plain, GeometryPath::checked_steps, &requests);
  ASSERT_GT(requests.checks, 300);
  int errors = 0;
  for (int at = 1; at <= requests.checks; ++at) {
    RunSetting setting = plain;
    setting.flag_at_check = at;
    const Ending checked = run(setting, GeometryPath::checked_steps);
    if (checked.error) ++errors;
    ASSERT_EQ(run(setting, GeometryPath::computed_per_record), checked) << "check " << at;
  }
  EXPECT_GT(errors, requests.checks * 9 / 10);  // nearly every flag was met
}

}  // namespace
}  // namespace zubrik::conversion
