// What a day's run would meet on this machine, asked of the file system
// without changing anything: no directory of the asking process is changed
// and nothing is started. The checker follows each day's run through it.
#pragma once

#include <memory>
#include <string>

#include "host/host_services.h"

namespace wochlauf {

// What a command line would meet. A drive or directory change that would fail
// is ChangeFailed, exactly as the interpreter would answer it; a program the
// interpreter would not find still Ran: the interpreter reports that itself.
struct MachineAnswer {
  enum class Missing { Nothing, Drive, Directory, Program };
  CommandOutcome outcome = CommandOutcome::Ran;
  Missing missing = Missing::Nothing;
  std::string name;  // what is missing, as the command line names it
};

// One run's drives and directories, starting where the host starts a run.
class MachineView {
 public:
  virtual ~MachineView() = default;
  // The line as the interpreter would take it. A change that would take
  // effect is kept for the lines after it; one that would fail changes
  // nothing. A word the view cannot resolve (shell syntax, a variable, a
  // built-in of the interpreter) is never reported missing. The answer is
  // the view's or its machine's own: it holds until the next look of any
  // view of the same machine, so a caller that keeps it copies it.
  virtual const MachineAnswer& look(const std::string& commandLine) = 0;
  // As HostInterpreter::currentDirectory after the lines looked at so far.
  virtual std::string currentDirectory() = 0;
};

class HostMachine {
 public:
  virtual ~HostMachine() = default;
  // A fresh view at the host's start drive and directory. The views share
  // what the machine keeps: it must outlive them.
  virtual std::unique_ptr<MachineView> viewFromStart() = 0;
};

}  // namespace wochlauf
