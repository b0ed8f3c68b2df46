// Start-up, the start-up check's prompt and quitting, as a user sees them:
// the text console's lines, the files on drive C, the keystrokes left for
// the command interpreter.
#include <gtest/gtest.h>

#include "support/quib_rig.h"

namespace {

using quibrig::Ended;
using quibrig::Rig;

std::string Keys(const std::vector<pc::Key>& keys) {
  std::string out;
  for (const pc::Key& k : keys) {
    char buf[16];
    snprintf(buf, sizeof buf, "%02X:%02X ", k.ascii, k.scan);
    out += buf;
  }
  return out;
}

TEST(Startup, EscOnTheMainScreenQuitsAndLeavesKillExeForTheInterpreter) {
  Rig rig;
  rig.mods("", {"SONG.MOD"});
  rig.write("QUIB/QuibPlay.lst", "SONG\r\n");
  rig.at(1.0).esc();
  EXPECT_EQ(rig.run("X", 5.0), Ended::Exit);
  pc::Machine& m = rig.machine();
  EXPECT_EQ(m.vga.mode(), pc::VideoMode::Text80x25);
  // "Kill.exe" and Enter: K 25, i 17, l 26, l 26, . 34, e 12, x 2D, e 12, CR 32 (scan codes in hex).
  EXPECT_EQ(Keys(rig.keyboardBuffer()), "4B:25 69:17 6C:26 6C:26 2E:34 65:12 78:2D 65:12 0D:32 ");
  EXPECT_FALSE(rig.exists("QUIB/QuibPlay.lst"));
  EXPECT_FALSE(rig.exists("QUIB/QUIB.CFG")) << "no file is written when C:\\ holds MOD files";
}

}  // namespace
