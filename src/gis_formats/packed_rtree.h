// A GeoPackage layer's spatial index (an SQLite R*Tree, "rtree_LAYER_geom") filled in one
// pass as the features are written, instead of one R*Tree insertion per feature: the
// insertions cost far more than writing the features (5 of 7 seconds for a first-level
// mesh's half million cells), where packing the boxes into nodes in the order written
// costs next to nothing. The conversion writes its features in mesh order, row by row,
// so consecutive features are neighbours and the packed nodes are compact.
//
// The nodes are written in SQLite's R*Tree format: a node of 1228 bytes (4 + 51 cells of
// 24), its first two bytes the tree's depth in the root (node 1), the next two its cell
// count; a cell is a 64-bit id (the feature's, or a child node's number) and the box as
// four 32-bit floats (min x, max x, min y, max y), big-endian, each rounded outward as
// SQLite rounds them. Leaves are nodes 2, 3, ... in order, the levels above them
// numbered after them; the %_rowid and %_parent tables say where each feature and node is.
// SQLite's own rtreecheck() holds a written index for sound (the end-to-end tests).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zubrik::gis_formats {

struct Box {
  double min_x, max_x, min_y, max_y;
};

class PackedRtree {
 public:
  static constexpr int kCellsPerNode = 51;
  static constexpr std::size_t kNodeBytes = 4 + 24 * kCellsPerNode;

  // `table`: the R*Tree's name ("rtree_cell_geom"); `execute` runs one SQL statement.
  PackedRtree(std::string table, std::function<void(const std::string&)> execute);

  // The next feature, in the order of their ids.
  void add(std::int64_t id, const Box& box);

  // Writes what is left and the levels above the leaves, the root as node 1.
  void finish();

 private:
  struct Cell {
    std::int64_t id;
    std::array<float, 4> box;  // min x, max x, min y, max y, rounded outward
  };
  using Node = std::vector<Cell>;

  void flush_leaf(std::int64_t number);
  std::string node_blob(const Node& node, int depth) const;
  void write_node(std::int64_t number, const Node& node, int depth);
  static Cell enclosing(std::int64_t number, const Node& node);
  void execute_pending();

  std::string table_;
  std::function<void(const std::string&)> execute_;
  Node leaf_;                 // the leaf being filled
  std::vector<Cell> leaves_;  // every leaf written: its number and its box
  std::int64_t next_leaf_ = 2;
  std::string node_rows_, id_rows_;  // VALUES lists waiting for their statements
  int pending_nodes_ = 0;
};

}  // namespace zubrik::gis_formats
