// Makes land-use subdivided-mesh files of benchmark size: every third-level mesh of one
// or more first-level meshes (6400 records each), item count 15, laid out and encoded the
// way such files come (a CP932 header line, CR LF after every line, a final 0x1A).
//
//   mesh_file_generator FIRST_LEVEL_MESHES OUTPUT_FILE      (1 to 10 first-level meshes)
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

namespace {

constexpr int kItemCount = 15;
constexpr int kRecordsPerFirstLevelMesh = 8 * 8 * 10 * 10;  // second-level 8 x 8, third 10 x 10

// Ten first-level meshes around Tokyo Bay (latitude code, longitude code), the first alone
// for the one-mesh file.
struct FirstLevelMesh {
  int latitude_code;
  int longitude_code;
};
constexpr FirstLevelMesh kFirstLevelMeshes[] = {{53, 39}, {53, 40}, {54, 39}, {54, 40}, {52, 39},
                                                {52, 40}, {53, 38}, {54, 38}, {52, 38}, {55, 39}};
constexpr int kMostFirstLevelMeshes = sizeof kFirstLevelMeshes / sizeof kFirstLevelMeshes[0];

// "L03-b 土地利用細分メッシュ (ベンチマーク用合成データ) 項目数15"
constexpr char kHeaderLine[] =
    "L03-b \x93y\x92n\x97\x98\x97p\x8D\xD7\x95\xAA\x83\x81\x83"
    "b\x83V\x83\x85 "
    "(\x83x\x83\x93\x83`\x83}\x81[\x83N\x97p\x8D\x87\x90\xAC\x83"
    "f\x81[\x83^) "
    "\x8D\x80\x96\xDA\x90\x94"
    "15";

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

std::string record(int latitude_code, int longitude_code, int second_row, int second_column,
                   int third_row, int third_column, Random& random) {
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
  std::array<int, kItemCount> areas{};
  for (const char code : codes) areas[static_cast<std::size_t>(item_of(code) - 1)] += area;

  std::string text = "13100";  // the municipality code, not used by the conversion
  text += mesh_code;
  text += "     ";
  char field[16];
  for (const int value : areas) {
    std::snprintf(field, sizeof field, "%7d", value);
    text += field;
  }
  text += "      0";  // the spare field
  text += codes;
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const int meshes = argc == 3 ? std::atoi(argv[1]) : 0;
  if (meshes < 1 || meshes > kMostFirstLevelMeshes) {
    std::fprintf(stderr, "usage: %s FIRST_LEVEL_MESHES(1-10) OUTPUT_FILE\n", argv[0]);
    return 2;
  }
  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) {
    std::perror(argv[2]);
    return 1;
  }
  Random random{20240611};
  std::fputs(kHeaderLine, out);
  std::fputs("\r\n", out);
  long records = 0;
  for (int m = 0; m < meshes; ++m) {
    const auto [latitude_code, longitude_code] = kFirstLevelMeshes[m];
    for (int second_row = 0; second_row < 8; ++second_row) {
      for (int second_column = 0; second_column < 8; ++second_column) {
        for (int third_row = 0; third_row < 10; ++third_row) {
          for (int third_column = 0; third_column < 10; ++third_column) {
            const std::string line = record(latitude_code, longitude_code, second_row,
                                            second_column, third_row, third_column, random);
            std::fwrite(line.data(), 1, line.size(), out);
            std::fputs("\r\n", out);
            ++records;
          }
        }
      }
    }
  }
  std::fputc(0x1A, out);
  if (std::fclose(out) != 0 || records != static_cast<long>(meshes) * kRecordsPerFirstLevelMesh) {
    std::perror(argv[2]);
    return 1;
  }
  return 0;
}
