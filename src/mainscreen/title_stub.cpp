// Placeholder until this part is written; delete this file when it is.
#include <cstdlib>

#include "flow/state.h"
#include "pc/machine.h"
#include "mainscreen/title.h"

namespace quib {

void ShowTitleScreen(State& s) {}

}  // namespace quib
