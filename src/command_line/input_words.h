// The words of the failure lines about how a file read, for "FILE: not converted: ...":
// lines ending both in CR and in LF alone, and a file that changed while it was read.
#pragma once

#include <string>

#include "command_line/item_count_scan.h"
#include "command_line/reading_check.h"

namespace zubrik::command_line {

// "its lines end in CR LF (line 1) and in LF alone (line 7): ..."
std::string mixed_line_ends_text(const MixedLineEnds& line_ends);

// "it changed while it was read (line 1139 has 96 bytes, ...); its outputs end there, ..."
std::string changed_text(const ReadingChange& change);

}  // namespace zubrik::command_line
