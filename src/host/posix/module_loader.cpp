/*
 * Finds a module file by bare name, checks it, loads it with dlopen and hands back the address of
 * one named entry, or a refusal with its reason. A load tries the program's own folder first and
 * the installed folder only when nothing is there. Each outcome, refusals included, is remembered
 * in the loader, so a repeated request touches no file. Failures travel back as values in the
 * entry, not as exceptions.
 */
#include "host/posix/module_loader.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

namespace zubrik::host::posix {
namespace {

// The folder of the running program, from the kernel's link to its file.
std::optional<std::string> program_folder() {
  std::string path(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  // readlink cuts a long target silently and adds no terminator, so a result that fills all 4096
  // bytes counts as cut and is dropped.
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return std::nullopt;
  path.resize(static_cast<std::size_t>(length));
  const std::size_t slash = path.rfind('/');
  if (path.front() != '/' || slash == std::string::npos) return std::nullopt;
  // "/opt/bin/tool" gives "/opt/bin"; for "/tool" the slash is at 0 and is kept, as the folder
  // would otherwise be empty.
  path.resize(slash == 0 ? 1 : slash);
  return path;
}

// Why code in a file of this status may not be run; nothing when it may.
std::optional<std::string> unsafe_because(const struct stat& status) {
  if (!S_ISREG(status.st_mode)) return "it is not a regular file";
  if (status.st_uid != 0 && status.st_uid != geteuid()) {
    return "it is owned by another user than root and the one running zubrik01";
  }
  if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return "others than its owner may write it";
  }
  return std::nullopt;
}

ModuleEntry refused(ModuleRefusal refusal, const std::string& path, std::string reason) {
  ModuleEntry entry;
  entry.refusal = refusal;
  entry.path = path;
  entry.reason = std::move(reason);
  return entry;
}

}  // namespace

ModuleLoader::ModuleLoader(std::string installed_folder)
    : installed_folder_(std::move(installed_folder)) {}

ModuleEntry ModuleLoader::load(std::string_view file_name, std::string_view entry_name) {
  // The NUL keeps the pair apart: "ab" with "c" and "a" with "bc" get different keys.
  std::string key = std::string(file_name) + '\0' + std::string(entry_name);
  if (const auto found = loaded_.find(key); found != loaded_.end()) return found->second;
  ModuleEntry entry;
  const std::optional<std::string> folder = program_folder();
  if (folder && !file_name.empty() && file_name.find('/') == std::string_view::npos) {
    std::string beside = *folder + '/' + std::string(file_name);
    entry = load_from(beside, entry_name);
    // Only absence leads on to the installed folder; a file that is present but refused ends the
    // search with its refusal.
    if (entry.refusal == ModuleRefusal::absent && !installed_folder_.empty()) {
      entry = load_from(*folder + '/' + installed_folder_ + '/' + std::string(file_name),
                        entry_name);
    }
  }
  loaded_.emplace(std::move(key), entry);
  return entry;
}

ModuleEntry ModuleLoader::load_from(const std::string& path, std::string_view entry_name) {
  // Not waiting on a FIFO or a device: only a regular file is loaded.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (descriptor < 0) {
    // ENOTDIR, a path component that is no folder, counts as absence like ENOENT; other errors,
    // such as EACCES, are reported.
    if (errno == ENOENT || errno == ENOTDIR) return refused(ModuleRefusal::absent, "", "");
    return refused(ModuleRefusal::unloadable, path, std::strerror(errno));
  }
  struct stat status {};
  std::optional<std::string> unsafe =
      fstat(descriptor, &status) == 0 ? unsafe_because(status) : std::strerror(errno);
  if (unsafe) {
    ::close(descriptor);
    return refused(ModuleRefusal::unsafe, path, *unsafe);
  }
  const std::string opened = "/proc/self/fd/" + std::to_string(descriptor);
  void* module = dlopen(opened.c_str(), RTLD_NOW | RTLD_LOCAL);
  ::close(descriptor);
  if (module == nullptr) {
    // dlerror(3) names the file as it was opened: "/proc/self/fd/N: invalid ELF header".
    const char* text = dlerror();
    std::string error = text != nullptr ? text : "";
    // The 2 covers the colon and space; the caller gets the real name in the entry's path instead.
    if (error.starts_with(opened + ": ")) error.erase(0, opened.size() + 2);
    return refused(ModuleRefusal::unloadable, path, error.empty() ? "dlopen failed" : error);
  }
  // The copy supplies the terminating NUL that dlsym needs and a string_view need not have.
  void* function = dlsym(module, std::string(entry_name).c_str());
  if (function == nullptr) {
    dlclose(module);
    return refused(ModuleRefusal::unloadable, path, "it has no " + std::string(entry_name));
  }
  ModuleEntry entry;
  entry.entry = function;
  entry.refusal = ModuleRefusal::none;
  entry.path = path;
  return entry;  // never unloaded: the module's objects live as long as the process
}

}  // namespace zubrik::host::posix
