// Placeholder until this part is written; delete this file when it is.
#include <cstdlib>

#include "flow/state.h"
#include "pc/machine.h"
#include "catalogue/modinfo.h"

namespace quib {

void ReadModInfo(State& s, int index, int& beyond, int count) {}

}  // namespace quib
