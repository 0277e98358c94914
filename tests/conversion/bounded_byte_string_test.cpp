// The run record's mesh code and cell code hold copies of their bytes: reading the next
// line over the buffer they were cut from leaves them as they were.
#include "conversion/bounded_byte_string.h"

#include <string>

#include <gtest/gtest.h>

#include "conversion/mesh_record.h"

namespace zubrik::conversion {
namespace {

TEST(BoundedByteString, KeepsItsBytesWhenTheLineItWasCutFromChanges) {
  std::string record = "     53394611     ";
  BoundedByteString<kMeshCodeLength> mesh_code;
  mesh_code = substring(record, kMeshCodePosition, kMeshCodeLength);
  BoundedByteString<1> cell_code;
  cell_code = substring(record, 6, 1);

  record.assign(40000, 'x');  // the next line, longer: the buffer moves as well as changes
  EXPECT_EQ(mesh_code.view(), "53394611");
  EXPECT_EQ(cell_code.view(), "5");
}

TEST(BoundedByteString, TakesShorterAndEmptyCuts) {
  const std::string record = "  F";
  BoundedByteString<kMeshCodeLength> mesh_code;
  mesh_code = substring(record, kMeshCodePosition, kMeshCodeLength);  // beyond the end
  EXPECT_EQ(mesh_code.view(), "");
  BoundedByteString<1> cell_code;
  cell_code = substring(record, 3, 1);
  EXPECT_EQ(cell_code.view(), "F");
  cell_code = substring(record, 4, 1);  // a cell beyond the record's end: empty again
  EXPECT_TRUE(cell_code.view().empty());
  mesh_code = std::string_view("1234");
  EXPECT_EQ(mesh_code.view(), "1234");
}

}  // namespace
}  // namespace zubrik::conversion
