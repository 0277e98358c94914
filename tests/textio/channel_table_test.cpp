// File channels against an in-memory file system: the order of the opening checks, the
// drive rule, refusals of the file system, cutting lines from the read block, the
// end-of-file test, write requests and closing.
#include "textio/channel_table.h"

#include <cerrno>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/run_error.h"
#include "support/memory_files.h"
#include "support/run_errors.h"

namespace zubrik::textio {
namespace {

using testing::error_of;
using testing::raised;

using core::RunError;
using zubrik::testing::MemoryFiles;
using Request = MemoryFiles::Request;
using namespace std::string_literals;

// With no second argument it gives a run of "a" bytes, the filler the length cases count on. Its
// callers state exact byte counts, so that a limit is met or passed by one.
std::string repeated(std::size_t count, char byte = 'a') { return std::string(count, byte); }

// A channel table on its own in-memory file system.
struct Channels {
  explicit Channels(bool drives = false, InputLines input_lines = {})
      : table{host, OutputBuffering::per_item, input_lines} {
    host.drives = drives;
  }

  // The bytes are stored before the open because the length is taken at opening, and later end
  // tests go by that length. Calling it again replaces the stored in.txt.
  void open_input(std::string bytes, int channel = 1) {
    host.stored["in.txt"] = std::move(bytes);
    table.open(channel, "in.txt", ChannelMode::input);
  }

  // Each call starts from an empty string. When the table raises an error the exception passes
  // through and no partial line comes back to the caller.
  std::string read_line(int channel = 1) {
    std::string line;
    table.read_line(channel, line);
    return line;
  }

  // Reads as the conversion does: the header line, then one line after every end test
  // that says no; a wrong end test gives up after many lines instead of looping for ever.
  std::vector<std::string> read_file(int channel = 1) {
    // The first line is read without asking at_end, so a file of length 0 raises 54 here instead
    // of giving an empty list. A file holding just 0x1A gives one empty line.
    std::vector<std::string> lines{read_line(channel)};
    while (!table.at_end(channel) && lines.size() < 10000) lines.push_back(read_line(channel));
    return lines;
  }

  // Two steps that can fail differently: output_channel raises 50 for a number out of range and 57
  // for a channel that is not open, while the table's write raises 51 for an input channel.
  void write(int channel, std::string_view bytes) {
    table.write(table.output_channel(channel), bytes);
  }

  MemoryFiles host;  // declared first: the table still holds its handles while it goes
  ChannelTable table;
};

/* ==== opening ==== */

struct OpenCase {
  const char* what;
  int channel;
  std::string name;
  ChannelMode mode;
  // The expected error number. There is no 0 among the rows, because each open in this table has
  // to be refused.
  int error;
  bool reaches_host;  // whether the file system was asked at all
};

// Rows with two faults show which check wins. Together they give the order: name length (55),
// channel range (50), channel already open (52), empty or device name (55), drive rule (5),
// wildcard (55), then the file system (63 or 64). For example channel 0 with a 261-byte name gives
// 55, not 50, and "ab:*" gives 5, not 55.
TEST(ChannelOpen, ChecksRunInTheirOrder) {
  // 260 bytes is the longest name let through: it reaches the file system and fails there as
  // missing with 63. One byte more is refused beforehand with 55.
  const std::string name_260 = repeated(260);
  const std::string name_261 = repeated(261);
  const OpenCase cases[] = {
      {"too long beats a bad number", 0, name_261, ChannelMode::input, 55, false},
      {"too long beats an open channel", 1, name_261, ChannelMode::input, 55, false},
      {"260 bytes is not too long", 2, name_260, ChannelMode::input, 63, true},
      {"channel 0 beats an empty name", 0, "", ChannelMode::input, 50, false},
      {"channel 256", 256, "x.txt", ChannelMode::output, 50, false},
      {"channel -1", -1, "x.txt", ChannelMode::output, 50, false},
      {"open channel beats an empty name", 1, "", ChannelMode::output, 52, false},
      {"open channel, good name", 1, "x.txt", ChannelMode::output, 52, false},
      {"empty name", 2, "", ChannelMode::output, 55, false},
      {"device name", 2, "COM1:", ChannelMode::output, 55, false},
      {"drive rule beats the wildcard", 2, "ab:*", ChannelMode::output, 5, false},
      {"question mark", 2, "a?.txt", ChannelMode::output, 55, false},
      {"star", 2, "*.txt", ChannelMode::input, 55, false},
      {"missing input", 2, "missing.txt", ChannelMode::input, 63, true},
      {"existing output", 2, "in.txt", ChannelMode::output, 64, true},
  };
  // The refusals have to be the same on a host with drives and on one without, so the whole table
  // runs on both.
  for (const bool drives : {false, true}) {
    Channels ch(drives);
    ch.open_input("kept\r\n");
    for (const OpenCase& c : cases) {
      // Opening in.txt, and earlier rows that reached the file system, leave entries in this list.
      // Without clearing it the count below would not belong to this row alone.
      ch.host.requested.clear();
      const std::optional<RunError> error =
          raised([&] { ch.table.open(c.channel, c.name, c.mode); });
      ASSERT_TRUE(error.has_value()) << c.what;
      EXPECT_EQ(error->number, c.error) << c.what << ", drives " << drives;
      EXPECT_EQ(ch.host.requested.size(), c.reaches_host ? 1u : 0u) << c.what;
      // Channel 2 has to stay free after each row, since the next rows use it again and would
      // otherwise stop at 52 before reaching the check they are meant for.
      EXPECT_FALSE(ch.table.is_open(2)) << c.what;
    }
    EXPECT_EQ(ch.host.stored.size(), 1u) << "nothing created";
    EXPECT_EQ(ch.host.stored["in.txt"], "kept\r\n") << "the existing file is untouched";
    EXPECT_EQ(ch.host.write_calls("in.txt"), 0);
    EXPECT_EQ(ch.read_line(), "kept") << "channel 1 unharmed by the refused opens";
  }
}

// Errors raised by the file system carry its own code beside the translated number: a missing
// input is 63 with ENOENT, an existing output 64 with EEXIST. Output mode creates new files and
// does not overwrite, so old.mif keeps its bytes.
TEST(ChannelOpen, RefusedByTheFileSystemKeepsTheHostCode) {
  Channels ch;
  const std::optional<RunError> missing =
      raised([&] { ch.table.open(1, "missing.txt", ChannelMode::input); });
  ASSERT_TRUE(missing.has_value());
  EXPECT_EQ(missing->number, 63);
  EXPECT_EQ(missing->system_code, ENOENT);

  ch.host.stored["old.mif"] = "old";
  const std::optional<RunError> existing =
      raised([&] { ch.table.open(2, "old.mif", ChannelMode::output); });
  ASSERT_TRUE(existing.has_value());
  EXPECT_EQ(existing->number, 64);
  EXPECT_EQ(existing->system_code, EEXIST);
  EXPECT_EQ(ch.host.stored["old.mif"], "old");

  // A name check is the program's own refusal: no host code comes with it.
  const std::optional<RunError> empty = raised([&] { ch.table.open(3, "", ChannelMode::output); });
  ASSERT_TRUE(empty.has_value());
  EXPECT_FALSE(empty->system_code.has_value());

  // A failed open bound nothing: the same channels open afterwards.
  ch.host.stored["missing.txt"] = "";
  // The file now exists with length 0. Opening an empty input succeeds, and error 54 comes only
  // when a line is read from it.
  ch.table.open(1, "missing.txt", ChannelMode::input);
  ch.table.open(2, "new.mif", ChannelMode::output);
  EXPECT_TRUE(ch.table.is_open(1));
  EXPECT_TRUE(ch.table.is_open(2));
  EXPECT_EQ(ch.host.stored["new.mif"], "") << "created empty";
}

// Device names match in any letter case and need the colon: "COM1" without it is an ordinary file
// name in the drive table below. Numbers outside the list, such as "LPT4:" and "COM5:", are no
// devices and fall to the drive rule with error 5.
TEST(ChannelOpen, DeviceNamesNeverReachTheFileSystem) {
  const char* devices[] = {"KYBD:", "SCRN:", "LPT0:", "LPT1:", "LPT2:", "LPT3:", "COM0:",
                           "COM1:", "COM2:", "COM3:", "COM4:", "kybd:", "Scrn:", "com4:"};
  for (const bool drives : {false, true}) {
    Channels ch(drives);
    for (const char* device : devices) {
      EXPECT_EQ(error_of([&] { ch.table.open(1, device, ChannelMode::input); }), 55) << device;
      EXPECT_EQ(error_of([&] { ch.table.open(2, device, ChannelMode::output); }), 55) << device;
    }
    EXPECT_TRUE(ch.host.requested.empty());
  }
}

struct DriveCase {
  // The name as the program gives it, and also what the file system is handed when it has no
  // drives.
  const char* name;
  const char* with_drives;  // the name the file system is handed when it has drives
};

// The number counts from A: 0 gives A, 2 gives C, 12 gives M and 25 gives Z. A leading zero does
// not matter ("02:x" gives "C:x"), and only the first colon counts ("2:x:y" gives "C:x:y").
// "12b:x" becomes "M:x", while "2a:x" and "2-:x" pass unchanged.
TEST(ChannelOpen, DriveNumbersBecomeLettersOnlyWhenTheHostHasDrives) {
  const DriveCase cases[] = {
      {"2:x.txt", "C:x.txt"}, {"0:x", "A:x"}, {"25:y", "Z:y"},    {"02:x", "C:x"},
      {"12b:x", "M:x"},       {"2:", "C:"},   {"2:x:y", "C:x:y"}, {"2a:x", "2a:x"},
      {"2-:x", "2-:x"},       {"c:x", "c:x"}, {"Z:x", "Z:x"},     {"x.txt", "x.txt"},
      {"COM1", "COM1"},
  };
  for (const bool drives : {false, true}) {
    Channels ch(drives);
    // These opens succeed, so each row needs a channel of its own; a second open on the same one
    // would raise 52. For the same reason the resulting names must differ, at least in case as
    // "C:x" and "c:x" do, or output mode would refuse an existing file with 64.
    int channel = 1;
    for (const DriveCase& c : cases) {
      ch.table.open(channel++, c.name, ChannelMode::output);
      const std::string expected = drives ? c.with_drives : c.name;
      EXPECT_EQ(ch.host.requested.back(), expected) << c.name << ", drives " << drives;
    }
  }
}

// 26 is the first number past Z. The 20-digit number does not fit in 64 bits and must still end in
// error 5 instead of wrapping round to a valid drive. The rule also applies to a host without
// drives, although no letter is put in there.
TEST(ChannelOpen, TextBeforeTheColonThatIsNoDriveIsError5) {
  const char* names[] = {"26:x",       "99:x",  "100:x", "99999999999999999999:x",
                         "COM1:x.txt", "COM5:", "LPT4:", ":x",
                         "ab:x",       "a2:x",  "-1:x",  " 2:x"};
  for (const bool drives : {false, true}) {
    Channels ch(drives);
    for (const char* name : names) {
      EXPECT_EQ(error_of([&] { ch.table.open(1, name, ChannelMode::output); }), 5)
          << name << ", drives " << drives;
    }
    EXPECT_TRUE(ch.host.requested.empty());
    EXPECT_FALSE(ch.table.is_open(1));
  }
}

// The open-file entries (256) outnumber the channels, so every channel can be open at once.
TEST(ChannelOpen, AllChannelsOpenAtOnce) {
  Channels ch;
  for (int channel = kFirstChannel; channel <= kLastChannel; ++channel) {
    ch.table.open(channel, "f" + std::to_string(channel), ChannelMode::output);
  }
  EXPECT_EQ(ch.host.open_handles(), 255);
  ch.table.close_all();
  EXPECT_EQ(ch.host.open_handles(), 0);
  // Closing appends the end-of-file byte to an output even when nothing was written to it, so each
  // of the 255 files holds exactly that one byte.
  for (const auto& [name, bytes] : ch.host.stored) EXPECT_EQ(bytes, "\x1A") << name;
}

/* ==== refusals of the file system ==== */

struct RefusalCase {
  const char* what;
  Request request;
  // Chooses the error number. It is separate from the host's own code, which is passed on
  // unchanged in system_code.
  std::uint32_t windows_code;
  int error;
};

// The translation goes by the code, not by the request: 5 gives 75 both at the open and at the
// length request. Codes that are not in the translation give 27.
TEST(ChannelRefusal, WindowsCodeIsTranslatedAndTheHostCodeKept) {
  const RefusalCase cases[] = {
      {"open input, access denied", Request::open, 5, 75},
      {"open input, sharing violation", Request::open, 32, 75},
      {"open input, unlisted", Request::open, 6, 27},
      {"length at opening, unlisted", Request::length, 1921, 27},
      {"length at opening, access denied", Request::length, 5, 75},
      {"read, read fault", Request::read, 30, 54},
      {"read, lock violation", Request::read, 33, 75},
      {"read, unlisted", Request::read, 1117, 27},
  };
  // Differs from each windows_code in the table, so a system_code filled from the wrong one of the
  // two would show.
  const std::int32_t host_code = 4242;
  for (const RefusalCase& c : cases) {
    Channels ch;
    ch.host.stored["in.txt"] = "line\r\n";
    // Arms one refusal for the next request of this kind. Requests of other kinds before it go
    // through, so a refused length meets a file that is already open.
    ch.host.refuse_next(c.request, c.windows_code, host_code);
    const std::optional<RunError> error = raised([&] {
      ch.table.open(1, "in.txt", ChannelMode::input);
      ch.read_line();
    });
    ASSERT_TRUE(error.has_value()) << c.what;
    EXPECT_EQ(error->number, c.error) << c.what;
    EXPECT_EQ(error->system_code, host_code) << c.what;
    // Opening makes both the open and the length request. When the length is refused the handle
    // already exists and has to be closed before the error leaves, or it would leak. A read is
    // refused after opening has succeeded, so these checks do not apply to it.
    if (c.request != Request::read) {
      EXPECT_FALSE(ch.table.is_open(1)) << c.what;
      EXPECT_EQ(ch.host.open_handles(), 0) << c.what << ": the handle is given back";
    }
  }
}

TEST(ChannelRefusal, OutputOpenAndWriteRefusals) {
  const RefusalCase cases[] = {
      {"create, write-protected", Request::open, 19, 73},
      {"create, access denied", Request::open, 5, 75},
      {"write, disk full", Request::write, 39, 67},
      {"write, no space left", Request::write, 112, 67},
      {"write, write-protected", Request::write, 19, 73},
      {"write, unlisted", Request::write, 1784, 27},
  };
  for (const RefusalCase& c : cases) {
    Channels ch;
    ch.host.refuse_next(c.request, c.windows_code, -7);
    const std::optional<RunError> error = raised([&] {
      ch.table.open(2, "out.mif", ChannelMode::output);
      ch.write(2, "abc");
    });
    ASSERT_TRUE(error.has_value()) << c.what;
    EXPECT_EQ(error->number, c.error) << c.what;
    EXPECT_EQ(error->system_code, -7) << c.what;
    // A refused create leaves the channel closed, but a refused write does not close it: the
    // channel stays open and can still be written and closed.
    EXPECT_EQ(ch.table.is_open(2), c.request == Request::write) << c.what;
  }
}

// With one byte left, the end test has to read that byte to learn whether it is 0x1A. A refusal of
// this read comes out as an error and is not taken as an answer of yes or no.
TEST(ChannelRefusal, EndTestLookingAtTheLastByte) {
  Channels ch;
  ch.open_input("x");
  ch.host.refuse_next(Request::read, 30, 5);
  const std::optional<RunError> error = raised([&] { ch.table.at_end(1); });
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->number, 54);
  EXPECT_EQ(error->system_code, 5);
}

/* ==== reading lines ==== */

struct LinesCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> lines;
};

// CR ends a line and takes an LF right behind it along; an LF elsewhere is data. NUL bytes are
// dropped from lines but still count as bytes left: in the NUL row one NUL follows the last CR LF,
// so the end test says no and an empty line is read. 0x1A ends the file only as its last byte.
TEST(ChannelRead, LinesAsTheConversionReadsThem) {
  // Where a letter that is also a hex digit follows \x1A, the literal is split in two; written as
  // one, "\x1Ab" would be read as a single longer escape.
  const LinesCase cases[] = {
      {"CR", "a\rb\r", {"a", "b"}},
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"lone LF stays in the line", "a\nb\r\n\n", {"a\nb", "\n"}},
      {"LF only: one line", "h\nr1\nr2\n", {"h\nr1\nr2\n"}},
      {"CR CR LF: an empty line", "a\r\r\nb\r\n", {"a", "", "b"}},
      {"LF CR", "a\n\rb", {"a\n", "b"}},
      {"empty lines", "\r\n\r\n\r", {"", "", ""}},
      {"NUL dropped", "a\0b\0\r\n\0"s, {"ab", ""}},
      {"NUL as the last byte", "a\r\nb\0"s, {"a", "b"}},
      {"0x1A inside a line",
       "a\x1A"
       "b\r\n",
       {"a\x1A"
        "b"}},
      {"0x1A at a line start", "\x1A\r\n", {"\x1A"}},
      {"0x1A after the last line end", "a\r\nb\r\n\x1A", {"a", "b"}},
      {"two 0x1A: only the last is the end", "a\r\n\x1A\x1A", {"a", "\x1A"}},
      {"0x1A ends a last line without line end", "a\r\nbc\x1A", {"a", "bc"}},
      {"last line without line end", "a\r\nb", {"a", "b"}},
      {"lone CR as the last byte", "a\r\nb\r", {"a", "b"}},
      {"CR then 0x1A", "a\r\x1A", {"a"}},
      {"lone CR only", "\r", {""}},
      {"only 0x1A", "\x1A", {""}},
      {"header with line end", "header\r\n", {"header"}},
      {"header without line end", "header", {"header"}},
      {"double-byte text untouched", "\x83\x5C\x8A\x7C\r\n", {"\x83\x5C\x8A\x7C"}},
  };
  for (const LinesCase& c : cases) {
    Channels ch;
    ch.open_input(c.bytes);
    EXPECT_EQ(ch.read_file(), c.lines) << c.what;
  }
}

// No line is left once the position reaches the size at opening; an end-of-file byte
// still ahead of it is read as an empty line.
TEST(ChannelRead, NoLineLeftIs54) {
  const LinesCase cases[] = {
      {"empty file", "", {}},
      {"last line without line end", "a\r\nb", {"a", "b"}},
      {"CR LF at the end", "a\r\n", {"a"}},
      {"CR at the end", "a\r", {"a"}},
      {"only 0x1A", "\x1A", {""}},
      {"0x1A after the last line end", "a\r\n\x1A", {"a", ""}},
  };
  for (const LinesCase& c : cases) {
    Channels ch;
    ch.open_input(c.bytes);
    std::vector<std::string> lines;
    // Read without the end test, which would stop before a final 0x1A. For "a\r\n\x1A" the first
    // read ends at position 3 of 4, the second takes the 0x1A as an empty line, and the third
    // finds position 4 and raises 54.
    for (std::size_t i = 0; i < c.lines.size(); ++i) lines.push_back(ch.read_line());
    EXPECT_EQ(lines, c.lines) << c.what;
    EXPECT_EQ(error_of([&] { ch.read_line(); }), 54) << c.what;
  }
}

struct LongLineCase {
  const char* what;
  std::string bytes;
  int error;  // 0: the line is 32767 bytes of "a"
};

// The limit counts the bytes that stay in the line. A dropped NUL and the final 0x1A do not count,
// so 32767 bytes followed by either still fit, while an LF or an ordinary 0x1A is byte 32768 and
// raises 15. In the last row 20000 + 1 + 20000 bytes pass the limit because LF ends no line.
TEST(ChannelRead, LongestLineIs32767Bytes) {
  const std::string longest = repeated(kLongestLine);
  const LongLineCase cases[] = {
      {"32767 and CR LF", longest + "\r\n", 0},
      {"32767 and CR", longest + "\rb", 0},
      {"32767, no line end", longest, 0},
      {"32767 and the end-of-file byte", longest + "\x1A", 0},
      {"32767 and a NUL", longest + "\0\r\n"s, 0},
      {"32768 and CR LF", longest + "a\r\n", 15},
      {"32768, no line end", longest + "a", 15},
      {"32767 and an ordinary 0x1A", longest + "\x1A\r\n", 15},
      {"32767 and an LF", longest + "\n\r\n", 15},
      {"LF-ended lines taken as one", repeated(20000) + "\n" + repeated(20000) + "\n", 15},
  };
  for (const LongLineCase& c : cases) {
    Channels ch;
    ch.open_input(c.bytes);
    std::string line;
    EXPECT_EQ(error_of([&] { line = ch.read_line(); }), c.error) << c.what;
    if (c.error == 0) {
      EXPECT_EQ(line, longest) << c.what;
    }
  }
}

TEST(ChannelRead, LinesAcrossTheReadBlockBoundary) {
  // The read block is 32768 bytes. This line and its CR LF take 32762, which leaves 6 bytes of the
  // crossing line in the first block and 94 in the second.
  const std::string first = repeated(32760, 'x');
  const std::string crossing = repeated(100, 'y');
  // 32767 bytes and a CR fill the first block exactly, so whether an LF belongs to that CR shows
  // only in the next block. Missing it would put a stray LF at the start of "next". With 32766
  // bytes and CR LF the block ends on a line end, and the end test itself has to look into the
  // next block.
  const LinesCase cases[] = {
      {"a line across the boundary",
       first + "\r\n" + crossing + "\r\nz\r\n",
       {first, crossing, "z"}},
      {"CR ends the block, LF begins the next",
       repeated(kLongestLine) + "\r\nnext\r\n",
       {repeated(kLongestLine), "next"}},
      {"CR ends the block, no LF follows",
       repeated(kLongestLine) + "\rnext\r\n",
       {repeated(kLongestLine), "next"}},
      {"CR ends the block and the file", repeated(kLongestLine) + "\r", {repeated(kLongestLine)}},
      {"0x1A alone in the next block", repeated(32766) + "\r\n\x1A", {repeated(32766)}},
      {"one ordinary byte in the next block", repeated(32766) + "\r\nX", {repeated(32766), "X"}},
      {"NUL at the end of the block",
       "x\r\n" + repeated(32764) + "\0b\r\n"s,
       {"x", repeated(32764) + "b"}},
  };
  for (const LinesCase& c : cases) {
    Channels ch;
    ch.open_input(c.bytes);
    std::vector<std::string> got;
    // Catching the error here reports it under the row's name and lets the remaining rows run.
    EXPECT_EQ(error_of([&] { got = ch.read_file(); }), 0) << c.what;
    EXPECT_EQ(got, c.lines) << c.what;
  }
}

// Lines of many lengths with both line ends, so that line ends fall at every kind of place
// relative to the block boundaries.
TEST(ChannelRead, ManyBlocksOfMixedLines) {
  std::string bytes;
  std::vector<std::string> lines;
  for (int i = 0; bytes.size() < 5 * kReadBlockSize; ++i) {
    // Lengths run through 0, 37, 74 and so on, wrapping at 997, so line ends drift across the
    // block boundaries. No line starts with an LF, so a lone CR cannot be mistaken for half of a
    // CR LF.
    lines.push_back(
        repeated(static_cast<std::size_t>(i * 37 % 997), static_cast<char>('a' + i % 26)));
    bytes += lines.back() + (i % 3 == 0 ? "\r" : "\r\n");
  }
  Channels ch;
  ch.open_input(bytes);
  EXPECT_EQ(ch.read_file(), lines);
  // Rounded up to whole blocks; the check allows one further read that finds nothing. For 163841
  // bytes that is 6 blocks and at most 7 reads, so a reader that fetched a block twice for lines
  // or end tests would soon exceed it.
  const std::size_t blocks = (bytes.size() + kReadBlockSize - 1) / kReadBlockSize;
  EXPECT_LE(ch.host.read_calls("in.txt"), static_cast<int>(blocks) + 1);
}

TEST(ChannelRead, LinesAreCutFromTheBlockInMemory) {
  Channels ch;
  ch.open_input("h\r\nr1\r\nr2\rr3\r\n\x1A");
  EXPECT_EQ(ch.read_file(), (std::vector<std::string>{"h", "r1", "r2", "r3"}));
  // The single read also serves the end tests, including the look at the final 0x1A, which is
  // already in the block.
  EXPECT_EQ(ch.host.read_calls("in.txt"), 1);
}

// The rule of a line read, a byte at a time: NUL dropped, CR (and an LF after it) or, where
// the table is made so, LF alone ends the line, 0x1A ends the file only as its last byte.
// Lines are read, as the conversion reads them, until the end test says the file is done.
std::vector<std::string> lines_by_the_rule(const std::string& file, LineEnds ends) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  const auto at_end = [&] {
    return at >= file.size() || (at + 1 == file.size() && file[at] == '\x1a');
  };
  do {
    std::string line;
    while (at < file.size()) {
      const char byte = file[at++];
      if (byte == '\0') continue;
      if (byte == '\r') {
        if (at < file.size() && file[at] == '\n') ++at;
        break;
      }
      if (byte == '\n' && ends == LineEnds::carriage_return_or_line_feed) break;
      if (byte == '\x1a' && at == file.size()) break;
      line.push_back(byte);
    }
    lines.push_back(line);
  } while (!at_end());
  return lines;
}

// Random files of ordinary bytes and the bytes that need a look, at every position of the
// eight-byte words lines are scanned in, and across the read block's end.
TEST(ChannelRead, LinesAsTheRuleCutsThemFromRandomBytes) {
  std::mt19937 random(5);
  const std::string bytes = std::string("ab\x82\xff ", 5) + std::string("\0\r\n\x1a", 4);
  std::uniform_int_distribution<std::size_t> pick(0, bytes.size() - 1);
  std::uniform_int_distribution<int> ordinary_run(0, 20);
  for (int trial = 0; trial < 400; ++trial) {
    std::string file;
    const std::size_t length = trial < 390 ? static_cast<std::size_t>(trial) : kReadBlockSize + 700;
    while (file.size() < length) {
      file.append(static_cast<std::size_t>(ordinary_run(random)), 'x');
      file.push_back(bytes[pick(random)]);
    }
    if (trial % 7 == 0) file += '\x1a';
    for (const LineEnds ends : {LineEnds::carriage_return, LineEnds::carriage_return_or_line_feed}) {
      Channels ch(false, {ends, nullptr});
      ch.open_input(file);
      if (file.empty()) continue;  // no header line to read
      ASSERT_EQ(ch.read_file(), lines_by_the_rule(file, ends)) << trial;
    }
  }
}

TEST(ChannelRead, ChannelChecks) {
  Channels ch;
  ch.open_input("a\r\n");
  ch.table.open(2, "out.mif", ChannelMode::output);
  // Output channels are at their size at opening (0), so 51 must come before 54.
  EXPECT_EQ(error_of([&] { ch.read_line(2); }), 51);
  EXPECT_EQ(error_of([&] { ch.read_line(3); }), 57);
  EXPECT_EQ(error_of([&] { ch.read_line(0); }), 50);
  EXPECT_EQ(error_of([&] { ch.read_line(256); }), 50);
  EXPECT_EQ(error_of([&] { ch.read_line(-1); }), 50);
  EXPECT_EQ(ch.host.stored["out.mif"], "");
  // The refused reads on other channels have not moved the position of channel 1.
  EXPECT_EQ(ch.read_line(), "a");
}

/* ==== line ends ==== */

struct LineEndsCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> lines;
  std::vector<LineEnd> ends;  // of each line
};

// Every line as read_file reads it, with how it ended.
std::vector<LineEnd> line_ends_of(Channels& ch, std::vector<std::string>& lines) {
  std::vector<LineEnd> ends;
  lines.push_back(ch.read_line());
  ends.push_back(ch.table.last_line_end(1));
  while (!ch.table.at_end(1) && lines.size() < 10000) {
    lines.push_back(ch.read_line());
    ends.push_back(ch.table.last_line_end(1));
  }
  return ends;
}

constexpr LineEnd kCarriageReturn = LineEnd::carriage_return;
constexpr LineEnd kLineFeed = LineEnd::line_feed;
constexpr LineEnd kEndOfFile = LineEnd::end_of_file;

// A table made for LF line ends ends a line at an LF alone too; everything else is read
// as by the console's rule.
TEST(ChannelLineEnds, LineFeedAloneEndsALineWhereTheTableIsMadeSo) {
  const std::string longest = repeated(kLongestLine);
  const LineEndsCase cases[] = {
      {"LF", "h\nr1\nr2\n", {"h", "r1", "r2"}, {kLineFeed, kLineFeed, kLineFeed}},
      {"LF and a final 0x1A", "h\nr1\n\x1A", {"h", "r1"}, {kLineFeed, kLineFeed}},
      {"no line end at the end", "h\nr1", {"h", "r1"}, {kLineFeed, kEndOfFile}},
      {"0x1A ends the last line", "h\nr1\x1A", {"h", "r1"}, {kLineFeed, kEndOfFile}},
      {"CR LF is one line end", "a\r\nb\r\n", {"a", "b"}, {kCarriageReturn, kCarriageReturn}},
      {"CR alone", "a\rb\n", {"a", "b"}, {kCarriageReturn, kLineFeed}},
      {"LF CR: two line ends", "a\n\rb", {"a", "", "b"}, {kLineFeed, kCarriageReturn, kEndOfFile}},
      {"empty lines", "\n\n", {"", ""}, {kLineFeed, kLineFeed}},
      {"NUL dropped", "a\0b\n\0"s, {"ab", ""}, {kLineFeed, kEndOfFile}},
      {"0x1A inside a line", "a\x1A" "b\n", {"a\x1A" "b"}, {kLineFeed}},
      {"the longest line", longest + "\nnext\n", {longest, "next"}, {kLineFeed, kLineFeed}},
      {"LF beginning the next read block",
       repeated(32766) + "x\nnext\n",
       {repeated(32766) + "x", "next"},
       {kLineFeed, kLineFeed}},
  };
  for (const LineEndsCase& c : cases) {
    Channels ch(false, {LineEnds::carriage_return_or_line_feed, nullptr});
    ch.open_input(c.bytes);
    std::vector<std::string> lines;
    EXPECT_EQ(line_ends_of(ch, lines), c.ends) << c.what;
    EXPECT_EQ(lines, c.lines) << c.what;
  }
}

TEST(ChannelLineEnds, ALineFeedRunOnLineIsStillTooLong) {
  Channels ch(false, {LineEnds::carriage_return_or_line_feed, nullptr});
  ch.open_input(repeated(kLongestLine + 1) + "\n");
  EXPECT_EQ(error_of([&] { ch.read_line(); }), 15);
}

// By the console's rule an LF alone is a byte of its line; the line end is told all the
// same.
TEST(ChannelLineEnds, TheConsolesRuleTellsHowEachLineEnded) {
  Channels ch;
  ch.open_input("a\nb\r\nc\rd");
  std::vector<std::string> lines;
  EXPECT_EQ(line_ends_of(ch, lines),
            (std::vector<LineEnd>{kCarriageReturn, kCarriageReturn, kEndOfFile}));
  EXPECT_EQ(lines, (std::vector<std::string>{"a\nb", "c", "d"}));
  EXPECT_EQ(error_of([&] { ch.table.last_line_end(2); }), 57);
}

// Every line read, on every input channel, once it is complete; a watch that throws ends
// the reading there.
class RecordingWatch final : public LineWatch {
 public:
  void line_read(int channel, std::string_view line) override {
    told.emplace_back(channel, std::string(line));
    if (told.size() == throw_at) throw core::BreakRequested{};
  }
  std::vector<std::pair<int, std::string>> told;
  std::size_t throw_at = 0;
};

TEST(ChannelLineWatch, IsToldEveryLineOfEveryInputChannel) {
  RecordingWatch watch;
  Channels ch(false, {LineEnds::carriage_return, &watch});
  ch.host.stored["other.txt"] = "x\r\n";
  ch.open_input("h\r\nr1\r\n\x1A");
  ch.table.open(3, "other.txt", ChannelMode::input);
  ch.read_line(1);
  ch.read_line(3);
  ch.read_line(1);
  EXPECT_EQ(watch.told,
            (std::vector<std::pair<int, std::string>>{{1, "h"}, {3, "x"}, {1, "r1"}}));
}

TEST(ChannelLineWatch, AWatchThatThrowsEndsTheReadingAtThatLine) {
  RecordingWatch watch;
  watch.throw_at = 2;
  Channels ch(false, {LineEnds::carriage_return, &watch});
  ch.open_input("h\r\nr1\r\nr2\r\n");
  EXPECT_EQ(ch.read_line(), "h");
  EXPECT_THROW(ch.read_line(), core::BreakRequested);
  EXPECT_EQ(ch.read_line(), "r2");
}

/* ==== the end-of-file test ==== */

TEST(ChannelEndTest, ConsumesNothing) {
  Channels ch;
  ch.open_input("\x1A");
  EXPECT_TRUE(ch.table.at_end(1));
  EXPECT_TRUE(ch.table.at_end(1));
  EXPECT_EQ(ch.read_line(), "") << "the 0x1A is still there to be read as an empty line";
  EXPECT_TRUE(ch.table.at_end(1));

  Channels one;
  one.open_input("x");
  EXPECT_FALSE(one.table.at_end(1));
  EXPECT_FALSE(one.table.at_end(1));
  EXPECT_EQ(one.read_line(), "x");
  EXPECT_TRUE(one.table.at_end(1));

  Channels two;
  two.open_input("\x1A\x1A");
  // The end test looks at the byte's value when one byte is left. With two left the first 0x1A is
  // data, so the line below holds it and ends at the second.
  EXPECT_FALSE(two.table.at_end(1)) << "two bytes left";
  EXPECT_EQ(two.read_line(), "\x1A");
}

TEST(ChannelEndTest, ChannelChecks) {
  Channels ch;
  ch.open_input("a\r\n");
  ch.table.open(2, "out.mif", ChannelMode::output);
  // An output channel stands at position 0 of size 0, which by position alone would be the end.
  // The mode check has to come first to give 51 instead of true.
  EXPECT_EQ(error_of([&] { ch.table.at_end(2); }), 51);
  EXPECT_EQ(error_of([&] { ch.table.at_end(3); }), 57);
  EXPECT_EQ(error_of([&] { ch.table.at_end(0); }), 50);
  EXPECT_EQ(error_of([&] { ch.table.at_end(256); }), 50);
}

// Another program changes the input while its channel is open: a line goes on past the
// old size, but the end test and the end-of-file byte go by the size at opening.
TEST(ChannelEndTest, FileGrowingAfterOpening) {
  {
    Channels ch;
    ch.open_input("abc");
    ch.host.grow("in.txt", "def\r\nghi\r\n");
    EXPECT_FALSE(ch.table.at_end(1));
    // The size at opening is 3, but the line runs on to its CR LF and leaves the position at 8.
    // That is past 3, so the end test says yes and "ghi" is not read.
    EXPECT_EQ(ch.read_line(), "abcdef");
    EXPECT_TRUE(ch.table.at_end(1));
    EXPECT_EQ(error_of([&] { ch.read_line(); }), 54);
  }
  {
    Channels ch;  // the read block already holds the old end of the file
    ch.open_input("ab\r\ncd");
    EXPECT_EQ(ch.read_line(), "ab");
    ch.host.grow("in.txt", "ef\r\nmore\r\n");
    EXPECT_FALSE(ch.table.at_end(1));
    // Two bytes were left by the old size of 6. The line does not stop where the block ran out: a
    // further read brings "ef" and the line end.
    EXPECT_EQ(ch.read_line(), "cdef");
    EXPECT_TRUE(ch.table.at_end(1));
  }
  {
    Channels ch;  // 0x1A at the old end stays the end-of-file byte
    ch.open_input("ab\r\nc\x1A");
    ch.host.grow("in.txt", "d\r\n");
    EXPECT_EQ(ch.read_line(), "ab");
    // The 0x1A is byte 6 of an old size of 6, so it ends the line here even though "d" now follows
    // it.
    EXPECT_EQ(ch.read_line(), "c");
    EXPECT_TRUE(ch.table.at_end(1));
  }
  {
    Channels ch;  // a 0x1A behind the old size is at least the last byte by it
    ch.open_input("ab\r\nc");
    EXPECT_EQ(ch.read_line(), "ab");
    ch.host.grow("in.txt",
                 "\x1A"
                 "d\r\n");
    EXPECT_EQ(ch.read_line(), "c");
    EXPECT_TRUE(ch.table.at_end(1));
  }
  {
    Channels ch;  // cut short: the one byte left by the old size cannot be read
    ch.open_input("x");
    ch.host.stored["in.txt"].clear();
    // By the old size one byte is left, but the read for it brings nothing. That counts as the end
    // and raises no error.
    EXPECT_TRUE(ch.table.at_end(1));
  }
  {
    Channels ch;  // one byte left by the old size, and it is 0x1A
    ch.open_input("ab\r\n\x1A");
    ch.host.grow("in.txt", "cd\r\n");
    EXPECT_EQ(ch.read_line(), "ab");
    EXPECT_TRUE(ch.table.at_end(1));
  }
  {
    Channels ch;  // one byte left by the old size, and it is ordinary
    ch.open_input("ab\r\nc");
    ch.host.grow("in.txt", "d\r\nef\r\n");
    EXPECT_EQ(ch.read_line(), "ab");
    EXPECT_FALSE(ch.table.at_end(1));
    // The one byte left by the old size is "c", so the end test says no. The line then takes in
    // the appended "d" up to the CR LF, which puts the position past the old size and leaves "ef"
    // unread.
    EXPECT_EQ(ch.read_line(), "cd");
    EXPECT_TRUE(ch.table.at_end(1));
  }
}

struct ShortFileCase {
  const char* what;
  std::string bytes;     // what the file gives
  std::uint64_t length;  // what the file system says its length is
  std::vector<std::string> lines;
};

// A file that gives fewer bytes than its length at opening said (a system file that
// says 4096 and holds a few bytes; a file cut short since): the read that finds nothing
// is the end of the file. The lines it gave are read and the end test says end, with no
// empty line read from behind its end, so the record loop ends as at any end of file.
TEST(ChannelEndTest, FileGivingLessThanItsLength) {
  // The position stays below the reported length, so the end cannot be told from the length alone.
  // An 0x1A at byte 5 of a reported 4096 is not the last byte and stays in the line. A file that
  // gives nothing yields one empty line, not 54, because by its length something was left to read.
  const ShortFileCase cases[] = {
      {"lines with CR LF", "h\r\nr1\r\nr2\r\n", 4096, {"h", "r1", "r2"}},
      {"a last line without line end", "h\r\nr1", 4096, {"h", "r1"}},
      {"LF only, as a system file", "0-14\n", 4096, {"0-14\n"}},
      {"nothing at all", "", 4096, {""}},
      {"a lone CR at the end", "h\r\nr\r", 4096, {"h", "r"}},
      {"0x1A before the end is ordinary", "h\r\nr\x1A", 4096, {"h", "r\x1A"}},
      {"one byte short", "h\r\nr\r\n", 8, {"h", "r"}},
      {"the last line ends with the read block",
       repeated(32766) + "\r\n",
       100000,
       {repeated(32766)}},
      {"the last line runs to the read block's end",
       "h\r\n" + repeated(32765),
       100000,
       {"h", repeated(32765)}},
  };
  for (const ShortFileCase& c : cases) {
    Channels ch;
    ch.host.stored["in.txt"] = c.bytes;
    // Has to be set before the open, since the table asks for the length there.
    ch.host.report_length("in.txt", c.length);
    ch.table.open(1, "in.txt", ChannelMode::input);
    const std::vector<std::string> got = ch.read_file();
    ASSERT_EQ(got.size(), c.lines.size()) << c.what;
    EXPECT_EQ(got, c.lines) << c.what;
    EXPECT_TRUE(ch.table.at_end(1)) << c.what << ": still the end";
    EXPECT_EQ(error_of([&] { ch.read_line(); }), 54) << c.what << ": no line left";
    // For a small file this allows two reads, one that brings the bytes and one that finds
    // nothing. The end tests and the refused read above must then rely on what was found and not
    // ask the file system again.
    EXPECT_LE(ch.host.read_calls("in.txt"), static_cast<int>(c.bytes.size() / kReadBlockSize) + 2)
        << c.what << ": the end is found once";
  }
}

// The file is cut short while it is read, beyond the part the read block holds: at a
// line end, inside a line, and at its first byte still unread.
TEST(ChannelEndTest, FileCutShortWhileRead) {
  std::string bytes;
  std::vector<std::string> lines;
  for (int i = 0; bytes.size() < 3 * kReadBlockSize; ++i) {
    const std::string number = std::to_string(i);
    // A five-digit number and 93 filler bytes make 98, and 100 with CR LF. The numbers make lines
    // distinct, so a lost or repeated one shows in the comparison.
    lines.push_back(repeated(5 - number.size(), '0') + number + repeated(93, 'r'));
    bytes += lines.back() + "\r\n";
  }
  const std::size_t line_bytes = lines.front().size() + 2;
  // With 100-byte lines the cuts fall at 40000, 40050 and 32768. None lies inside the first block,
  // so what is already in memory stays valid.
  const std::size_t cuts[] = {400 * line_bytes, 400 * line_bytes + 50, kReadBlockSize};
  for (const std::size_t cut : cuts) {
    Channels ch;
    ch.open_input(bytes);
    // This read fills the first block before the file is cut, so the reader learns of the cut only
    // at its next read.
    EXPECT_EQ(ch.read_line(), lines.front());
    ch.host.shrink("in.txt", cut);
    std::vector<std::string> got{lines.front()};
    while (!ch.table.at_end(1) && got.size() < 2 * lines.size()) got.push_back(ch.read_line());
    std::vector<std::string> expected(lines.begin(),
                                      lines.begin() + static_cast<long>(cut / line_bytes));
    // The cut line still comes out as a last line without line end. A cut at 40050 gives 400 whole
    // lines and 50 bytes more; one at 32768 gives 327 lines and the 68 bytes from 32700 on. At
    // 40000 nothing is left over, and no empty line may appear.
    if (cut % line_bytes != 0)
      expected.push_back(bytes.substr(cut / line_bytes * line_bytes, cut % line_bytes));
    ASSERT_EQ(got.size(), expected.size()) << "cut at " << cut;
    EXPECT_EQ(got, expected) << "cut at " << cut;
  }
}

/* ==== writing ==== */

TEST(ChannelWrite, OneHostWritePerRequestExactlyAsGiven) {
  Channels ch;
  ch.table.open(2, "out.mif", ChannelMode::output);
  ch.write(2, "");
  EXPECT_EQ(ch.host.write_calls("out.mif"), 0) << "an empty run writes nothing";
  ch.write(2, "Version 300\r\n");
  // Bytes that reading drops or treats specially go out unchanged. The s suffix keeps the NUL
  // inside the string; a plain literal would end there when converted.
  ch.write(2, "a\0\x1A\n\r\x83\x5C"s);
  ch.write(2, "x");
  // Three non-empty runs make three host writes: requests are neither joined nor held back until
  // closing.
  EXPECT_EQ(ch.host.write_calls("out.mif"), 3);
  EXPECT_EQ(ch.host.stored["out.mif"], "Version 300\r\na\0\x1A\n\r\x83\x5Cx"s);
}

TEST(ChannelWrite, InputChannelIsError51UnlessTheRunIsEmpty) {
  Channels ch;
  ch.open_input("a\r\n");
  // output_channel accepts an open input channel; the mode is checked in the write itself, after
  // the test for an empty run.
  EXPECT_EQ(error_of([&] { ch.write(1, ""); }), 0) << "an empty run does nothing at all";
  EXPECT_EQ(error_of([&] { ch.write(1, "x"); }), 51);
  EXPECT_EQ(ch.host.stored["in.txt"], "a\r\n");
  EXPECT_EQ(ch.host.write_calls("in.txt"), 0);
}

TEST(ChannelWrite, NamingTheChannel) {
  Channels ch;
  EXPECT_EQ(error_of([&] { ch.table.output_channel(0); }), 50);
  EXPECT_EQ(error_of([&] { ch.table.output_channel(256); }), 50);
  EXPECT_EQ(error_of([&] { ch.table.output_channel(2); }), 57);
}

TEST(ChannelWrite, RefusedWriteLeavesEarlierBytes) {
  Channels ch;
  ch.table.open(2, "out.mif", ChannelMode::output);
  ch.write(2, "Version 300\r\n");
  ch.host.refuse_next(Request::write, 112, ENOSPC);
  EXPECT_EQ(error_of([&] { ch.write(2, "Charset \"WindowsJapanese\"\r\n"); }), 67);
  EXPECT_EQ(ch.host.stored["out.mif"], "Version 300\r\n");
  ch.table.close_all();
  // The refusal was used up by the second run, so the end-of-file byte goes through at closing and
  // follows directly on the last accepted bytes.
  EXPECT_EQ(ch.host.stored["out.mif"], "Version 300\r\n\x1A");
}

/* ==== closing ==== */

TEST(ChannelClose, OutputGetsOneEndOfFileByteInputIsUntouched) {
  Channels ch;
  ch.open_input("a\r\n");
  ch.table.open(2, "out.mif", ChannelMode::output);
  ch.write(2, "abc\r\n");
  ch.table.close(2);
  ch.table.close(1);
  EXPECT_EQ(ch.host.stored["out.mif"], "abc\r\n\x1A");
  // One write for the line and a separate one for the end-of-file byte.
  EXPECT_EQ(ch.host.write_calls("out.mif"), 2);
  EXPECT_EQ(ch.host.stored["in.txt"], "a\r\n");
  EXPECT_EQ(ch.host.write_calls("in.txt"), 0);
  EXPECT_EQ(ch.host.open_handles(), 0);
  EXPECT_FALSE(ch.table.is_open(1));
  EXPECT_FALSE(ch.table.is_open(2));
  EXPECT_EQ(error_of([&] { ch.write(2, "x"); }), 57) << "the slot is free again";
}

TEST(ChannelClose, CloseAllGoesUpFrom1To255) {
  Channels ch;
  ch.host.stored["in.txt"] = "h\r\nr\r\n";
  // Opened out of order, and the input on channel 1 last, so the closing order checked below can
  // come only from the channel numbers and not from the order of opening.
  const int outputs[] = {8, 255, 2, 128, 6, 4};
  for (const int channel : outputs) {
    ch.table.open(channel, "ch" + std::to_string(channel), ChannelMode::output);
  }
  ch.table.open(1, "in.txt", ChannelMode::input);
  ch.write(2, "header\r\n");
  ch.write(255, "last");
  ch.table.close_all();

  EXPECT_EQ(ch.host.closed,
            (std::vector<std::string>{"in.txt", "ch2", "ch4", "ch6", "ch8", "ch128", "ch255"}));
  EXPECT_EQ(ch.host.stored["ch2"], "header\r\n\x1A");
  EXPECT_EQ(ch.host.stored["ch255"], "last\x1A");
  for (const char* never_written : {"ch4", "ch6", "ch8", "ch128"}) {
    EXPECT_EQ(ch.host.stored[never_written], "\x1A") << never_written;
  }
  EXPECT_EQ(ch.host.stored["in.txt"], "h\r\nr\r\n");
  for (const int channel : outputs) EXPECT_FALSE(ch.table.is_open(channel)) << channel;
  EXPECT_FALSE(ch.table.is_open(1));
  EXPECT_EQ(ch.host.open_handles(), 0);
}

TEST(ChannelClose, RefusedEndOfFileByteIsIgnored) {
  Channels ch;
  ch.table.open(2, "out.mif", ChannelMode::output);
  ch.write(2, "abc");
  // Armed after "abc" is written, so the refusal meets the end-of-file byte that closing writes.
  ch.host.refuse_next(Request::write, 39, ENOSPC);
  // Closing goes on past the refusal: no error comes out, the file merely lacks its last byte, and
  // both the handle and the channel are still released.
  EXPECT_EQ(error_of([&] { ch.table.close_all(); }), 0);
  EXPECT_EQ(ch.host.stored["out.mif"], "abc");
  EXPECT_FALSE(ch.table.is_open(2));
  EXPECT_EQ(ch.host.open_handles(), 0);
}

}  // namespace
}  // namespace zubrik::textio
