// The join keys of the command line's --keys in the four files of a run: the header lines
// and the count they add, the keys of the area rows and of the cells (rows counted from the
// south, columns from the west), what a short record gives, the steps a refused key item is
// reported at; and that the keys are all they add, on the formed records and on the steps.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "command_line/given_answers.h"
#include "conversion/conversion_run.h"
#include "core/run_error.h"
#include "core/run_position.h"
#include "support/limited_files.h"
#include "support/memory_files.h"
#include "textio/channel_table.h"

namespace zubrik::conversion {
namespace {

using textio::OutputBuffering;

struct Run {
  std::string input;
  std::int16_t items = 15;
  JoinKeys keys = JoinKeys::written;
  OutputBuffering buffering = OutputBuffering::buffered;
  RecordPath path = RecordPath::formed_in_one_go;
  std::map<std::string, std::uint64_t> limits = {};
};

struct Result {
  std::map<std::string, std::string> files;  // without their end-of-file bytes
  std::optional<std::uint16_t> error;
  std::uint16_t step = 0;
};

Result convert(const Run& given) {
  testing::MemoryFiles memory;
  memory.stored["M.txt"] = given.input;
  testing::LimitedFiles limited(memory);
  limited.limits = given.limits;
  textio::ChannelTable channels(limited, given.buffering);
  core::RunPosition position;
  const std::atomic<bool> never_stopped{false};
  command_line::GivenAnswers answers("M", given.items, never_stopped);
  RunContext context{answers, channels, position};
  context.record_path = given.path;
  context.keys = given.keys;
  Result result;
  try {
    conversion_run(context);
  } catch (const core::RunError& error) {
    result.error = error.number;
    result.step = core::reported_step(error, position);
  }
  channels.close_all();
  if (!result.error && channels.refused_at_close()) {  // a buffer written at the close
    result.error = channels.refused_at_close()->number;
    result.step = core::reported_step(*channels.refused_at_close(), position);
  }
  for (const char* name : {"M.mif", "M.mid", "M_2.mif", "M_2.mid"}) {
    std::string bytes = memory.stored[name];
    if (!bytes.empty() && bytes.back() == '\x1a') bytes.pop_back();
    result.files[name] = bytes;
  }
  return result;
}

// A record of mesh 5339-46-11, administrative code 13201, 16 fields of 42 and these cells.
std::string record_with_cells(const std::string& cells) {
  std::string line = "M   55339461113201";
  for (int field = 0; field < 16; ++field) line += "     42";
  return line + cells;
}

std::string mesh_file(const std::vector<std::string>& records) {
  std::string file = "H  header line\r\n";
  for (const std::string& record : records) file += record + "\r\n";
  return file;
}

// Records over several meshes and administrative codes, most cells written.
std::string varied_file(int records) {
  std::vector<std::string> lines;
  for (int r = 0; r < records; ++r) {
    std::string line = "M   55" + std::to_string(339 + r % 3) + std::to_string(r % 8) +
                       std::to_string((r * 3) % 8) + std::to_string(r % 10) +
                       std::to_string((r * 7) % 10) + std::to_string(13201 + r % 17);
    for (int item = 0; item < 16; ++item) {
      const std::string value = std::to_string((r * 37 + item * 1111) % 99999);
      line += std::string(7 - value.size(), ' ') + value;
    }
    for (int cell = 0; cell < 100; ++cell) line += "F1F7A9BF5"[(r * 5 + cell * 7) % 9];
    lines.push_back(line);
  }
  return mesh_file(lines);
}

// The south-west vertex of every region block in a layer file: the first coordinate line
// after each point-count line.
std::vector<std::pair<double, double>> south_west_corners(const std::string& layer) {
  std::vector<std::pair<double, double>> corners;
  for (std::size_t at = layer.find("  5\r\n"); at != std::string::npos;
       at = layer.find("  5\r\n", at + 1)) {
    double longitude = 0, latitude = 0;
    EXPECT_EQ(std::sscanf(layer.c_str() + at + 5, "%lf %lf", &longitude, &latitude), 2);
    corners.emplace_back(longitude, latitude);
  }
  return corners;
}

TEST(JoinKeys, ACellKeyCountsItsRowFromTheSouthAndItsColumnFromTheWest) {
  // The four corner cells of the mesh written, every other one sea.
  std::string cells(100, 'F');
  cells[0] = '1';   // row 0, column 0
  cells[9] = '2';   // row 0, column 9
  cells[90] = '3';  // row 9, column 0
  cells[99] = '4';  // row 9, column 9
  for (const RecordPath path : {RecordPath::formed_in_one_go, RecordPath::steps}) {
    const Result run = convert({mesh_file({record_with_cells(cells)}), 15, JoinKeys::written,
                                OutputBuffering::buffered, path});
    ASSERT_FALSE(run.error);
    EXPECT_EQ(run.files.at("M_2.mid"),
              "\"5339461100\",\"1\"\r\n\"5339461109\",\"2\"\r\n"
              "\"5339461190\",\"3\"\r\n\"5339461199\",\"4\"\r\n");
    // Mesh 5339-46-11 has its south-west corner at 139.7625 E, 35.675 N; a cell is 4.5 by 3
    // seconds.
    const auto corners = south_west_corners(run.files.at("M_2.mif"));
    ASSERT_EQ(corners.size(), 4u);
    const double west = 139.7625, south = 35.675;
    const double last_column = west + 9 * 0.00125, last_row = south + 9 * (1.0 / 1200);
    const std::pair<double, double> expected[] = {
        {west, south}, {last_column, south}, {west, last_row}, {last_column, last_row}};
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_NEAR(corners[i].first, expected[i].first, 1e-8) << i;
      EXPECT_NEAR(corners[i].second, expected[i].second, 1e-8) << i;
    }
  }
}

struct HeaderCase {
  std::int16_t items;
  const char* area_columns;  // from "Columns" to the first item's line
};

// The columns line counts the key columns on top of the item count, for item count 0
// too, whose one column line of "A" still follows.
TEST(JoinKeys, TheHeadersNameTheKeyColumnsFirst) {
  const HeaderCase cases[] = {
      {15, "Columns 17 \r\n  mesh char(8)\r\n  admin char(5)\r\n  A Integer\r\n  B Integer\r\n"},
      {1, "Columns 3 \r\n  mesh char(8)\r\n  admin char(5)\r\n  A Integer\r\nData\r\n"},
      {0, "Columns 2 \r\n  mesh char(8)\r\n  admin char(5)\r\n  A Integer\r\nData\r\n"},
  };
  for (const HeaderCase& c : cases) {
    const Result run = convert({mesh_file({}), c.items});
    ASSERT_FALSE(run.error) << c.items;
    EXPECT_NE(run.files.at("M.mif").find(std::string("\r\n") + c.area_columns), std::string::npos)
        << c.items << ":\n"
        << run.files.at("M.mif");
    EXPECT_TRUE(run.files.at("M_2.mif").ends_with(
        "Columns 2\r\n  mesh char(10)\r\n  code char(2)\r\nData\r\n\r\n"));
  }
}

struct ShortRecordCase {
  const char* what;
  std::string record;
  const char* area_row_start;
  const char* first_cell_row;
};

// A record too short for a key gives the bytes it has, as the GDAL layers' fields do.
TEST(JoinKeys, AShortRecordGivesTheKeyBytesItHas) {
  const ShortRecordCase cases[] = {
      {"full keys", record_with_cells(std::string(100, '7')), "\"53394611\",\"13201\", 42 ,",
       "\"5339461100\",\"7\"\r\n"},
      {"ending in its administrative code", "M   553394611132", "\"53394611\",\"132\", 0 ,",
       "\"5339461100\",\"\"\r\n"},
      {"ending in its mesh code", "M   55339", "\"5339\",\"\", 0 ,", "\"533900\",\"\"\r\n"},
      {"no mesh code", "M", "\"\",\"\", 0 ,", "\"00\",\"\"\r\n"},
  };
  for (const ShortRecordCase& c : cases) {
    for (const RecordPath path : {RecordPath::formed_in_one_go, RecordPath::steps}) {
      SCOPED_TRACE(c.what);
      const Result run =
          convert({mesh_file({c.record}), 15, JoinKeys::written, OutputBuffering::buffered, path});
      ASSERT_FALSE(run.error);
      EXPECT_TRUE(run.files.at("M.mid").starts_with(c.area_row_start)) << run.files.at("M.mid");
      EXPECT_TRUE(run.files.at("M_2.mid").starts_with(c.first_cell_row));
    }
  }
}

// The keyed files, their keys taken out, are the files without keys, byte for byte.
TEST(JoinKeys, AddNothingButTheKeys) {
  const std::string input = varied_file(400);
  const Result plain = convert({input, 15, JoinKeys::none});
  ASSERT_FALSE(plain.error);
  struct Removal {
    const char* file;
    std::regex keys;
    const char* instead;
  };
  const Removal removals[] = {
      {"M.mif", std::regex("Columns 17 \r\n  mesh char\\(8\\)\r\n  admin char\\(5\\)\r\n"),
       "Columns 15 \r\n"},
      {"M.mid", std::regex("(^|\n)\"[0-9]{8}\",\"[0-9]{5}\","), "$1"},
      {"M_2.mif", std::regex("Columns 2\r\n  mesh char\\(10\\)\r\n"), "Columns 1\r\n"},
      {"M_2.mid", std::regex("(^|\n)\"[0-9]{10}\","), "$1"},
  };
  for (const OutputBuffering buffering : {OutputBuffering::buffered, OutputBuffering::per_item}) {
    for (const RecordPath path : {RecordPath::formed_in_one_go, RecordPath::steps}) {
      const Result keyed = convert({input, 15, JoinKeys::written, buffering, path});
      ASSERT_FALSE(keyed.error);
      for (const Removal& removal : removals) {
        const std::string& with_keys = keyed.files.at(removal.file);
        EXPECT_NE(with_keys, plain.files.at(removal.file)) << removal.file;
        EXPECT_EQ(std::regex_replace(with_keys, removal.keys, removal.instead),
                  plain.files.at(removal.file))
            << removal.file;
      }
    }
  }
}

struct RefusalCase {
  const char* file;
  const char* first_lost;  // the item the file has no room for
  std::uint16_t step;
};

// A file with room for everything before a key item: the run ends at the step of that
// item, which is the step of the item it comes with, and the file holds what came before.
TEST(JoinKeys, ARefusedKeyItemIsReportedAtItsStep) {
  const std::string input = mesh_file({record_with_cells(std::string(100, '7'))});
  const Result complete = convert({input, 15, JoinKeys::written, OutputBuffering::per_item});
  ASSERT_FALSE(complete.error);
  const RefusalCase cases[] = {
      {"M.mif", "  mesh char(8)", 27},
      {"M.mid", "\"53394611\",\"13201\",", 76},
      {"M_2.mif", "  mesh char(10)", 42},
      {"M_2.mid", "\"5339461100\",", 91},
  };
  for (const RefusalCase& c : cases) {
    const std::string& whole = complete.files.at(c.file);
    const std::size_t before = whole.find(c.first_lost);
    ASSERT_NE(before, std::string::npos) << c.file;
    for (const OutputBuffering buffering : {OutputBuffering::per_item, OutputBuffering::buffered}) {
      for (const RecordPath path : {RecordPath::formed_in_one_go, RecordPath::steps}) {
        const Result run =
            convert({input, 15, JoinKeys::written, buffering, path, {{c.file, before + 3}}});
        ASSERT_TRUE(run.error) << c.file;
        EXPECT_EQ(run.step, c.step) << c.file;
        EXPECT_EQ(run.files.at(c.file), whole.substr(0, before)) << c.file;
      }
    }
  }
}

}  // namespace
}  // namespace zubrik::conversion
