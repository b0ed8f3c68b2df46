// The automation script: one command per line, '#' starts a comment.
//
//   wait SECONDS          let the machine run
//   move X Y              put the hand on screen pixel (X, Y)
//   click [left|right]    press, hold 25 ms, release
//   key NAME              one key: a character, or Esc Enter Backspace Tab
//                         Space Up Down Left Right Home End PgUp PgDn Ins
//                         Del F1..F12
//   type TEXT             the characters of TEXT, one key every 50 ms
//   shot FILE.png [pointer]  the screen as shown
//   quit                  end the session
//
// Every command but `wait` takes 50 ms of emulated time (`type` 50 ms a
// key). Parsing turns the script into a timeline of actions.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct ScriptAction {
  enum Kind { Move, Press, Release, Key, Shot, Quit } kind = Move;
  uint64_t at = 0;              // emulated microseconds from the start of the session
  int x = 0, y = 0;             // Move: position; Press/Release: x is the button (0 left, 1 right)
  uint8_t ascii = 0, scan = 0;  // Key
  std::string file;             // Shot
  bool pointer = false;         // Shot with the pointer drawn
  int line = 0;                 // script line it came from
};

struct Script {
  std::vector<ScriptAction> actions;  // in time order
  uint64_t end = 0;                   // when the last command is over
};

// Parses `text`. On a malformed line returns false with its number and a
// message.
bool ParseScript(const std::string& text, Script& out, int& errorLine, std::string& error);

// The BIOS keystroke (ASCII, scan code) of a key name as the script and the
// window know them; false for an unknown name.
bool KeyByName(const std::string& name, uint8_t& ascii, uint8_t& scan);
// The keystroke that types character `c` (code page 437) on a US keyboard.
bool KeyForChar(uint8_t c, uint8_t& ascii, uint8_t& scan);

}  // namespace host
