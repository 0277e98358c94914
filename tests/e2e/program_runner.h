// Running the built converter (and the tools that read or watch it) the way a script
// does: in a folder of its own, answers on standard input, the transcript on standard
// output. Also the bytes of mesh files and the reading of output files.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zubrik::e2e {

// The base name every conversion here uses, as the operator would type it.
inline constexpr std::string_view kBaseName = "L03_62M_47";

// A fresh folder for one test. The program runs in work(); home() stands in for the
// operator's home and settings folders, so a run never touches the real ones and the
// work folder holds nothing but the run's own files. Removed when the test passes, kept
// (and named on standard error) when it failed, for a look at what the run left.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& work() const { return work_; }
  const std::filesystem::path& home() const { return home_; }
  std::filesystem::path operator/(std::string_view name) const { return work_ / std::string(name); }

  // The names of the files in the work folder, sorted.
  std::vector<std::string> file_names() const;

 private:
  std::filesystem::path root_;
  std::filesystem::path work_;
  std::filesystem::path home_;
};

struct ProgramResult {
  std::string standard_output;
  std::string standard_error;
  std::optional<int> exit_code;  // none when the program was ended by a signal
  bool timed_out = false;
};

// Runs arguments[0] (found on PATH when it has no slash) in the folder's work folder,
// feeds it `input` and closes its standard input, and collects both outputs. A program
// still running after `timeout` is killed with its whole process group and the test
// fails.
ProgramResult run_program(const ScratchFolder& folder, const std::vector<std::string>& arguments,
                          std::string_view input,
                          std::chrono::milliseconds timeout = std::chrono::seconds(20));

// The emulator a cross build's programs run under (qemu-user), empty in a native build,
// and whether `program` is one of the build's own, which run under it.
inline constexpr std::string_view kProgramEmulator = ZUBRIK_PROGRAM_EMULATOR;
inline bool is_emulated(const std::filesystem::path& program) {
  return !kProgramEmulator.empty() && program.string().starts_with(ZUBRIK_BUILD_FOLDER);
}

// The converter with the operator's answers, one per line.
ProgramResult run_converter(const ScratchFolder& folder, std::string_view answers);

// Polls `done` every millisecond until it holds (true) or `deadline` has passed (false):
// a bounded wait for something another process does, never a fixed sleep.
bool wait_for(const std::function<bool()>& done,
              std::chrono::seconds deadline = std::chrono::seconds(30));

// The full path of a program on PATH, if there is one.
std::optional<std::filesystem::path> find_on_path(std::string_view program);

// A file's bytes; a file that cannot be read fails the test and gives "".
std::string file_bytes(const std::filesystem::path& path);
void write_file_bytes(const std::filesystem::path& path, std::string_view bytes);

// --- Mesh files ---------------------------------------------------------------------

// One mesh record, laid out by byte position: 5 unused bytes (a municipality code),
// the 8-byte mesh code, 5 unused blanks, one 7-byte field per area value, the 7-byte
// spare field, then the cell codes as given: 100 for a whole record, fewer for a record
// that ends early.
struct MeshRecord {
  std::string mesh_code;
  std::vector<std::int32_t> area_values;
  std::string cell_codes;
  std::string spare_field = "      0";
  std::string municipality = "13101";
};
std::string record_bytes(const MeshRecord& record);

// A 7-byte area field: the value right-aligned in blanks.
std::string area_field(std::int32_t value);

// 100 cell codes, row 0 (south) first, every cell `fill` except those listed.
struct CellCode {
  int row;
  int column;
  char code;
};
std::string cell_codes(char fill, std::initializer_list<CellCode> exceptions = {});

// A mesh file the way they come: a Shift_JIS header line, CR LF after every line, and a
// final 0x1A.
std::string mesh_file(const std::vector<std::string>& records);

// The records of a mesh file: its lines after the header line, without line ends and
// without the final 0x1A. For tests that derive what to expect from a real file.
std::vector<std::string> mesh_records(std::string_view file);

// The bundled sample: 100 records of 15 items, full length, CR LF and a final 0x1A.
inline constexpr int kSampleItemCount = 15;
std::filesystem::path sample_file();

// The 100 cell codes of a full-length record for `item_count` items.
std::string_view cell_block(std::string_view record, int item_count);

}  // namespace zubrik::e2e
