// The interfaces through which the portable code reaches its host, chosen once at start
// (in the spirit of SQLite's VFS: a few plain interfaces, one implementation per
// platform, in-memory ones in unit tests). The console's window is opened by the program
// start through HostProcess.
#pragma once

#include "host/host_files.h"
#include "host/host_message_library.h"
#include "host/host_process.h"
#include "host/host_settings.h"
#include "host/host_window.h"

namespace zubrik::host {

struct Host {
  HostFiles& files;
  HostProcess& process;
  HostSettings& settings;
  HostMessageLibrary& message_library;
};

}  // namespace zubrik::host
