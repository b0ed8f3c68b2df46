// The program QUIB: start-up, resume, the main loop and quitting.
#pragma once
#include <string>

namespace pc {
class Machine;
}

namespace quib {

struct State;

// The program's entry point, as the command interpreter runs it.
int QuibMain(pc::Machine& m, const std::string& tail);

void InitTablesAndSound(State& s);
[[noreturn]] void QuitProgram(State& s);
// Shuts the sound down in the order every way out uses.
void ShutDownSound(State& s);

}  // namespace quib
