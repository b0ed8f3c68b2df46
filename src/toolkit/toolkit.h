// What the toolkit works on: the machine, the hit table of the screen shown
// and the references to the BIOS fonts. The program-wide state is one.
#pragma once
#include <array>

#include "common/machine_ref.h"
#include "toolkit/buttons.h"
#include "toolkit/text.h"

namespace quib {

struct Toolkit : virtual MachineRef {
  explicit Toolkit(pc::Machine& machine) : MachineRef(machine) {}
  std::array<ButtonRect, 107> hitRects{};  // entries 1-106
  FontRefs fontRefs;
};

}  // namespace quib
