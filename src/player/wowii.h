// WOWII, the module player run by the play batch file.
#pragma once
#include <string>

namespace pc {
class Machine;
}

namespace player {

// The program's entry point, as the command interpreter runs it.
int WowiiMain(pc::Machine& m, const std::string& tail);

}  // namespace player
