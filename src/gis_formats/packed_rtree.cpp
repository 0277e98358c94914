/*
 * Builds the node, rowid and parent tables of an SQLite R*Tree directly, from the leaves up,
 * instead of inserting boxes one at a time. add() collects features in arrival order into leaves,
 * and each full leaf becomes rows that are sent in batches. finish() then stacks levels over the
 * leaves until one node, the root with number 1, holds the rest. It must be called once, after the
 * last add(), as the rows still waiting are sent only there.
 */
#include "gis_formats/packed_rtree.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace zubrik::gis_formats {
namespace {

// Groups node rows into one INSERT, which bounds the text held in memory and spares a statement
// per node.
constexpr int kNodesPerStatement = 64;
constexpr char kHexDigits[] = "0123456789ABCDEF";

// The float nearest below (above) the double, where the nearest lies above (below) it:
// the box of floats holds the box of doubles.
float rounded_down(double value) {
  float f = static_cast<float>(value);
  if (static_cast<double>(f) > value)
    f = std::nextafter(f, -std::numeric_limits<float>::infinity());
  return f;
}
float rounded_up(double value) {
  float f = static_cast<float>(value);
  if (static_cast<double>(f) < value) f = std::nextafter(f, std::numeric_limits<float>::infinity());
  return f;
}

// The highest byte goes first: 51 in two bytes becomes 00 33 in hexadecimal.
void append_big_endian(std::string& bytes, std::uint64_t value, int size) {
  for (int shift = 8 * (size - 1); shift >= 0; shift -= 8) {
    bytes += static_cast<char>((value >> shift) & 0xFF);
  }
}

void append_hex(std::string& text, const std::string& bytes) {
  for (const char byte : bytes) {
    // A plain char may be negative, which would make the shifted value a wrong index into the
    // digits.
    const auto code = static_cast<unsigned char>(byte);
    text += kHexDigits[code >> 4];
    text += kHexDigits[code & 0x0F];
  }
}

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

}  // namespace

PackedRtree::PackedRtree(std::string table, std::function<void(const std::string&)> execute)
    : table_(std::move(table)), execute_(std::move(execute)) {
  leaf_.reserve(kCellsPerNode);
}

void PackedRtree::add(std::int64_t id, const Box& box) {
  // A full leaf is flushed only when another feature arrives, so finish() can still make it the
  // root if none does.
  if (leaf_.size() == kCellsPerNode) flush_leaf(next_leaf_++);
  leaf_.push_back({id,
                   {rounded_down(box.min_x), rounded_up(box.max_x), rounded_down(box.min_y),
                    rounded_up(box.max_y)}});
}

// The box runs min x, max x, min y, max y. The node must not be empty, since its first cell gives
// the starting box.
PackedRtree::Cell PackedRtree::enclosing(std::int64_t number, const Node& node) {
  Cell cell{number, node.front().box};
  for (const Cell& each : node) {
    cell.box[0] = std::min(cell.box[0], each.box[0]);
    cell.box[1] = std::max(cell.box[1], each.box[1]);
    cell.box[2] = std::min(cell.box[2], each.box[2]);
    cell.box[3] = std::max(cell.box[3], each.box[3]);
  }
  return cell;
}

// A full leaf, or the last: its node row and its features' rows.
void PackedRtree::flush_leaf(std::int64_t number) {
  write_node(number, leaf_, 0);
  for (const Cell& cell : leaf_) {
    if (!id_rows_.empty()) id_rows_ += ',';
    id_rows_ += '(' + std::to_string(cell.id) + ',' + std::to_string(number) + ')';
  }
  // The root has no parent, so leaf 1 is not passed on to a level above.
  if (number != 1) leaves_.push_back(enclosing(number, leaf_));
  leaf_.clear();
}

// A 4-byte header holds the depth and the cell count; each cell then takes 24 bytes, 8 for its
// number and 4 for each bound. Zeros fill the rest up to the fixed node size.
std::string PackedRtree::node_blob(const Node& node, int depth) const {
  std::string bytes;
  bytes.reserve(kNodeBytes);
  append_big_endian(bytes, static_cast<std::uint64_t>(depth), 2);
  append_big_endian(bytes, node.size(), 2);
  for (const Cell& cell : node) {
    append_big_endian(bytes, static_cast<std::uint64_t>(cell.id), 8);
    for (const float value : cell.box)
      append_big_endian(bytes, std::bit_cast<std::uint32_t>(value), 4);
  }
  bytes.resize(kNodeBytes, '\0');
  return bytes;
}

void PackedRtree::write_node(std::int64_t number, const Node& node, int depth) {
  if (number == 1) {  // the root, which the R*Tree's creation made
    std::string statement = "UPDATE " + quoted(table_ + "_node") + " SET data = x'";
    append_hex(statement, node_blob(node, depth));
    execute_(statement + "' WHERE nodeno = 1");
    return;
  }
  if (!node_rows_.empty()) node_rows_ += ',';
  node_rows_ += '(' + std::to_string(number) + ",x'";
  // Only the root's header carries the tree's depth, so other nodes get 0.
  append_hex(node_rows_, node_blob(node, 0));
  node_rows_ += "')";
  // When this sends a batch, flush_leaf() has not yet added the current leaf's rowid rows; they
  // wait for the next one.
  if (++pending_nodes_ == kNodesPerStatement) execute_pending();
}

void PackedRtree::execute_pending() {
  if (!node_rows_.empty()) {
    execute_("INSERT INTO " + quoted(table_ + "_node") + " VALUES " + node_rows_);
    node_rows_.clear();
  }
  if (!id_rows_.empty()) {
    execute_("INSERT INTO " + quoted(table_ + "_rowid") + " VALUES " + id_rows_);
    id_rows_.clear();
  }
  pending_nodes_ = 0;
}

void PackedRtree::finish() {
  // With no features at all this writes an empty root.
  if (leaves_.empty() && next_leaf_ == 2) {  // one leaf at most: it is the root
    flush_leaf(1);
    execute_pending();
    return;
  }
  if (!leaf_.empty()) flush_leaf(next_leaf_++);
  // The levels above: each node the next 51 of the level below, until one holds them all.
  std::vector<Cell> level = leaves_;
  // Inner nodes are numbered on from the last leaf. With 51 cells a node, 2602 features fill
  // leaves 2 to 53; these need inner nodes 54 and 55, and the root above them has depth 2.
  std::int64_t next_number = next_leaf_;
  std::string parent_rows;
  for (int depth = 1;; ++depth) {
    const bool root = level.size() <= kCellsPerNode;
    std::vector<Cell> above;
    for (std::size_t first = 0; first < level.size(); first += kCellsPerNode) {
      const Node node(level.begin() + static_cast<std::ptrdiff_t>(first),
                      level.begin() + static_cast<std::ptrdiff_t>(
                                          std::min(level.size(), first + kCellsPerNode)));
      // The level that fits in one node becomes the root and takes number 1, leaving next_number
      // untouched.
      const std::int64_t number = root ? 1 : next_number++;
      for (const Cell& child : node) {
        if (!parent_rows.empty()) parent_rows += ',';
        parent_rows += '(' + std::to_string(child.id) + ',' + std::to_string(number) + ')';
      }
      if (root) {
        write_node(1, node, depth);
      } else {
        write_node(number, node, 0);
        above.push_back(enclosing(number, node));
      }
    }
    if (root) break;
    level = std::move(above);
  }
  execute_pending();
  execute_("INSERT INTO " + quoted(table_ + "_parent") + " VALUES " + parent_rows);
}

}  // namespace zubrik::gis_formats
