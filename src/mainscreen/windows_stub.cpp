// Placeholder until this part is written; delete this file when it is.
#include <cstdlib>

#include "flow/state.h"
#include "pc/machine.h"
#include "mainscreen/windows.h"

namespace quib {

void ShowAboutWindow(State& s) {}
void ShowHelpWindow(State& s) {}
void ShowFileInfoWindow(State& s, int x, int y) {}
void WaitForAnyInput(State& s) {}

}  // namespace quib
