// Run-time error reports as the operator and the settings store see them: the message
// library's text row, the error record, a break that records nothing, a store that
// cannot be written, and the last-resort fault handler.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "e2e/program_runner.h"

namespace zubrik::e2e {
namespace {

namespace fs = std::filesystem;

fs::path user_store(const ScratchFolder& folder) {
  return folder.home() / ".config/zubrik01/settings.ini";
}
fs::path machine_store(const ScratchFolder& folder) {
  return folder.home() / "xdg/zubrik01/settings.ini";
}

void name_the_message_library(const ScratchFolder& folder) {
  fs::create_directories(machine_store(folder).parent_path());
  write_file_bytes(machine_store(folder), "[MessageLibrary]\nFolder = \"" +
                                              std::string(ZUBRIK_MESSAGE_LIBRARY_DIR) + "\"\n");
}

bool holds(const std::string& store, const std::string& line) {
  return store.find("\n" + line + "\n") != std::string::npos;
}

TEST(ErrorReport, AMissingInputFileWithTheMessageText) {
  ScratchFolder folder;
  name_the_message_library(folder);
  const ProgramResult result = run_converter(folder, "L03_62M_47\n15\n\n");
  EXPECT_EQ(result.exit_code, 0);
  const std::string expected_end =
      "L03_62M_47.txt ファイルオープン\n"
      "\n"
      "Zubrik01 [15行]:エラー[63]\n"
      "ファイルが見つかりません\n"
      "任意のキーを押してください\n";
  ASSERT_GE(result.standard_output.size(), expected_end.size());
  EXPECT_EQ(result.standard_output.substr(result.standard_output.size() - expected_end.size()),
            expected_end);
  EXPECT_EQ(folder.file_names(), std::vector<std::string>{});  // no output file created

  const std::string store = file_bytes(user_store(folder));
  for (const char* line :
       {"MODL = \"Zubrik01\"", "LINE = 15", "CODE = 63", "APIERR = 2", "MODE = \"独立型\""}) {
    EXPECT_TRUE(holds(store, line)) << line << " in\n" << store;
  }
}

TEST(ErrorReport, AnExistingOutputAtStep34IsRecordedWithItsSystemCode) {
  ScratchFolder folder;
  write_file_bytes(folder / "L03_62M_47.txt", mesh_file({}));
  write_file_bytes(folder / "L03_62M_47.mid", "kept");
  const ProgramResult result = run_converter(folder, "L03_62M_47\n15\n\n");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_NE(result.standard_output.find("Zubrik01 [34行]:エラー[64]\n任意のキーを押してください\n"),
            std::string::npos)
      << result.standard_output;  // no library named: no text row
  const std::string store = file_bytes(user_store(folder));
  for (const char* line : {"LINE = 34", "CODE = 64", "APIERR = 17", "FUNC = 16", "INFO = 10"}) {
    EXPECT_TRUE(holds(store, line)) << line << " in\n" << store;
  }
  EXPECT_EQ(file_bytes(folder / "L03_62M_47.mid"), "kept");
}

TEST(ErrorReport, ABreakWritesNoRecord) {
  ScratchFolder folder;
  const ProgramResult result = run_converter(folder, "L03\x03\nx\n");  // Ctrl+C in the first answer
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_NE(result.standard_output.find("中断しました Zubrik01[4行]\n任意のキーを押してください\n"),
            std::string::npos)
      << result.standard_output;
  EXPECT_FALSE(fs::exists(user_store(folder)));
}

TEST(ErrorReport, AStoreThatCannotBeWrittenStillGivesTheWholeReport) {
  ScratchFolder folder;
  name_the_message_library(folder);
  // A file where the store's folder should be: writing fails even for root.
  fs::create_directories(folder.home() / ".config");
  write_file_bytes(folder.home() / ".config/zubrik01", "not a folder");
  const ProgramResult result = run_converter(folder, "L03_62M_47\n15\n\n");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_NE(
      result.standard_output.find(
          "\nZubrik01 [15行]:エラー[63]\nファイルが見つかりません\n任意のキーを押してください\n"),
      std::string::npos)
      << result.standard_output;
  EXPECT_EQ(file_bytes(folder.home() / ".config/zubrik01"), "not a folder");
}

// What stands at a store's name is handled without waiting and without reading on and
// on: the report comes in full, and a record goes only where a store can be. The
// machine-wide stores (read for the message library) likewise.
TEST(ErrorReport, AStoreIsOnlyARegularFileOrTheFileALinkNames) {
  struct Case {
    const char* name;
    fs::path (*store)(const ScratchFolder&);
    void (*make)(const fs::path& store, const fs::path& home);
    bool record_in_target;  // the link's target gets the record
  };
  const auto fifo = [](const fs::path& store, const fs::path&) {
    ASSERT_EQ(::mkfifo(store.c_str(), 0600), 0);
  };
  const auto zero_device = [](const fs::path& store, const fs::path&) {
    fs::create_symlink("/dev/zero", store);
  };
  const Case cases[] = {
      {"a FIFO", user_store, fifo, false},
      {"a link to /dev/zero", user_store, zero_device, false},
      {"a link to a store elsewhere", user_store,
       [](const fs::path& store, const fs::path& home) {
         write_file_bytes(home / "kept.ini", "[Other]\nX = 1\n");
         fs::create_symlink(home / "kept.ini", store);
       },
       true},
      {"a machine-wide FIFO", machine_store, fifo, false},
      {"a machine-wide link to /dev/zero", machine_store, zero_device, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    fs::create_directories(c.store(folder).parent_path());
    c.make(c.store(folder), folder.home());
    const ProgramResult result =
        run_program(folder, {ZUBRIK_BINARY}, "L03_62M_47\n15\n\n", std::chrono::seconds(5));
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_code, 0) << result.standard_error.substr(0, 2000);
    EXPECT_NE(
        result.standard_output.find("Zubrik01 [15行]:エラー[63]\n任意のキーを押してください\n"),
        std::string::npos)
        << result.standard_output;
    if (c.record_in_target) {
      EXPECT_TRUE(fs::is_symlink(user_store(folder)));
      const std::string store = file_bytes(folder.home() / "kept.ini");
      EXPECT_TRUE(holds(store, "CODE = 63")) << store;
      EXPECT_EQ(store.substr(0, 14), "[Other]\nX = 1\n");
    }
  }
}

TEST(FaultHandler, ShowsTheFaultTextWritesTheFaultRecordAndSkipsTheRunEnd) {
  ScratchFolder folder;
  write_file_bytes(folder / "fault.txt", mesh_file({}));
  // The trigger build faults at the 20th write to fault.mif: the name byte of column E
  // at step 27 (4 fixed lines, "Columns", the count, 3 writes per column line).
  const ProgramResult result = run_program(folder, {ZUBRIK_FAULT_TRIGGER_BINARY}, "fault\n5\n\n");
  EXPECT_FALSE(result.exit_code.has_value()) << "the fault must end the program by its signal";
  EXPECT_NE(result.standard_error.find("続行不可能なエラーが発生しました Zubrik01 [27行]"),
            std::string::npos)
      << result.standard_error;

  const std::string store = file_bytes(user_store(folder));
  for (const char* line :
       {"XMODL = \"Zubrik01\"", "XLINE = 27", "XMODE = \"独立型\"", "XCODE = 11"}) {
    EXPECT_TRUE(holds(store, line)) << line << " in\n" << store;
  }
  EXPECT_NE(store.find("\nXADDR = "), std::string::npos) << store;
  EXPECT_NE(store.find("\nXRTL = \""), std::string::npos) << store;

  // No run end: what was written stays, and no file got its end-of-file byte.
  const std::string area_mif = file_bytes(folder / "fault.mif");
  const std::string end = "  D Integer\r\n  ";
  ASSERT_GE(area_mif.size(), end.size());
  EXPECT_EQ(area_mif.substr(area_mif.size() - end.size()), end);
  EXPECT_FALSE(fs::exists(folder / "fault.mid"));
}

// The fault record follows a link at the store's name to the file it names, and leaves
// a FIFO there alone without waiting on it.
TEST(FaultHandler, TheFaultRecordGoesWhereALinkPointsAndNeverWaits) {
  struct Case {
    const char* name;
    bool fifo;
  };
  for (const Case& c : {Case{"a link", false}, Case{"a FIFO", true}}) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    write_file_bytes(folder / "fault.txt", mesh_file({}));
    fs::create_directories(user_store(folder).parent_path());
    if (c.fifo) {
      ASSERT_EQ(::mkfifo(user_store(folder).c_str(), 0600), 0);
    } else {
      write_file_bytes(folder.home() / "kept.ini", "[Other]\nX = 1\n");
      fs::create_symlink(folder.home() / "kept.ini", user_store(folder));
    }
    const ProgramResult result =
        run_program(folder, {ZUBRIK_FAULT_TRIGGER_BINARY}, "fault\n5\n\n", std::chrono::seconds(5));
    EXPECT_FALSE(result.timed_out);
    EXPECT_FALSE(result.exit_code.has_value()) << "the fault must end the program by its signal";
    if (c.fifo) {
      EXPECT_EQ(fs::status(user_store(folder)).type(), fs::file_type::fifo);
      continue;
    }
    EXPECT_TRUE(fs::is_symlink(user_store(folder)));
    const std::string store = file_bytes(folder.home() / "kept.ini");
    EXPECT_TRUE(holds(store, "XCODE = 11")) << store;
    EXPECT_EQ(store.substr(0, 14), "[Other]\nX = 1\n");
  }
}

}  // namespace
}  // namespace zubrik::e2e

namespace zubrik::e2e {
namespace {

TEST(ProgramStart, WithoutAWindowItSaysSoAndConvertsNothing) {
  ScratchFolder folder;
  write_file_bytes(folder / "L03_62M_47.txt", mesh_file({}));
  // Standard output closed: the console has nowhere to show.
  const ProgramResult result =
      run_program(folder, {"sh", "-c", std::string("exec \"") + ZUBRIK_BINARY + "\" >&-"},
                  "L03_62M_47\n15\n\n");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.standard_error, "zubrik01.EXE: ウィンドウをオープンできません\n");
  EXPECT_EQ(folder.file_names(), std::vector<std::string>{"L03_62M_47.txt"});
}

}  // namespace
}  // namespace zubrik::e2e
