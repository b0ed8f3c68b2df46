// Placeholder until this part is written; delete this file when it is.
#include <cstdlib>

#include "flow/state.h"
#include "pc/machine.h"
#include "toolkit/input.h"

namespace quib {

int MouseReset(State& s) { return {}; }
void ShowPointer(State& s) {}
void HidePointer(State& s) {}
void GetPointerPos(State& s, int& x, int& y) {}
void SetPointerPos(State& s, int x, int y) {}
void GetPresses(State& s, int& left, int& right) {}
void LimitPointer(State& s, int x1, int y1, int x2, int y2) {}
void SetPointerShape(State& s, int n) {}
void PollKey(State& s, int& ascii, int& scan) {}
std::string GetKeyString(State& s) { return {}; }
void StuffKeyboard(State& s, std::string_view text) {}
void WaitSeconds(State& s, int n) {}

}  // namespace quib
