// The program's own modules (HostCommandLine::load_module) on POSIX: found only beside
// the running program (its path from /proc/self/exe, the build tree's case) or in the
// installation's library folder at its fixed place from the program's folder
// (<prefix>/lib/zubrik01 from <prefix>/bin), never through the current folder, an
// argument or the environment (no dlopen(3) search path is used: the path is whole).
//
// The file is opened first and judged by what was opened (fstat on the descriptor), and
// dlopen(3) loads that same file through /proc/self/fd, so a name changed in between
// loads nothing else. Loaded only when it is a regular file, owned by root or by the
// user running the program, and writable by its owner alone: code that someone else could
// have written is never run.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "host/host_command_line.h"

namespace zubrik::host::posix {

class ModuleLoader {
 public:
  // `installed_folder`: the library folder relative to the program's folder
  // ("../lib/x86_64-linux-gnu/zubrik01"); empty for none.
  explicit ModuleLoader(std::string installed_folder);

  ModuleEntry load(std::string_view file_name, std::string_view entry_name);

 private:
  ModuleEntry load_from(const std::string& path, std::string_view entry_name);

  std::string installed_folder_;
  std::map<std::string, ModuleEntry, std::less<>> loaded_;  // by file and entry name
};

}  // namespace zubrik::host::posix
