// Outputs held until complete (--into): written under temporary names, and at the end
// either all four in place or none of them.
#include "command_line/output_files.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/memory_command_line.h"
#include "support/memory_files.h"

namespace zubrik::command_line {
namespace {

using testing::MemoryCommandLine;
using testing::MemoryFiles;

const std::vector<std::string> kNames{"all.mif", "all.mid", "all_2.mif", "all_2.mid"};

// Every output created through `outputs` and written with its own name, then closed.
void write_every_output(OutputFiles& outputs) {
  for (const std::string& name : kNames) {
    const host::HostResult<host::FileHandle> created = outputs.create_new(name);
    ASSERT_TRUE(created.ok) << name;
    ASSERT_TRUE(outputs.write(created.value, "new " + name).ok);
    outputs.close(created.value);
  }
}

std::vector<std::string> stored_names(const MemoryFiles& files) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : files.stored) names.push_back(name);
  return names;
}

TEST(HeldOutputs, NothingAtTheNamesUntilAllArePutInPlace) {
  MemoryFiles files;
  MemoryCommandLine command_line(files);
  OutputFiles outputs(files, command_line, kNames, false, true);
  write_every_output(outputs);
  for (const std::string& name : kNames) EXPECT_FALSE(files.stored.contains(name)) << name;
  EXPECT_EQ(outputs.settle(), std::nullopt);
  EXPECT_EQ(stored_names(files),
            (std::vector<std::string>{"all.mid", "all.mif", "all_2.mid", "all_2.mif"}));
  for (const std::string& name : kNames) EXPECT_EQ(files.stored[name], "new " + name);
}

TEST(HeldOutputs, ARunThatFailedLeavesNothing) {
  MemoryFiles files;
  MemoryCommandLine command_line(files);
  OutputFiles outputs(files, command_line, kNames, false, true);
  write_every_output(outputs);
  EXPECT_EQ(outputs.discard(), "no output was written");
  EXPECT_TRUE(files.stored.empty());
}

// A name taken while the run wrote (without --replace), or a rename refused: the outputs
// already put in place are taken back, every temporary file removed, and what another
// put at a name stays.
struct SettlementCase {
  std::string name;
  bool replacing = false;
  std::string taken;           // a name another takes while the run writes
  std::string refused_rename;  // a name the rename to is refused
  std::string reason;
  std::vector<std::string> left;
};

class HeldOutputsSettled : public ::testing::TestWithParam<SettlementCase> {};

TEST_P(HeldOutputsSettled, AllOrNothing) {
  const SettlementCase& c = GetParam();
  MemoryFiles files;
  MemoryCommandLine command_line(files);
  command_line.refused_rename = c.refused_rename;
  OutputFiles outputs(files, command_line, kNames, c.replacing, true);
  write_every_output(outputs);
  if (!c.taken.empty()) command_line.put_another(c.taken, "another's");
  EXPECT_EQ(outputs.settle(), std::optional<std::string>(c.reason));
  EXPECT_EQ(stored_names(files), c.left);
  if (!c.taken.empty()) {
    EXPECT_EQ(files.stored[c.taken], "another's");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Settlements, HeldOutputsSettled,
    ::testing::Values(
        SettlementCase{"ANameTakenMeanwhile", false, "all_2.mif", "",
                       "all_2.mif appeared while it ran; no output was left", {"all_2.mif"}},
        SettlementCase{"ARenameRefused", false, "", "all.mid",
                       "could not put all.mid in place (error 13); no output was left", {}},
        SettlementCase{"ARenameRefusedReplacing", true, "", "all_2.mid",
                       "could not put all_2.mid in place (error 13); the new outputs put in "
                       "place before it were removed, and the earlier ones they replaced are gone",
                       {}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace zubrik::command_line
