// The packed spatial index's statements: SQLite's R*Tree nodes, byte for byte, and where
// each feature and node is.
#include "gis_formats/packed_rtree.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zubrik::gis_formats {
namespace {

struct Recorded {
  std::vector<std::string> statements;
  PackedRtree index{"rtree_cell_geom",
                    [this](const std::string& statement) { statements.push_back(statement); }};
};

std::string zeros(std::size_t bytes) { return std::string(2 * bytes, '0'); }

TEST(PackedRtree, OneFeatureIsTheRootLeaf) {
  Recorded recorded;
  recorded.index.add(5, {1.0, 2.0, 3.0, 4.0});
  recorded.index.finish();
  // Depth 0, one cell: id 5, then 1.0, 2.0, 3.0, 4.0 as big-endian floats.
  const std::string root =
      "00000001"
      "0000000000000005"
      "3F800000"
      "40000000"
      "40400000"
      "40800000";
  ASSERT_EQ(recorded.statements.size(), 2u);
  EXPECT_EQ(recorded.statements[0], "UPDATE \"rtree_cell_geom_node\" SET data = x'" + root +
                                        zeros(PackedRtree::kNodeBytes - 28) + "' WHERE nodeno = 1");
  EXPECT_EQ(recorded.statements[1], "INSERT INTO \"rtree_cell_geom_rowid\" VALUES (5,1)");
}

TEST(PackedRtree, BoxesAreRoundedOutwardToFloats) {
  Recorded recorded;
  // 0.1 lies between two floats: the minimum takes the lower, the maximum the upper.
  recorded.index.add(1, {0.1, 0.1, -0.1, -0.1});
  recorded.index.finish();
  EXPECT_NE(recorded.statements[0].find("0000000000000001"
                                        "3DCCCCCC"
                                        "3DCCCCCD"
                                        "BDCCCCCD"
                                        "BDCCCCCC"),
            std::string::npos)
      << recorded.statements[0];
}

TEST(PackedRtree, FiftyTwoFeaturesMakeTwoLeavesUnderADepthOneRoot) {
  Recorded recorded;
  for (int id = 1; id <= 52; ++id) recorded.index.add(id, {double(id), double(id) + 1, 0.0, 1.0});
  recorded.index.finish();
  ASSERT_EQ(recorded.statements.size(), 4u);
  // The two leaves are nodes 2 and 3; the root (depth 1) holds them with their boxes.
  EXPECT_TRUE(
      recorded.statements[0].starts_with("UPDATE \"rtree_cell_geom_node\" SET data = x'0001"
                                         "0002"
                                         "0000000000000002"))
      << recorded.statements[0].substr(0, 120);
  EXPECT_NE(recorded.statements[0].find("0000000000000003"
                                        "42500000"
                                        "42540000"
                                        "00000000"
                                        "3F800000"),
            std::string::npos);  // node 3: feature 52 alone, x 52 to 53
  EXPECT_TRUE(
      recorded.statements[1].starts_with("INSERT INTO \"rtree_cell_geom_node\" VALUES (2,x'0000"
                                         "0033"));
  EXPECT_NE(recorded.statements[1].find("'),(3,x'0000"
                                        "0001"
                                        "0000000000000034"),
            std::string::npos);
  std::string rows;
  for (int id = 1; id <= 52; ++id) {
    rows +=
        (id > 1 ? "," : "") + std::string("(") + std::to_string(id) + (id <= 51 ? ",2)" : ",3)");
  }
  EXPECT_EQ(recorded.statements[2], "INSERT INTO \"rtree_cell_geom_rowid\" VALUES " + rows);
  EXPECT_EQ(recorded.statements[3], "INSERT INTO \"rtree_cell_geom_parent\" VALUES (2,1),(3,1)");
}

TEST(PackedRtree, EveryNodeButTheRootHasItsParentAndEveryFeatureItsLeaf) {
  struct Case {
    int features;
    std::size_t parents;  // leaves and inner nodes below the root
  };
  // 51 features fill the root leaf; 51 x 51 fill the leaves under a depth-one root; one
  // more needs a level between; 51 x 51 x 51 fill that, and one more needs another.
  for (const Case c : {Case{51, 0}, Case{52, 2}, Case{102, 2}, Case{2601, 51}, Case{2602, 52 + 2},
                       Case{132651, 2601 + 51}, Case{132652, 2602 + 52 + 2}}) {
    Recorded recorded;
    for (int id = 1; id <= c.features; ++id) recorded.index.add(id, {0, 1, 0, 1});
    recorded.index.finish();
    std::size_t parent_rows = 0, id_rows = 0;
    for (const std::string& statement : recorded.statements) {
      const auto rows =
          static_cast<std::size_t>(std::count(statement.begin(), statement.end(), '('));
      if (statement.find("_parent\"") != std::string::npos) parent_rows += rows;
      if (statement.find("_rowid\"") != std::string::npos) id_rows += rows;
    }
    EXPECT_EQ(parent_rows, c.parents) << c.features;
    EXPECT_EQ(id_rows, static_cast<std::size_t>(c.features)) << c.features;
  }
}

}  // namespace
}  // namespace zubrik::gis_formats
