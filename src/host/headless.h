// The headless host: no window and no sound device. Time is virtual; the
// script (if any) is the only input.
#pragma once
#include "host/script_player.h"
#include "pc/machine.h"

namespace host {

class HeadlessHost : public pc::Host {
 public:
  explicit HeadlessHost(ScriptPlayer player) : player_(std::move(player)) {}

  bool pump(pc::Machine& m) override { return player_.apply(m); }
  uint64_t nextDue() const override { return player_.nextDue(); }

  ScriptPlayer& script() { return player_; }

 private:
  ScriptPlayer player_;
};

}  // namespace host
