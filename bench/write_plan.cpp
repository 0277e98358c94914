#include "write_plan.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string_view>

namespace zubrik::bench {
namespace {

namespace fs = std::filesystem;

enum OutputFile { kAreaMif = 0, kAreaMid = 1, kCellMif = 2, kCellMid = 3 };

constexpr char kEndOfFileByte = 0x1A;
constexpr std::size_t kLineEnd = 2;           // CR LF
constexpr std::size_t kCoordinateField = 13;  // "####.########"
constexpr std::size_t kCoordinateLine = 2 * kCoordinateField + kLineEnd;
constexpr int kVerticesPerRing = 5;

[[noreturn]] void misshapen(const fs::path& file, const std::string& what) {
  throw std::runtime_error(file.filename().string() + ": " + what);
}

// The lines of a file with their CR LF, and the final end-of-file byte after them.
class LineReader {
 public:
  explicit LineReader(fs::path path) : path_(std::move(path)), buffer_(new char[1 << 20]) {
    in_.rdbuf()->pubsetbuf(buffer_.get(), 1 << 20);
    in_.open(path_, std::ios::binary);
    if (!in_) misshapen(path_, "cannot be read");
  }

  // The next line, CR LF included; fails the plan when the file ends first.
  const std::string& line() {
    if (!std::getline(in_, line_) || line_.empty() || line_.back() != '\r') {
      misshapen(path_, "ends before a complete line");
    }
    line_.push_back('\n');
    return line_;
  }

  // The end-of-file byte, and nothing after it.
  void end_of_file() {
    if (in_.get() != kEndOfFileByte || in_.peek() != std::char_traits<char>::eof()) {
      misshapen(path_, "does not end with its one end-of-file byte");
    }
  }

  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
  std::unique_ptr<char[]> buffer_;
  std::ifstream in_;
  std::string line_;
};

class PlanBuilder {
 public:
  explicit PlanBuilder(WritePlan& plan) : plan_(plan) {}

  void item(int file, std::size_t size) {
    if (size == 0 || size > kSizeMask) throw std::runtime_error("a write size out of range");
    plan_.entries.push_back(plan_entry(file, size));
    plan_.bytes[file] += size;
  }

 private:
  WritePlan& plan_;
};

bool starts_with(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

// Header lines up to and including the empty line. Every line is one string item but
// the area header's "Columns" line (the keyword, then the count as an integer item) and
// its column lines ("  ", the name byte, " Integer").
void header(LineReader& file, int index, bool area_layer, PlanBuilder& plan) {
  for (;;) {
    const std::string_view line = file.line();
    if (area_layer && starts_with(line, "Columns")) {
      plan.item(index, 7);
      plan.item(index, line.size() - 7);
    } else if (area_layer && line.size() == 13 && starts_with(line, "  ") &&
               line.substr(3) == " Integer\r\n") {
      plan.item(index, 2);
      plan.item(index, 1);
      plan.item(index, line.size() - 3);
    } else {
      plan.item(index, line.size());
    }
    if (line.size() == kLineEnd) return;
  }
}

// "Region  1", "  5", then five coordinate lines of two pictured items each.
void region_block(LineReader& file, int index, PlanBuilder& plan) {
  const std::string_view region = file.line();
  if (region != "Region  1\r\n") misshapen(file.path(), "a region block without its region line");
  plan.item(index, region.size());
  const std::string_view points = file.line();
  if (points != "  5\r\n") misshapen(file.path(), "a region block without its point count");
  plan.item(index, points.size());
  for (int i = 0; i < kVerticesPerRing; ++i) {
    if (file.line().size() != kCoordinateLine) misshapen(file.path(), "a coordinate line");
    plan.item(index, kCoordinateField);
    plan.item(index, kCoordinateField + kLineEnd);
  }
}

// " 120 , 0 , 35 \r\n": each value an integer item, each "," a string item, and the
// empty item that ends the line.
void area_row(LineReader& file, PlanBuilder& plan) {
  std::string_view row = file.line();
  row.remove_suffix(kLineEnd);
  for (std::size_t comma; (comma = row.find(',')) != std::string_view::npos;) {
    plan.item(kAreaMid, comma);
    plan.item(kAreaMid, 1);
    row.remove_prefix(comma + 1);
  }
  plan.item(kAreaMid, row.size());
  plan.item(kAreaMid, kLineEnd);
}

// The mesh records of the input, as the converter's line rules cut them (the bench's
// files end every line with CR LF and the file with one 0x1A).
std::vector<std::string> mesh_records(const fs::path& input) {
  std::ifstream in(input, std::ios::binary);
  if (!in) misshapen(input, "cannot be read");
  std::vector<std::string> records;
  std::string line;
  std::getline(in, line);  // the header line
  while (std::getline(in, line)) {
    if (line == std::string(1, kEndOfFileByte)) break;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    records.push_back(line);
  }
  return records;
}

// Cells whose code is not exactly "F" are written; a position beyond the record's end
// gives the empty code, which is written too.
int written_cells(const std::string& record, int item_count) {
  const long first = 7L * item_count + 26;  // position of the first cell code, from 1
  int written = 0;
  for (long position = first; position < first + 100; ++position) {
    const bool exists = position >= 1 && static_cast<std::size_t>(position) <= record.size();
    if (!exists || record[static_cast<std::size_t>(position - 1)] != 'F') ++written;
  }
  return written;
}

}  // namespace

WritePlan derive_write_plan(const fs::path& folder, const std::string& base_name, int item_count) {
  WritePlan plan;
  PlanBuilder builder(plan);
  LineReader area_mif(folder / (base_name + kOutputSuffixes[kAreaMif]));
  LineReader area_mid(folder / (base_name + kOutputSuffixes[kAreaMid]));
  LineReader cell_mif(folder / (base_name + kOutputSuffixes[kCellMif]));
  LineReader cell_mid(folder / (base_name + kOutputSuffixes[kCellMid]));

  header(area_mif, kAreaMif, true, builder);
  header(cell_mif, kCellMif, false, builder);
  // Per record: its square, its area row, then for each written cell its row and square.
  const std::vector<std::string> records = mesh_records(folder / (base_name + ".txt"));
  for (const std::string& record : records) {
    region_block(area_mif, kAreaMif, builder);
    area_row(area_mid, builder);
    for (int cell = written_cells(record, item_count); cell > 0; --cell) {
      builder.item(kCellMid, cell_mid.line().size());
      region_block(cell_mif, kCellMif, builder);
    }
  }
  plan.print_items = static_cast<long>(plan.entries.size());
  // Closing, channels in ascending order: one end-of-file byte each.
  for (LineReader* file : {&area_mif, &area_mid, &cell_mif, &cell_mid}) file->end_of_file();
  for (int file = kAreaMif; file <= kCellMid; ++file) builder.item(file, 1);

  for (int file = kAreaMif; file <= kCellMid; ++file) {
    const fs::path path = folder / (base_name + kOutputSuffixes[file]);
    if (fs::file_size(path) != plan.bytes[file]) misshapen(path, "bytes the plan does not cover");
  }
  return plan;
}

void save_write_plan(const WritePlan& plan, const fs::path& path) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) throw std::runtime_error(path.string() + ": cannot be written");
  for (const std::uint16_t entry : plan.entries) {
    const unsigned char bytes[2] = {static_cast<unsigned char>(entry & 0xFF),
                                    static_cast<unsigned char>(entry >> 8)};
    std::fwrite(bytes, 1, 2, out);
  }
  if (std::fclose(out) != 0) throw std::runtime_error(path.string() + ": cannot be written");
}

}  // namespace zubrik::bench
