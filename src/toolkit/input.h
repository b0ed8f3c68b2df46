// Mouse and keyboard input, the keystrokes left for the next program, and
// waits in clock ticks.
#pragma once
#include <string>
#include <string_view>

namespace quib {

struct Toolkit;

int MouseReset(Toolkit& s);
void ShowPointer(Toolkit& s);
void HidePointer(Toolkit& s);
void GetPointerPos(Toolkit& s, int& x, int& y);
void SetPointerPos(Toolkit& s, int x, int y);
void GetPresses(Toolkit& s, int& left, int& right);
void LimitPointer(Toolkit& s, int x1, int y1, int x2, int y2);
void SetPointerShape(Toolkit& s, int n);
void PollKey(Toolkit& s, int& ascii, int& scan);
std::string GetKeyString(Toolkit& s);
void StuffKeyboard(Toolkit& s, std::string_view text);
void WaitSeconds(Toolkit& s, int n);

}  // namespace quib
