// The window as the user left it, kept between starts: its size, its place
// and whether it was fullscreen, in one small text file in the state folder
// ($XDG_STATE_HOME/quib/window).
#pragma once
#include <string>

namespace host {

struct WindowState {
  int x = 0, y = 0;  // the top-left corner of the window's inside on the desktop
  int w = 640, h = 480;
  bool fullscreen = false;
};

// False when there is no such file or it does not hold a usable state.
bool LoadWindowState(const std::string& file, WindowState& state);
// Writes the file anew in one step (a temporary file renamed over it),
// making its folder when needed. False when it cannot.
bool SaveWindowState(const std::string& file, const WindowState& state);

}  // namespace host
