// Placeholder until this part is written; delete this file when it is.
#include <cstdlib>

#include "flow/state.h"
#include "pc/machine.h"
#include "mainscreen/events.h"

namespace quib {

void RunMainScreen(State& s, std::vector<std::string>& list, int& count, int rows, int columns, int nameWidth, int firstRowY, std::array<int, 9>& columnX, int& state, int& cursorIndex, int spare1, int spare2, const std::string& path, int& page) {}
void DispatchClick(State& s, int x, int y, int& page, int count) {}
void DrawPage(State& s) {}

}  // namespace quib
