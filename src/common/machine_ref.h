// The machine the program's parts run on. Each part's own state that needs
// the machine derives from this, virtually, so that the program state that
// gathers them all holds one machine reference.
#pragma once

namespace pc {
class Machine;
}

namespace quib {

struct MachineRef {
  explicit MachineRef(pc::Machine& machine) : m(machine) {}
  pc::Machine& m;
};

}  // namespace quib
