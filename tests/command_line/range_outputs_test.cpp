#include "command_line/range_outputs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/memory_files.h"

namespace zubrik::command_line {
namespace {

using testing::MemoryFiles;

// A range's run that writes more than its place holds (records rewritten after they were
// sized) puts nothing beyond it, where the next range writes: mapped or at offsets, in one
// request or in parts, its header passed over first.
TEST(RangeOutputs, PutNothingBeyondTheirPlaceAndCountWhatTheRunWrote) {
  struct Case {
    const char* name;
    bool mapping;
    std::vector<std::string> writes;  // the run's requests, its 4-byte header first
  };
  const std::vector<Case> cases = {
      {"MappedInOneRequest", true, {"HEAD0123456789ABCDEF"}},
      {"AtOffsetsInOneRequest", false, {"HEAD0123456789ABCDEF"}},
      {"MappedAcrossTheEndInParts", true, {"HEAD012345", "6789AB", "CDEF"}},
      {"AtOffsetsAcrossTheEndInParts", false, {"HEAD012345", "6789AB", "CDEF"}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    MemoryFiles files;
    files.mapping = test.mapping;
    const host::FileHandle file = files.create_new("out.mif").value;
    ASSERT_TRUE(files.write(file, "HEAD" + std::string(30, '.')).ok);
    // This range's place is bytes 4 to 15; the next range's begins at 16.
    RangePlace place{file, 4, 4, 16, 16};
    std::array<RangePlace, kOutputCount> places{place, place, place, place};
    {
      RangeOutputs outputs(files, {"out.mif"}, places, 8);
      const host::FileHandle run_file = outputs.create_new("out.mif").value;
      for (const std::string& bytes : test.writes) ASSERT_TRUE(outputs.write(run_file, bytes).ok);
      EXPECT_EQ(outputs.written(0), 16u);
      outputs.close(run_file);
    }
    EXPECT_EQ(files.stored["out.mif"], "HEAD0123456789AB" + std::string(18, '.'));
    files.close(file);
  }
}

}  // namespace
}  // namespace zubrik::command_line
