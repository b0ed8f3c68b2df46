// The Help, About and File Information windows.
#pragma once

namespace quib {

struct State;

void ShowAboutWindow(State& s);
void ShowHelpWindow(State& s);
void ShowFileInfoWindow(State& s, int x, int y);
void WaitForAnyInput(State& s);

}  // namespace quib
