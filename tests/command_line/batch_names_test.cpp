// The batch's files and outputs as the file system places them: one file named through
// two spellings, two files whose outputs share a place, and what is judged by spelling
// where the file system has nothing to say.
#include "command_line/batch_names.h"

#include "command_line/dataset_outputs.h"

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/text_command_line.h"

namespace zubrik::command_line {
namespace {

// A file system described by the names that reach its files and folders: each spelling
// listed with the number of what it reaches (symbolic links followed); a name not listed
// does not exist.
struct Described {
  std::map<std::string, std::uint64_t> files;
  std::map<std::string, std::uint64_t> folders;  // by folder part; "" the working folder
};

class DescribedCommandLine final : public testing::TextCommandLine {
 public:
  explicit DescribedCommandLine(const Described& names) : names_(names) {}
  host::NameKind name_kind(std::string_view) override { return host::NameKind::absent; }
  std::optional<host::FileIdentity> identity(std::string_view name,
                                             host::LinkFollowing links) override {
    EXPECT_EQ(links, host::LinkFollowing::followed) << name;
    const auto found = names_.files.find(std::string(name));
    if (found == names_.files.end()) return std::nullopt;
    return host::FileIdentity{1, found->second};
  }
  std::optional<host::FileIdentity> identity_of_created(host::FileHandle) override {
    return std::nullopt;
  }
  std::optional<host::FolderPlace> place(std::string_view name) override {
    const std::size_t separator = name.find_last_of('/');
    const std::size_t entry = separator == std::string_view::npos ? 0 : separator + 1;
    const std::string folder(name.substr(0, separator == std::string_view::npos ? 0 : separator));
    const auto found = names_.folders.find(folder);
    if (found == names_.folders.end()) return std::nullopt;
    return host::FolderPlace{{1, found->second}, std::string(name.substr(entry))};
  }
  std::string temporary_name(std::string_view, host::TemporaryNameForm) override { return {}; }
  host::HostResult<bool> remove_regular_file(std::string_view) override { return {true}; }
  host::HostResult<bool> rename_over(std::string_view, std::string_view) override { return {true}; }
  host::HostResult<bool> rename_to_free_name(std::string_view, std::string_view) override {
    return {true};
  }

 private:
  const Described& names_;
};

struct NamesCase {
  std::string what;
  std::vector<std::string> files;
  Described names;
  std::string refusal;  // "" when the batch may go ahead
};
void PrintTo(const NamesCase& param, std::ostream* out) { *out << param.what; }

class BatchNames : public ::testing::TestWithParam<NamesCase> {};

TEST_P(BatchNames, AreJudgedAsTheFileSystemPlacesThem) {
  const NamesCase& names = GetParam();
  DescribedCommandLine command_line(names.names);
  EXPECT_EQ(batch_names_refusal(names.files, command_line).value_or(""), names.refusal);
}

const Described kWorkingFolder{{}, {{"", 1}}};

INSTANTIATE_TEST_SUITE_P(
    Cases, BatchNames,
    ::testing::Values(
        NamesCase{"OneFileThroughItsFullName",
                  {"x.txt", "/w/x.txt"},
                  {{{"x.txt", 7}, {"/w/x.txt", 7}}, {{"", 1}, {"/w", 1}}},
                  "the file '/w/x.txt' is named twice"},
        NamesCase{"OneFileThroughALinkToItsFolder",
                  {"ref/x.txt", "link/x.txt"},
                  {{{"ref/x.txt", 7}, {"link/x.txt", 7}}, {{"ref", 2}, {"link", 2}}},
                  "the file 'link/x.txt' is named twice"},
        NamesCase{"TheParentOfALinkedFolderIsAnotherFolder",
                  {"x.txt", "link/../x.txt"},
                  {{{"x.txt", 7}, {"link/../x.txt", 8}}, {{"", 1}, {"link/..", 2}}},
                  ""},
        NamesCase{"MissingFilesBySpelling",
                  {"a.txt", "b/../a.txt"},
                  {},
                  "the file 'b/../a.txt' is named twice"},
        NamesCase{"AMissingFileTwice", {"a.txt", "a.txt"}, {}, "the file 'a.txt' is named twice"},
        NamesCase{"TheCellLayerIsTheOthersAreaLayer",
                  {"a.txt", "a_2.txt"},
                  kWorkingFolder,
                  "the files 'a.txt' and 'a_2.txt' would both write 'a_2.mif'"},
        NamesCase{"TheSameFolderSpeltTwoWays",
                  {"a.txt", "./a_2.txt"},
                  {{}, {{"", 1}, {".", 1}}},
                  "the files 'a.txt' and './a_2.txt' would both write 'a_2.mif'"},
        NamesCase{"TheSameFolderThroughALink",
                  {"data/a_2.txt", "link/a.txt"},
                  {{}, {{"data", 3}, {"link", 3}}},
                  "the files 'data/a_2.txt' and 'link/a.txt' would both write 'data/a_2.mif'"},
        NamesCase{"InAnotherFolder", {"a.txt", "sub/a_2.txt"}, {{}, {{"", 1}, {"sub", 2}}}, ""},
        NamesCase{"AMissingFolderBySpelling",
                  {"gone/a.txt", "gone/./a_2.txt"},
                  {},
                  "the files 'gone/a.txt' and 'gone/./a_2.txt' would both write 'gone/a_2.mif'"},
        NamesCase{"OtherNames", {"a.txt", "b.txt", "a_3.txt"}, kWorkingFolder, ""}),
    [](const auto& info) { return info.param.what; });

// Under --format the names are the driver's datasets': one GeoPackage per file holds
// both layers, so "a.txt" and "a_2.txt" write a.gpkg and a_2.gpkg; a driver of one
// layer a dataset writes FILE_2.EXT as the MIF's cell layer is named.
struct DatasetNamesCase {
  std::string what;
  std::vector<std::string> files;
  gis_formats::DriverFacts driver;
  std::string refusal;  // "" when the batch may go ahead
};
void PrintTo(const DatasetNamesCase& param, std::ostream* out) { *out << param.what; }

class BatchDatasetNames : public ::testing::TestWithParam<DatasetNamesCase> {};

TEST_P(BatchDatasetNames, AreTheNamesTheDriverWrites) {
  const DatasetNamesCase& names = GetParam();
  DescribedCommandLine command_line(kWorkingFolder);
  const auto outputs_of = [&](std::string_view base) { return dataset_names(base, names.driver); };
  EXPECT_EQ(batch_names_refusal(names.files, command_line, outputs_of).value_or(""), names.refusal);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BatchDatasetNames,
    ::testing::Values(
        DatasetNamesCase{"OneDatasetOfBothLayers", {"a.txt", "a_2.txt"}, {"gpkg", true}, ""},
        DatasetNamesCase{"OneDatasetALayer",
                         {"a.txt", "a_2.txt"},
                         {"shp", false},
                         "the files 'a.txt' and 'a_2.txt' would both write 'a_2.shp'"},
        DatasetNamesCase{"TheCellLayerOfEach", {"a.txt", "a_3.txt"}, {"fgb", false}, ""},
        DatasetNamesCase{"AFileTwiceStill",
                         {"a.txt", "./a.txt"},
                         {"gpkg", true},
                         "the file './a.txt' is named twice"}),
    [](const auto& info) { return info.param.what; });

}  // namespace
}  // namespace zubrik::command_line
