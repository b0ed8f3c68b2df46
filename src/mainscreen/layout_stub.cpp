// Placeholder until this part is written; delete this file when it is.
#include <cstdlib>

#include "flow/state.h"
#include "pc/machine.h"
#include "mainscreen/layout.h"

namespace quib {

void DrawMainFrame(State& s, std::string_view path) {}
void DrawFileGrid(State& s) {}
void DrawEmptyCell(State& s, int cell) {}
void DrawUntaggedCell(State& s, int cell, std::string_view name) {}
void DrawTaggedCell(State& s, int cell, std::string_view name) {}
void PaintTagged(State& s, int cell, std::string_view name) {}
void PaintUntagged(State& s, int cell, std::string_view name) {}

}  // namespace quib
