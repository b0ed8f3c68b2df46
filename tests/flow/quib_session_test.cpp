// A whole session as a user has it: the launcher's drive C with the demo
// modules, the title screen, two songs tagged and played through the batch
// file, the player and the restarted program, and quitting at the end.
#include <gtest/gtest.h>

#include <map>

#include "host/session.h"
#include "pc/machine.h"
#include "support/process.h"
#include "support/quib_rig.h"

namespace {

TEST(Session, TitleTagPlayTwoSongsAndQuit) {
  const std::string drive = testsupport::MakeTempDir("quibsession");
  host::SessionOptions o;
  o.driveC = drive;
  o.hasScript = true;
  o.echoTranscript = false;
  o.tail = "";
  const std::string script =
      "wait 1\n"
      "shot title.png\n"
      "wait 5\n"
      "shot main.png\n"
      "click left\n"  // nowhere in particular: the pointer starts at (50, 390)
      "move 30 45\nclick\n"
      "move 30 72\nclick\n"
      "move 40 410\nclick\n"
      "wait 4\n"
      "shot player1.png\n"
      "key Esc\n"  // the player ends the song
      "wait 1.5\n"
      "shot pause.png\n"
      "wait 5\n"
      "key Esc\n"
      "wait 2\n"
      "shot back.png\n"
      "key Esc\n"  // quit
      "wait 4\n"
      "shot end.png\n"
      "quit\n";
  int line = 0;
  std::string error;
  ASSERT_TRUE(host::ParseScript(script, o.script, line, error)) << line << ": " << error;

  std::map<std::string, bool> seen;
  o.onShot = [&](const std::string& file, pc::Machine& m) {
    seen[file] = true;
    std::string why;
    const bool graphics = m.vga.mode() == pc::VideoMode::Graphics640x480;
    if (file == "title.png") {
      EXPECT_TRUE(graphics);
      EXPECT_EQ(m.vga.pixel(126, 102), 7) << "a block letter's tile";
    } else if (file == "main.png" || file == "back.png") {
      EXPECT_TRUE(graphics) << file;
      EXPECT_EQ(m.vga.pixel(300, 25), 7) << file;
      // The demo modules in C:\, sorted.
      EXPECT_TRUE(quibrig::TextAt(m, 12, 34, "CANON   ", 6, 15, false, 8, &why)) << why;
      EXPECT_TRUE(quibrig::TextAt(m, 12, 61, "ELISE   ", 6, 15, false, 8, &why)) << why;
    } else if (file == "player1.png") {
      EXPECT_FALSE(graphics) << "the player's text screen";
    } else if (file == "pause.png") {
      EXPECT_TRUE(graphics);
      EXPECT_TRUE(quibrig::TextAt(m, 7, 460, "Next Song: ELISE.Mod   Song (2 of 2)", 0, -1, false, 8, &why)) << why;
    } else if (file == "end.png") {
      EXPECT_FALSE(graphics);
    }
  };
  host::SessionResult r = host::RunSession(o);
  for (const char* f : {"title.png", "main.png", "player1.png", "pause.png", "back.png", "end.png"})
    EXPECT_TRUE(seen[f]) << f;
  bool killExe = false;
  for (const std::string& l : r.transcript) killExe = killExe || l.find("Kill.exe") != std::string::npos;
  EXPECT_TRUE(killExe) << "the interpreter got Kill.exe after quitting";
  EXPECT_EQ(testsupport::ReadFile(drive + "/QUIB/QUIBPLAY.LST").empty() &&
                testsupport::ReadFile(drive + "/QUIB/QuibPlay.Lst").empty(),
            true)
      << "the play list is deleted on quitting";
  testsupport::RemoveTree(drive);
}

}  // namespace
