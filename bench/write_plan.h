// The write plan: the converter's sequence of write calls, as the file each goes to and
// its size, in the order the converter makes them. bench/floor replays it; the bench
// derives it from the shape of a run's output files and its input.
//
// On disk a plan is a flat array of 16-bit little-endian entries, one per write call:
// the file's index (0 to 3) in the top two bits, the size in bytes (1 to 16383) below.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zubrik::bench {

// The four output files, in the order of their channels (2, 4, 6, 8).
inline constexpr const char* kOutputSuffixes[4] = {".mif", ".mid", "_2.mif", "_2.mid"};

inline constexpr int kFileShift = 14;
inline constexpr std::uint16_t kSizeMask = (1u << kFileShift) - 1;

inline std::uint16_t plan_entry(int file, std::size_t size) {
  return static_cast<std::uint16_t>((file << kFileShift) | static_cast<int>(size));
}
inline int entry_file(std::uint16_t entry) { return entry >> kFileShift; }
inline std::size_t entry_size(std::uint16_t entry) { return entry & kSizeMask; }

struct WritePlan {
  std::vector<std::uint16_t> entries;
  long print_items = 0;         // write calls before the four end-of-file bytes
  std::uint64_t bytes[4] = {};  // per output file, the end-of-file byte included
};

// Derives the plan of a finished run of `item_count` items: `folder` holds the input
// `base_name`.txt and the four output files. Throws std::runtime_error when the files do
// not have the shape the converter gives them, or when the plan's byte counts differ
// from the files' sizes.
WritePlan derive_write_plan(const std::filesystem::path& folder, const std::string& base_name,
                            int item_count);

void save_write_plan(const WritePlan& plan, const std::filesystem::path& path);

}  // namespace zubrik::bench
