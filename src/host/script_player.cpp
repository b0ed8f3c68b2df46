/*
 * Steps through the script's time-ordered actions with one index, handing each due one to the
 * machine's mouse, BIOS or the screenshot callback, while nextDue reads that index without moving
 * it.
 */
#include "host/script_player.h"

#include <cstdio>
#include <vector>

#include "host/png.h"
#include "pc/machine.h"

namespace host {

bool ScriptPlayer::apply(pc::Machine& m) {
  if (!active_) return true;
  uint64_t now = m.clock.now();
  // A late call catches up in one go: with actions at 1000 and 26000 and the clock at 30000, both
  // are applied, in order.
  while (!quit_ && next_ < script_.actions.size() && script_.actions[next_].at <= now) {
    const ScriptAction& a = script_.actions[next_++];
    switch (a.kind) {
      case ScriptAction::Move:
        m.mouse.moveTo(a.x, a.y);
        break;
      case ScriptAction::Press:
        m.mouse.button(a.x, true);
        break;
      case ScriptAction::Release:
        m.mouse.button(a.x, false);
        break;
      case ScriptAction::Key:
        m.bios.storeKey(pc::Key{a.ascii, a.scan});
        break;
      case ScriptAction::Shot:
        if (onShot) onShot(m, a.file, a.pointer);
        break;
      case ScriptAction::Quit:
        quit_ = true;
        break;
    }
  }
  if (quit_) return false;
  // A trailing wait leaves no action, so the session also lasts until end.
  return !(next_ >= script_.actions.size() && now >= script_.end);
}

uint64_t ScriptPlayer::nextDue() const {
  if (!active_) return UINT64_MAX;
  if (next_ < script_.actions.size()) return script_.actions[next_].at;
  return script_.end;
}

bool SaveScreenshot(pc::Machine& m, const std::string& file, bool pointer) {
  std::vector<uint32_t> rgb;
  int w = 0, h = 0;
  m.vga.render(rgb, w, h);
  // Draws over the rendered pixels, so it must follow render.
  if (pointer) m.mouse.compose(m.vga, rgb);
  return WritePng(file, rgb, w, h);
}

}  // namespace host
