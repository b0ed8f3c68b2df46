// Placeholder until this part is written; delete this file when it is.
#include <cstdlib>

#include "flow/state.h"
#include "pc/machine.h"
#include "flow/quib.h"

namespace quib {

int QuibMain(pc::Machine& m, const std::string& tail) { return {}; }
void InitTablesAndSound(State& s) {}
[[noreturn]] void QuitProgram(State& s) { std::abort(); }
void ShutDownSound(State& s) {}

}  // namespace quib
