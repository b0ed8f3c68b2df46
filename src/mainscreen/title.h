// The title screen of a fresh start.
#pragma once

namespace quib {

struct State;

void ShowTitleScreen(State& s);

}  // namespace quib
