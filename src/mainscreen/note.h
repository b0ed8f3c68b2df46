// A short note at the bottom left of the screen, in a panel of the pause
// panel's shape: shown for two seconds, then what was there comes back.
// For things the user must know that need no answer (a play run that cannot
// go on, settings that could not be saved).
#pragma once
#include <string_view>

namespace quib {

struct State;
struct Toolkit;

// The panel's frame: white, with a sunken bevel.
void DrawNotePanel(Toolkit& s);
void ShowNote(State& s, std::string_view message);

}  // namespace quib
