// Learning the start drive and directory from the interpreter's own listing,
// and returning there at the normal end of a run.
#pragma once

namespace wochlauf {

struct RunContext;

void probeStartDirectory(RunContext& ctx);
void restoreStartDirectory(RunContext& ctx);

}  // namespace wochlauf
