// zubrik01 on POSIX: the host's files, the pipe window and the process services, then
// the program start.
#include <unistd.h>

#include "console/program.h"
#include "conversion/conversion_run.h"
#include "host/posix/pipe_window.h"
#include "host/posix/posix_files.h"
#include "host/posix/posix_process.h"

int main() {
  zubrik::host::posix::PosixFiles files;
  zubrik::host::posix::PipeWindow window(STDIN_FILENO, STDOUT_FILENO, isatty(STDIN_FILENO) == 1);
  zubrik::host::posix::PosixProcess process;
  zubrik::host::Host host{files, window, process};
  return zubrik::console::program_start(host, zubrik::conversion::conversion_run);
}
