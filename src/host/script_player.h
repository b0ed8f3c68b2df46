// Plays a parsed script against the machine in its emulated time: each
// action is applied once the clock has reached its moment.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "host/script.h"

namespace pc {
class Machine;
}

namespace host {

class ScriptPlayer {
 public:
  ScriptPlayer() = default;
  explicit ScriptPlayer(Script script) : script_(std::move(script)), active_(true) {}

  // Applies every action due by the clock's present. Returns false once the
  // script has said quit or has run out.
  bool apply(pc::Machine& m);
  // The moment of the next action (or the script's end); UINT64_MAX without
  // a script.
  uint64_t nextDue() const;

  // Called for `shot` lines.
  std::function<void(pc::Machine&, const std::string& file, bool pointer)> onShot;

 private:
  Script script_;
  bool active_ = false;
  size_t next_ = 0;
  bool quit_ = false;
};

// The screen as shown (palette applied), with or without the pointer, as a
// PNG file. False when it cannot be written.
bool SaveScreenshot(pc::Machine& m, const std::string& file, bool pointer);

}  // namespace host
