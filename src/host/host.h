// The one interface through which the portable code reaches its host, chosen once at
// start (in the spirit of SQLite's VFS: a few plain interfaces, one implementation per
// platform, an in-memory one in unit tests).
#pragma once

#include "host/host_files.h"
#include "host/host_process.h"
#include "host/host_window.h"

namespace zubrik::host {

struct Host {
  HostFiles& files;
  HostWindow& window;
  HostProcess& process;
};

}  // namespace zubrik::host
