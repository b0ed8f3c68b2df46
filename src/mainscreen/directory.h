// The "Change Directory" dialog: a new MOD directory typed by the user,
// checked for MOD files and saved.
#pragma once

namespace quib {

struct State;

enum class DirectoryOutcome {
  Kept,     // Esc, or Enter on an empty entry: nothing changed
  Changed,  // a directory with MOD files was accepted: `ModPath` is it, and saved
};

// Opens over the main screen's lower left (or an empty screen) and leaves
// the screen as it found it.
DirectoryOutcome DirectoryDialog(State& s);

}  // namespace quib
