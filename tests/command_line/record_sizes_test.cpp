// What a record adds to each output, as the sizing pass finds it, held against what the
// conversion run writes for it: records of every shape (short ones, cells beyond the
// record's end, area values of every width and sign, other bytes in the fields), for item
// counts from -3 to 191, with join keys and without; and the records it gives no sizes, at which the run fails. Then
// the corner box: every corner a mesh code gives lies in it, and every coordinate of a
// record there takes the picture's 13 bytes.
#include "command_line/record_sizes.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "command_line/given_answers.h"
#include "conversion/conversion_run.h"
#include "conversion/mesh_geometry.h"
#include "core/run_position.h"
#include "program/run_driver.h"
#include "support/memory_files.h"
#include "support/mesh_code_parts.h"
#include "textio/channel_table.h"
#include "textio/number_text.h"

namespace zubrik::command_line {
namespace {

using testing::MemoryFiles;

const std::array<std::string, kOutputCount> kOutputs{"m.mif", "m.mid", "m_2.mif", "m_2.mid"};

// A run's ending, noted.
class Ending final : public program::RunEnding {
 public:
  void run_error(const core::RunError& error) override { failed = error.number; }
  void break_taken() override { failed = -1; }
  std::optional<int> failed;
};

struct Converted {
  std::array<std::string, kOutputCount> outputs;  // without their end-of-file bytes
  std::optional<int> failed;                      // the error, when the run failed
};

// The conversion run itself on a header line and `records`, `items` items each.
Converted convert(std::int16_t items, const std::vector<std::string>& records,
                  conversion::JoinKeys keys = conversion::JoinKeys::none) {
  MemoryFiles files;
  std::string input = "header line\r\n";
  for (const std::string& record : records) input += record + "\r\n";
  files.stored["m.txt"] = input;
  const std::atomic<bool> stop{false};
  GivenAnswers answers("m", items, stop);
  textio::ChannelTable channels(files, textio::OutputBuffering::buffered);
  core::RunPosition position;
  conversion::RunContext context{answers, channels, position};
  context.keys = keys;
  Ending ending;
  program::drive_conversion(context, ending);
  Converted converted;
  converted.failed = ending.failed;
  for (std::size_t i = 0; i < kOutputCount; ++i) {
    std::string bytes = files.stored.contains(kOutputs[i]) ? files.stored.at(kOutputs[i]) : "";
    if (!bytes.empty()) bytes.pop_back();
    converted.outputs[i] = bytes;
  }
  return converted;
}

// What the run writes for `record` beyond its headers.
OutputBytes written_for(std::int16_t items, const std::string& record,
                        conversion::JoinKeys keys = conversion::JoinKeys::none) {
  const Converted headers = convert(items, {}, keys);
  const Converted with_record = convert(items, {record}, keys);
  EXPECT_FALSE(headers.failed);
  EXPECT_FALSE(with_record.failed) << "the run failed at the record";
  OutputBytes bytes{};
  for (std::size_t i = 0; i < kOutputCount; ++i) {
    bytes[i] = with_record.outputs[i].size() - headers.outputs[i].size();
  }
  return bytes;
}

// A record of `items` area fields given as they stand, the cell codes `cells`.
std::string record(const std::string& mesh_code, const std::vector<std::string>& fields,
                   const std::string& cells) {
  std::string text = "M   3" + mesh_code + "13101";
  for (const std::string& field : fields) text += field;
  return text + "  99999" + cells;
}

std::string field(const std::string& value) {
  return std::string(7 - std::min<std::size_t>(7, value.size()), ' ') + value;
}

// 100 cell codes: a mix of land (written) and sea ("F", not written).
std::string cells(std::size_t sea_every = 3) {
  std::string codes;
  for (std::size_t i = 0; i < 100; ++i) codes += i % sea_every == 0 ? 'F' : "15679ABEG"[i % 9];
  return codes;
}

struct Shape {
  std::string what;
  std::int16_t items;
  std::string record;
};
void PrintTo(const Shape& shape, std::ostream* out) { *out << shape.what; }

std::vector<std::string> fields_of_every_width(int count) {
  const std::vector<std::string> values{"0",     "7",      "42",      "-5",   "999",
                                        "-1234", "123456", "1234567", "-99999"};
  std::vector<std::string> fields;
  for (int i = 0; i < count; ++i) fields.push_back(field(values[static_cast<std::size_t>(i) % values.size()]));
  return fields;
}

const std::vector<Shape> kShapes{
    {"FifteenItems", 15, record("53394516", fields_of_every_width(15), cells())},
    {"SixteenItems", 16, record("53394516", fields_of_every_width(16), cells(4))},
    {"OneItem", 1, record("53394516", {field("12")}, cells())},
    {"NoItems", 0, record("53394516", {}, cells())},
    {"MinusOneItem", -1, record("53394516", {}, cells())},
    {"MinusThreeItems", -3, record("53394516", {}, cells())},
    {"MostItems", 191, record("53394516", fields_of_every_width(191), cells())},
    {"AllSea", 15, record("53394516", fields_of_every_width(15), std::string(100, 'F'))},
    {"NoSea", 15, record("53394516", fields_of_every_width(15), std::string(100, '7'))},
    // Cells beyond the record's end are written, with an empty code.
    {"ShortRecordHalfItsCells", 15,
     record("53394516", fields_of_every_width(15), cells().substr(0, 50))},
    {"ShortRecordNoCells", 15, record("53394516", fields_of_every_width(15), "")},
    {"EndsInTheAreaFields", 15, record("53394516", fields_of_every_width(6), "")},
    {"OnlyTheMeshCode", 15, "M   353394516"},
    {"EmptyRecord", 15, ""},
    {"OtherBytesInTheFields", 4,
     record("53394516", {"  1.5E2", "   &H1F", "  -0.49", "  2.5  "}, cells())},
    {"LeadingSignsAndPoints", 3, record("53394516", {"     +7", "    -.5", "   .501"}, cells())},
    {"MeshCodeOfOtherBytes", 15, record("-9.9E1-.", fields_of_every_width(15), cells())},
    {"ShortMeshCode", 15, "M   3533"},
    {"LargestValues", 2, record("53394516", {"2147483", "-214748"}, cells())},
};

class RecordSizes : public ::testing::TestWithParam<Shape> {};

TEST_P(RecordSizes, AreWhatTheRunWritesForTheRecord) {
  const Shape& shape = GetParam();
  for (const conversion::JoinKeys keys :
       {conversion::JoinKeys::none, conversion::JoinKeys::written}) {
    SCOPED_TRACE(keys == conversion::JoinKeys::written ? "keyed" : "without keys");
    const RecordSizer sizer(shape.items, keys);
    const std::optional<OutputBytes> sizes = sizer.sizes(shape.record);
    ASSERT_TRUE(sizes) << "no sizes for a record the run converts";
    EXPECT_EQ(*sizes, written_for(shape.items, shape.record, keys));
    for (std::size_t i = 0; i < kOutputCount; ++i) EXPECT_LE((*sizes)[i], sizer.most()[i]);
  }
}

// The most a keyed record adds: the longest keys, every cell written.
TEST(RecordSizes, TheMostAKeyedRecordAddsHoldsTheLongestKeys) {
  const RecordSizer keyed(1, conversion::JoinKeys::written);
  const std::string longest = record("53394516", {"-214748"}, std::string(100, '7'));
  const std::optional<OutputBytes> sizes = keyed.sizes(longest);
  ASSERT_TRUE(sizes);
  EXPECT_EQ(*sizes, written_for(1, longest, conversion::JoinKeys::written));
  EXPECT_EQ((*sizes)[3], keyed.most()[3]);  // every cell row with its 10-byte key
  EXPECT_LE((*sizes)[1], keyed.most()[1]);
}

INSTANTIATE_TEST_SUITE_P(Shapes, RecordSizes, ::testing::ValuesIn(kShapes),
                         [](const auto& info) { return info.param.what; });

// Every width of an area value, one value a record: the integer text's bytes.
TEST(RecordSizes, EveryWidthOfAnAreaValue) {
  const RecordSizer sizer(1);
  for (const std::string value :
       {"0",      "-1",     "9",       "10",      "-10",   "99",    "100",
        "-999",   "1000",   "9999",    "-9999",   "10000", "99999", "-99999",
        "100000", "999999", "1000000", "9999999", "1E9",   "2.1E9", "-2.1E9"}) {
    SCOPED_TRACE(value);
    const std::string text = record("53394516", {field(value)}, cells());
    const std::optional<OutputBytes> sizes = sizer.sizes(text);
    ASSERT_TRUE(sizes);
    EXPECT_EQ(*sizes, written_for(1, text));
  }
}

// Where the run fails at a record, the sizing pass gives it no sizes.
TEST(RecordSizes, NoneForARecordTheRunFailsAt) {
  for (const auto& [items, text] : std::vector<std::pair<std::int16_t, std::string>>{
           {2, record("53394516", {field("5"), "3E9    "}, cells())},      // beyond 32 bits
           {2, record("53394516", {field("5"), "-3E9   "}, cells())},
           {2, record("53394516", {"1D999  ", field("1")}, cells())},     // exponent out of range
           {-4, record("53394516", {}, cells())},                         // a cell before byte 1
       }) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(RecordSizer(items).sizes(text));
    EXPECT_TRUE(convert(items, {text}).failed) << "the run converted it";
  }
}

// Steps 55 to 63 with the extreme values of every part of a mesh code.
TEST(CornerBox, HoldsEveryCornerAMeshCodeGives) {
  const std::vector<double> two = testing::part_values(2);
  const std::vector<double> one = testing::part_values(1);
  conversion::StepConstants steps;
  steps.second_level_latitude = conversion::one_twelfth();
  steps.second_level_longitude = conversion::one_eighth();
  steps.third_level_latitude = conversion::tenth_of(steps.second_level_latitude);
  steps.third_level_longitude = conversion::tenth_of(steps.second_level_longitude);
  const auto number = [](double value) { return textio::Number{value, textio::Precision::single}; };
  double lowest = 1e300;
  double highest = -1e300;
  for (const double code : {two.front(), two.back()}) {
    for (const double second : {one.front(), one.back()}) {
      for (const double third : {one.front(), one.back()}) {
        for (const bool latitude : {true, false}) {
          const double corner = conversion::corner_coordinate(
              latitude ? conversion::first_level_latitude(number(code))
                       : conversion::first_level_longitude(number(code)),
              conversion::level_offset(number(second), latitude ? steps.second_level_latitude
                                                                : steps.second_level_longitude),
              conversion::level_offset(number(third), latitude ? steps.third_level_latitude
                                                               : steps.third_level_longitude));
          lowest = std::min(lowest, corner);
          highest = std::max(highest, corner);
        }
      }
    }
  }
  EXPECT_GE(lowest, kCornerBox.lowest);
  EXPECT_LE(highest, kCornerBox.highest);
}

// A record's vertices lie within a third-level mesh of its corner: at the box's ends the
// coordinate picture still takes 13 bytes.
TEST(CornerBox, EveryVertexOfARecordThereTakesThirteenBytes) {
  constexpr double kMeshSide = 1.0 / 80 + 1e-9;  // the longer side of a third-level mesh
  for (const double value : {kCornerBox.lowest, kCornerBox.lowest + kMeshSide,
                             kCornerBox.highest, kCornerBox.highest + kMeshSide, 0.0, -0.0}) {
    char text[textio::kNumberTextCapacity];
    EXPECT_EQ(textio::picture_field(value, textio::kCoordinatePicture, text), 13u) << value;
  }
}

}  // namespace
}  // namespace zubrik::command_line
