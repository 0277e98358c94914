/*
 * Joins each layer's geometry file with its attribute file into CSV. After the geometry header is
 * skipped, region blocks and attribute rows are read in step, the nth block with the nth row, and
 * each pair becomes one line. The line reader drops line ends first, so the comparisons and column
 * cuts work on bare text. A file that cannot be opened throws.
 */
#include "peer_csv.h"

#include <fstream>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "write_plan.h"

namespace zubrik::bench {
namespace {

namespace fs = std::filesystem;

constexpr int kVerticesPerRing = 5;
constexpr std::size_t kCoordinateField = 13;

// A text file read line by line with a large buffer; lines without their CR LF.
class Lines {
 public:
  explicit Lines(const fs::path& path) : buffer_(new char[1 << 20]) {
    // Set before the open, because a file stream may ignore a buffer given to it later.
    in_.rdbuf()->pubsetbuf(buffer_.get(), 1 << 20);
    in_.open(path, std::ios::binary);
    if (!in_) throw std::runtime_error(path.string() + ": cannot be read");
  }
  bool next(std::string& line) {
    if (!std::getline(in_, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  }

 private:
  // Declared before the stream, so it is destroyed after it and the stream never outlives its
  // buffer.
  std::unique_ptr<char[]> buffer_;
  std::ifstream in_;
};

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Skips the header up to its empty line.
void skip_header(Lines& mif) {
  std::string line;
  while (mif.next(line) && !line.empty()) {
  }
}

// The next region block as a WKT polygon, or false at the end of the file.
bool next_polygon(Lines& mif, std::string& wkt) {
  std::string line;
  // The lone 0x1A that ends the file is also a line here, and it differs from the region line, so
  // it stops the loop.
  if (!mif.next(line) || line != "Region  1") return false;
  mif.next(line);  // "  5"
  // Quoted because the commas between vertices would otherwise split the CSV field.
  wkt = "\"POLYGON ((";
  for (int i = 0; i < kVerticesPerRing; ++i) {
    mif.next(line);
    const std::string_view text(line);
    if (i > 0) wkt += ',';
    wkt += trimmed(text.substr(0, kCoordinateField));
    wkt += ' ';
    wkt += trimmed(text.substr(kCoordinateField, kCoordinateField));
  }
  wkt += "))\"";
  return true;
}

std::ofstream create(const fs::path& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error(path.string() + ": cannot be written");
  return out;
}

}  // namespace

long write_peer_csv(const fs::path& run_folder, const std::string& base_name, int item_count,
                    const fs::path& csv_folder) {
  fs::create_directories(csv_folder);
  long features = 0;
  std::string wkt;
  std::string row;

  Lines area_mif(run_folder / (base_name + kOutputSuffixes[0]));
  Lines area_mid(run_folder / (base_name + kOutputSuffixes[1]));
  std::ofstream area = create(csv_folder / "area.csv");
  std::ofstream area_types = create(csv_folder / "area.csvt");
  area << "WKT";
  area_types << "WKT";
  for (int item = 1; item <= item_count; ++item) {
    // Item 1 gives 'A' and item 2 gives 'B', since '@' is the byte before 'A'.
    area << ',' << static_cast<char>('@' + item);
    area_types << ",Integer";
  }
  area << '\n';
  area_types << '\n';
  skip_header(area_mif);
  while (next_polygon(area_mif, wkt) && area_mid.next(row)) {
    area << wkt;
    std::string_view values(row);
    // For " 120 , 0 , 35 " the starts are 0, 6 and 10; the last value ends at size 14, and start
    // 15 ends the loop. The <= keeps an empty value after a final comma.
    for (std::size_t start = 0; start <= values.size();) {
      std::size_t comma = values.find(',', start);
      if (comma == std::string_view::npos) comma = values.size();
      area << ',' << trimmed(values.substr(start, comma - start));
      start = comma + 1;
    }
    area << '\n';
    ++features;
  }

  Lines cell_mif(run_folder / (base_name + kOutputSuffixes[2]));
  Lines cell_mid(run_folder / (base_name + kOutputSuffixes[3]));
  std::ofstream cell = create(csv_folder / "cell.csv");
  create(csv_folder / "cell.csvt") << "WKT,String(2)\n";
  cell << "WKT,code\n";
  skip_header(cell_mif);
  while (next_polygon(cell_mif, wkt) && cell_mid.next(row)) {
    cell << wkt << ',' << row << '\n';  // the row is the code in double quotes already
    ++features;
  }
  if (!area || !cell) throw std::runtime_error("the peer's CSV files could not be written");
  return features;
}

}  // namespace zubrik::bench
