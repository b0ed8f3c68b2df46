// Mouse and keyboard input, the keystrokes left for the next program, and
// waits in clock ticks.
#pragma once
#include <string>
#include <string_view>

namespace quib {

struct State;

int MouseReset(State& s);
void ShowPointer(State& s);
void HidePointer(State& s);
void GetPointerPos(State& s, int& x, int& y);
void SetPointerPos(State& s, int x, int y);
void GetPresses(State& s, int& left, int& right);
void LimitPointer(State& s, int x1, int y1, int x2, int y2);
void SetPointerShape(State& s, int n);
void PollKey(State& s, int& ascii, int& scan);
std::string GetKeyString(State& s);
void StuffKeyboard(State& s, std::string_view text);
void WaitSeconds(State& s, int n);

}  // namespace quib
