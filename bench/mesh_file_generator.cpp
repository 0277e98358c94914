// Makes land-use subdivided-mesh files of benchmark size: every third-level mesh of one
// or more first-level meshes (6400 records each), laid out and encoded the way such files
// come: the national land information's unified text layout (a header line of fixed
// fields giving the line width and the line count, "M" records with the mesh size, the
// mesh code, an administrative code, the area fields and their total, the cell codes),
// CR LF after every line, a final 0x1A.
//
//   mesh_file_generator [--items N] [--from K] [--records R] FIRST_LEVEL_MESHES OUTPUT_FILE
//
// N area items per record (default 15, 1 to 999); the meshes are those of the table below
// from its K-th row (default 0), so a batch of files can each hold a different one, and
// after the table's rows those of a grid over Honshu and Hokkaido (first_level_mesh), up to
// 360 in all; R records at most (default: every one of the meshes), the last mesh cut
// short there: `--items 16 --records 473500 74` is a file of national size, 473,501 lines.
//
// Synthetic, not survey data, and the same bytes on every run. A coast runs across each
// first-level mesh with the sea ("F", which the cell layer leaves out) to its south, so
// that about a fifth of the cells are sea; inland cells draw their land-use class from a
// fixed mix, and each record's area fields are the areas of its cells summed per class.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kDefaultItemCount = 15;
constexpr int kMostItems = 999;  // the header's line width has four digits
constexpr int kRecordsPerFirstLevelMesh = 8 * 8 * 10 * 10;  // second-level 8 x 8, third 10 x 10

// First-level meshes around Tokyo Bay and up the Kanto plain (latitude code, longitude
// code); the first alone makes the one-mesh file.
struct FirstLevelMesh {
  int latitude_code;
  int longitude_code;
};
constexpr FirstLevelMesh kFirstLevelMeshes[] = {{53, 39}, {53, 40}, {54, 39}, {54, 40}, {52, 39},
                                                {52, 40}, {53, 38}, {54, 38}, {52, 38}, {55, 39},
                                                {55, 40}, {55, 38}, {54, 41}, {53, 41}, {52, 41},
                                                {55, 41}, {56, 39}, {56, 40}, {56, 38}, {56, 41}};
constexpr int kTableMeshCount = sizeof kFirstLevelMeshes / sizeof kFirstLevelMeshes[0];
// Beyond the table: latitude codes 44 to 63 by longitude codes 29 to 46, row by row, the
// table's own left out.
constexpr int kGridSouth = 44, kGridRows = 20, kGridWest = 29, kGridColumns = 18;
constexpr int kFirstLevelMeshCount = kGridRows * kGridColumns;

bool in_table(int latitude_code, int longitude_code) {
  for (const auto& [latitude, longitude] : kFirstLevelMeshes) {
    if (latitude == latitude_code && longitude == longitude_code) return true;
  }
  return false;
}

FirstLevelMesh first_level_mesh(int index) {
  if (index < kTableMeshCount) return kFirstLevelMeshes[index];
  int beyond = index - kTableMeshCount;
  for (int cell = 0;; ++cell) {
    const FirstLevelMesh mesh{kGridSouth + cell / kGridColumns, kGridWest + cell % kGridColumns};
    if (in_table(mesh.latitude_code, mesh.longitude_code)) continue;
    if (beyond-- == 0) return mesh;
  }
}

// The header line's agency field: "合成データ" ("synthetic data"), ten bytes of CP932.
constexpr char kAgency[] = "\x8D\x87\x90\xAC\x83\x66\x81\x5B\x83\x5E";

constexpr char kSea = 'F';
constexpr char kShore = 'E';
// Inland land-use classes, drawn with these weights: paddies, other farmland, forest,
// waste land, buildings, roads, rail, other sites, inland water, golf courses.
struct Share {
  char code;
  int weight;
};
constexpr Share kInlandMix[] = {{'1', 10}, {'2', 8}, {'5', 30}, {'6', 2}, {'7', 32},
                                {'9', 6},  {'A', 2}, {'B', 4},  {'E', 4}, {'G', 2}};
// The area item each class adds to (1-based); items 12 to 15 stay 0.
struct ItemOfClass {
  char code;
  int item;
};
constexpr ItemOfClass kItemOfClass[] = {{'1', 1}, {'2', 2}, {'5', 3}, {'6', 4},  {'7', 5}, {'9', 6},
                                        {'A', 7}, {'B', 8}, {'E', 9}, {'F', 10}, {'G', 11}};

// splitmix64: small, fast and the same everywhere.
struct Random {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
};

char inland_class(Random& random) {
  int total = 0;
  for (const auto& [code, weight] : kInlandMix) total += weight;
  int pick = random.below(total);
  for (const auto& [code, weight] : kInlandMix) {
    if (pick < weight) return code;
    pick -= weight;
  }
  return kInlandMix[0].code;
}

// The cell at (row, column) of a first-level mesh, counted in cells from its south-west.
char cell_class(int row, int column, Random& random) {
  const double coast = 150.0 + 70.0 * std::sin(column / 90.0) + 25.0 * std::sin(column / 17.0);
  if (row < coast - 2) return kSea;
  if (row < coast + 2) return random.below(10) < 6 ? kShore : kSea;
  return inland_class(random);
}

int item_of(char code) {
  for (const auto& [c, item] : kItemOfClass) {
    if (c == code) return item;
  }
  return 0;
}

// Square metres of a 3" x 4.5" cell at the latitude, to the metre.
int cell_area(double latitude) {
  constexpr double kPi = 3.14159265358979323846;
  const double north_south = 92.6;                                     // 3 seconds
  const double east_west = 139.15 * std::cos(latitude * kPi / 180.0);  // 4.5 seconds
  return static_cast<int>(std::lround(north_south * east_west));
}

// A record for N items is 7N + 125 bytes.
int line_width(int items) { return 7 * items + 125; }

// Header fields: layer code, agency, data code, data kind (4: mesh data), year, the line
// width of a record, the number of lines with the header line.
std::string header_line(int items, long records) {
  char text[64];
  std::snprintf(text, sizeof text, "H  %s%-10s%2d%4d%4d%8ld", kAgency, "L03-62M", 4, 1987,
                line_width(items), records + 1);
  return text;
}

std::string record(int items, int latitude_code, int longitude_code, int second_row,
                   int second_column, int third_row, int third_column, Random& random) {
  char mesh_code[9];
  std::snprintf(mesh_code, sizeof mesh_code, "%02d%02d%d%d%d%d", latitude_code, longitude_code,
                second_row, second_column, third_row, third_column);
  std::string codes;
  for (int row = 0; row < 10; ++row) {
    for (int column = 0; column < 10; ++column) {
      codes += cell_class((second_row * 10 + third_row) * 10 + row,
                          (second_column * 10 + third_column) * 10 + column, random);
    }
  }
  const double latitude = latitude_code / 1.5 + second_row / 12.0 + third_row / 120.0;
  const int area = cell_area(latitude);
  // With fewer items than classes, the last item takes the classes beyond it.
  std::vector<long> areas(static_cast<std::size_t>(items), 0);
  for (const char code : codes) {
    const int item = item_of(code) < items ? item_of(code) : items;
    areas[static_cast<std::size_t>(item - 1)] += area;
  }

  std::string text = "M   3";  // record code, mesh size 3 (third-level)
  text += mesh_code;
  text += "13101";  // the administrative code, not used by the conversion
  char field[16];
  long total = 0;
  for (const long value : areas) {
    std::snprintf(field, sizeof field, "%7ld", value);
    text += field;
    total += value;
  }
  std::snprintf(field, sizeof field, "%7ld", total);
  text += field;
  text += codes;
  return text;
}

struct Options {
  int items = kDefaultItemCount;
  int from = 0;
  long records = 0;  // 0: every record of the meshes
  int meshes = 0;
  const char* output = nullptr;
};

bool parse(int argc, char** argv, Options& options) {
  int i = 1;
  for (; i + 1 < argc && argv[i][0] == '-'; i += 2) {
    const std::string option = argv[i];
    if (option == "--items") {
      options.items = std::atoi(argv[i + 1]);
    } else if (option == "--from") {
      options.from = std::atoi(argv[i + 1]);
    } else if (option == "--records") {
      options.records = std::atol(argv[i + 1]);
    } else {
      return false;
    }
  }
  if (argc - i != 2) return false;
  options.meshes = std::atoi(argv[i]);
  options.output = argv[i + 1];
  return options.items >= 1 && options.items <= kMostItems && options.from >= 0 &&
         options.meshes >= 1 && options.from + options.meshes <= kFirstLevelMeshCount &&
         options.records >= 0 &&
         options.records <= static_cast<long>(options.meshes) * kRecordsPerFirstLevelMesh;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: %s [--items N(1-%d)] [--from K] [--records R] FIRST_LEVEL_MESHES OUTPUT_FILE\n"
                 "       (K + FIRST_LEVEL_MESHES at most %d)\n",
                 argv[0], kMostItems, kFirstLevelMeshCount);
    return 2;
  }
  std::FILE* out = std::fopen(options.output, "wb");
  if (out == nullptr) {
    std::perror(options.output);
    return 1;
  }
  Random random{20240611};
  const long expected = options.records > 0
                            ? options.records
                            : static_cast<long>(options.meshes) * kRecordsPerFirstLevelMesh;
  std::fputs(header_line(options.items, expected).c_str(), out);
  std::fputs("\r\n", out);
  long records = 0;
  for (int m = options.from; m < options.from + options.meshes; ++m) {
    const auto [latitude_code, longitude_code] = first_level_mesh(m);
    for (int second_row = 0; second_row < 8; ++second_row) {
      for (int second_column = 0; second_column < 8; ++second_column) {
        for (int third_row = 0; third_row < 10; ++third_row) {
          for (int third_column = 0; third_column < 10 && records < expected; ++third_column) {
            const std::string line =
                record(options.items, latitude_code, longitude_code, second_row, second_column,
                       third_row, third_column, random);
            std::fwrite(line.data(), 1, line.size(), out);
            std::fputs("\r\n", out);
            ++records;
          }
        }
      }
    }
  }
  std::fputc(0x1A, out);
  if (std::fclose(out) != 0 || records != expected) {
    std::perror(options.output);
    return 1;
  }
  return 0;
}
