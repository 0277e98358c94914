// A name (a file's or an output's) as a failure line shows it, in the locale's character
// set: as it is when a POSIX shell would take it so, else quoted as `ls` quotes names in
// its shell-escape style, so that the line stays one line of valid text that can be
// pasted back into a shell:
//
//   data/b.txt          data/b.txt                 nothing to quote
//   my data/b.txt       'my data/b.txt'            a blank or a shell character: '...'
//   it's.txt            "it's.txt"                 a single quote, nothing else to escape
//   it's $5.txt         'it'\''s $5.txt'           a single quote among shell characters
//   a<LF>b.txt          'a'$'\n''b.txt'            a control character: $'\n'
//   a<FF>b.txt          'a'$'\377''b.txt'          a byte that is no character: octal
//
// Control characters are C0, DEL, C1 and the line and paragraph separators U+2028 and
// U+2029 (which some terminals break lines at): \a \b \t \n \v \f \r by letter, the
// others as octal bytes, like every byte that begins no character. Every other character
// is shown as it is, whatever its script.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/host_command_line.h"

namespace zubrik::command_line {

// `characters`: the name divided by the locale's character set (their lengths add up to
// the name's).
std::string quoted_name(std::string_view name,
                        const std::vector<host::LocaleCharacter>& characters);

// The same, the name divided by the host.
std::string quoted_name(std::string_view name, host::HostCommandLine& command_line);

// A name inside a sentence of a usage error, always in quotes: 'data/b.txt' where
// quoted_name shows it as it is, else as quoted_name quotes it.
std::string name_in_quotes(std::string_view name, host::HostCommandLine& command_line);

}  // namespace zubrik::command_line
