// Output statements on a file channel: one write request per print item, separators,
// the print column, and naming a channel that cannot take output.
#include "textio/print_items.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/run_error.h"
#include "host/host_files.h"
#include "support/run_errors.h"
#include "textio/channel_table.h"

namespace zubrik::textio {
namespace {

using testing::error_of;

using host::FileHandle;
using host::HostResult;

// Creates empty files and records the bytes of every write request, in order.
class RecordingFiles final : public host::HostFiles {
 public:
  std::vector<std::string> writes;

  bool has_drives() const override { return false; }
  HostResult<FileHandle> open_for_reading(std::string_view) override {
    return HostResult<FileHandle>::refused({2, 2});  // nothing to read here
  }
  HostResult<FileHandle> create_new(std::string_view) override { return {++last_handle_}; }
  HostResult<std::uint64_t> length(FileHandle) override { return {0}; }
  HostResult<std::size_t> read_at(FileHandle, std::uint64_t, char*, std::size_t) override {
    return {0};
  }
  HostResult<bool> write(FileHandle, std::string_view bytes) override {
    writes.emplace_back(bytes);
    return {true};
  }
  void close(FileHandle) override {}

 private:
  FileHandle last_handle_ = 0;
};

constexpr int kChannel = 2;
constexpr std::string_view kCoordinatePictureText = "####.########";

class PrintItems : public ::testing::Test {
 protected:
  PrintItems() { channels_.open(kChannel, "layer.mif", ChannelMode::output); }

  OutputStatement statement() { return OutputStatement(channels_, kChannel); }
  std::uint16_t print_column() { return channels_.output_channel(kChannel).print_column; }

  RecordingFiles files_;
  ChannelTable channels_{files_};
};

using Writes = std::vector<std::string>;

TEST_F(PrintItems, EachItemIsOneWriteWithItsSeparator) {
  OutputStatement out = statement();
  out.string_item("Version 300", Separator::end_of_line);
  out.integer_item(123, Separator::same_line);
  out.integer_item(-5, Separator::end_of_line);
  out.string_item("Charset \"WindowsJapanese\"", Separator::same_line);
  EXPECT_EQ(files_.writes,
            (Writes{"Version 300\r\n", " 123 ", "-5 \r\n", "Charset \"WindowsJapanese\""}));
}

TEST_F(PrintItems, EmptyStringItems) {
  OutputStatement out = statement();
  out.string_item("", Separator::same_line);  // writes nothing at all
  EXPECT_TRUE(files_.writes.empty());
  out.string_item("", Separator::end_of_line);  // the empty line
  EXPECT_EQ(files_.writes, (Writes{"\r\n"}));
}

// A line given whole, its CR LF included, is the same single request as the string item
// with an end-of-line separator, and leaves the print column at 0 wherever it stood.
TEST_F(PrintItems, ALineItemIsTheStringItemWithItsLineEnd) {
  for (const std::string_view text : {"", "Region  1", "  5", "\"7\"", "\"\"", "a\tb"}) {
    OutputStatement out = statement();
    out.string_item("abc", Separator::same_line);
    out.string_item(text, Separator::end_of_line);
    const std::uint16_t column_after_item = print_column();
    out.string_item("abc", Separator::same_line);
    out.line_item(std::string(text) + "\r\n");
    EXPECT_EQ(print_column(), column_after_item);
    EXPECT_EQ(print_column(), 0);
    ASSERT_EQ(files_.writes.size(), 4u);
    EXPECT_EQ(files_.writes[3], files_.writes[1]) << "\"" << text << "\"";
    files_.writes.clear();
  }
}

TEST_F(PrintItems, IntegersBesideStrings) {
  OutputStatement out = statement();
  out.string_item("Columns", Separator::same_line);
  out.integer_item(std::int16_t{-2}, Separator::same_line);
  EXPECT_EQ(files_.writes, (Writes{"Columns", "-2 "}));

  files_.writes.clear();
  out.integer_item(12, Separator::same_line);
  out.string_item(",", Separator::same_line);
  out.integer_item(7, Separator::same_line);
  EXPECT_EQ(files_.writes, (Writes{" 12 ", ",", " 7 "}));
}

TEST_F(PrintItems, PicturedItemsStandSideBySide) {
  {
    PicturedStatement out(channels_, kChannel, kCoordinatePictureText);
    out.pictured_item(139.7625, Separator::same_line);
    out.pictured_item(35.675000000000004, Separator::end_of_line);
  }
  ASSERT_EQ(files_.writes, (Writes{" 139.76250000", "  35.67500000\r\n"}));
  EXPECT_EQ((files_.writes[0] + files_.writes[1]).size(), 28u);

  // Every item starts again at the picture's beginning, overflowing or not.
  files_.writes.clear();
  PicturedStatement out(channels_, kChannel, kCoordinatePictureText);
  out.pictured_item(12345.6, Separator::same_line);
  out.pictured_item(-1.5, Separator::end_of_line);
  EXPECT_EQ(files_.writes, (Writes{"% 12345.6", "  -1.50000000\r\n"}));
}

TEST_F(PrintItems, NamingAChannelThatCannotTakeOutput) {
  const struct {
    int channel;
    int error;
  } cases[] = {{0, 50}, {256, 50}, {-1, 50}, {3, 57}, {255, 57}};
  for (const auto& c : cases) {
    EXPECT_EQ(error_of([&] {
                OutputStatement out(channels_, c.channel);
                out.string_item("x", Separator::end_of_line);
              }),
              c.error)
        << "channel " << c.channel;
    EXPECT_EQ(error_of([&] {
                PicturedStatement out(channels_, c.channel, kCoordinatePictureText);
                out.pictured_item(1.0, Separator::end_of_line);
              }),
              c.error)
        << "pictured, channel " << c.channel;
  }
  EXPECT_TRUE(files_.writes.empty());
}

TEST_F(PrintItems, PrintColumnCountsBytesSinceTheLineEnd) {
  const struct {
    std::string_view bytes;
    std::uint16_t column;
  } cases[] = {
      {"abc", 3},         {"ab\t", 8},     // TAB: to the next multiple of 8
      {"abcdefgh\t", 16},                  // from a multiple of 8 to the next one
      {"\t\t", 16},       {"abc\rde", 2},  // CR: back to 0
      {"abc\nde", 5},                      // LF: no move
      {"abc\r\n", 0},
  };
  OutputStatement out = statement();
  for (const auto& c : cases) {
    out.string_item("", Separator::end_of_line);
    EXPECT_EQ(print_column(), 0);
    out.string_item(c.bytes, Separator::same_line);
    EXPECT_EQ(print_column(), c.column) << "after \"" << c.bytes << "\"";
  }
}

TEST_F(PrintItems, PrintColumnCarriesOverStatements) {
  {
    OutputStatement out = statement();
    out.integer_item(12, Separator::same_line);
  }
  EXPECT_EQ(print_column(), 4);
  {
    PicturedStatement out(channels_, kChannel, kCoordinatePictureText);
    out.pictured_item(139.7625, Separator::same_line);
  }
  EXPECT_EQ(print_column(), 17);
  OutputStatement out = statement();
  out.string_item("x", Separator::same_line);
  EXPECT_EQ(print_column(), 18);
  out.integer_item(7, Separator::end_of_line);
  EXPECT_EQ(print_column(), 0);
}

// A file channel has no line width: however long, a line is never broken, and the
// column is a 16-bit count that wraps.
TEST_F(PrintItems, LongLinesAreWrittenWhole) {
  OutputStatement out = statement();
  const std::string row(65535, 'x');
  out.string_item(row, Separator::same_line);
  EXPECT_EQ(print_column(), 65535);
  out.string_item("y", Separator::same_line);
  EXPECT_EQ(print_column(), 0);
  out.string_item(row, Separator::end_of_line);
  ASSERT_EQ(files_.writes.size(), 3u);
  EXPECT_EQ(files_.writes[0], row);
  EXPECT_EQ(files_.writes[2], row + "\r\n");
}

}  // namespace
}  // namespace zubrik::textio
