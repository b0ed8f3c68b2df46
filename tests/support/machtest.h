// MACHTEST, the machine's own test program: draws in the graphics mode,
// echoes keys, marks clicks, and ends on Esc. Used by the tests of the
// machine, the interpreter and the window.
#pragma once
#include <string>

namespace pc {
class Machine;
}

namespace testsupport {

int MachTestMain(pc::Machine& m, const std::string& tail);

}  // namespace testsupport
