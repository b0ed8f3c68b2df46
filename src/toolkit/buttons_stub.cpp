// Placeholder until this part is written; delete this file when it is.
#include <cstdlib>

#include "flow/state.h"
#include "pc/machine.h"
#include "toolkit/buttons.h"

namespace quib {

void FillHitRects(State& s) {}
void PlaceButton(State& s, int x, int y, std::string_view label) {}
void DrawTitleButton(State& s, int x, int y) {}
void DrawPressed(State& s, int index) {}
void DrawReleased(State& s, int index) {}
bool PointInRect(const State& s, int x, int y, int index) { return {}; }

}  // namespace quib
