// The file system of one file's conversion, watching its four outputs as the run creates
// them. Each output's identity is noted as it is created, so that the file is reported
// converted only while its output names still name the files it wrote: another
// conversion of the same outputs, or anybody removing one, makes the file fail instead.
//
// With --replace each output is created, exclusively, under a temporary name beside its
// own (HostCommandLine::temporary_name: the telling form, or the brief one where the
// output's name leaves no room for that) and renamed over the earlier output only once the
// conversion has completed; a run that fails or is stopped leaves the earlier outputs as
// they were and removes its temporary files. Names are CP932, as the channels have them.
//
// Held until complete (--into, whose outputs gather several files): the outputs are
// created under temporary names as with --replace, also without it, so that no output
// is partial at its own name; without --replace each is put in place only while its name
// is still free, and a settlement that cannot put all of them in place takes back the
// ones it had put.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/forwarding_files.h"
#include "host/host_command_line.h"

namespace zubrik::command_line {

class OutputFiles final : public host::ForwardingFiles {
 public:
  // `names`: the four output names, in the order the run creates them.
  OutputFiles(host::HostFiles& files, host::HostCommandLine& command_line,
              const std::vector<std::string>& names, bool replacing,
              bool held_until_complete = false);

  host::HostResult<host::FileHandle> create_new(std::string_view name) override;

  // For a run that completed, once every output is closed: with --replace the temporary
  // files put in place, in the order of the names; then each output name must name the
  // file created for it. Nothing when it all holds; else why not (the locale's character
  // set), the outputs left as they then are.
  std::optional<std::string> settle();

  // For a run that did not complete, once every output is closed: with --replace its
  // temporary files are removed, and the note says so; else nothing to do or say (the
  // outputs end where the run ended).
  std::string discard();

  // For a conversion begun again from its start (a file first tried on several threads,
  // parallel_conversion.h), once every output is closed: removes every file created so
  // far, the outputs or with --replace their temporary files, each only while its name
  // still names the file created, and forgets them.
  void withdraw();

 private:
  struct Output {
    std::string name;
    std::string created_as;                      // the temporary name with --replace, else name
    std::optional<host::FileIdentity> identity;  // of the file created, once it is
  };

  host::HostResult<host::FileHandle> create_temporary(Output& output);
  // Removes the temporary files of outputs[first...]; the names of any that stay.
  std::vector<std::string> remove_temporaries(std::size_t first);
  std::optional<std::string> place_held(std::size_t index);
  void take_back_placed(std::size_t count);
  std::string listed(const std::vector<std::string>& names);
  std::string shown(std::string_view name) const;

  host::HostCommandLine& command_line_;
  std::vector<Output> outputs_;
  bool replacing_;
  bool temporaries_;  // created under temporary names: replacing, or held until complete
  bool held_;
};

}  // namespace zubrik::command_line
