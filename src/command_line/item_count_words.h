// The command line's words for the item count's finding: why a file is refused, naming
// the options that would convert it, and what is worth saying of a file converted anyway.
#pragma once

#include <string>

#include "conversion/item_count_finder.h"

namespace zubrik::command_line {

// Why the file is refused, for a finding that refuses it; `records` are the lengths the
// finding was made from, which some refusals list.
std::string refusal_text(const conversion::ItemCountFinding& finding,
                         const conversion::RecordLengths& records);

// What is worth saying of a converted file, after "converted although "; empty when there
// is nothing to say.
std::string note_text(const conversion::ItemCountFinding& finding);

}  // namespace zubrik::command_line
