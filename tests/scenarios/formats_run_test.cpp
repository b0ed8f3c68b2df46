// A play run of modules of three formats, from --mods as a user starts it:
// each is played by WOWII in its turn, under its format's name, and the
// main screen comes back after the last.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "host/launcher_args.h"
#include "host/session.h"
#include "support/main_screen.h"
#include "support/module_files.h"
#include "support/process.h"

namespace {

using testsupport::CellX;
using testsupport::CellY;

// Writes three one-instrument modules to a scratch folder, turns launcher arguments into a session
// request, and gives it a script that tags the three cells and presses Play Song. During the run,
// the shot callback collects what the text screen shows into files and formats, which are compared
// by index once the session returns.
TEST(FormatsRun, XmS3mAndItArePlayedOneAfterAnother) {
  const std::string dir = testsupport::MakeTempDir("quibformats");
  const std::string mods = dir + "/mods";
  std::filesystem::create_directories(mods);
  testsupport::WriteFile(mods + "/a song.xm", testsupport::XmFile("First", {"Lead"}));
  testsupport::WriteFile(mods + "/b.s3m", testsupport::S3mFile("Second", {"Lead"}));
  testsupport::WriteFile(mods + "/c.it", testsupport::ItFile("Third", {"Lead"}));
  host::LaunchRequest req;
  std::string error;
  ASSERT_TRUE(host::ParseLaunchArgs({"--headless", "--drive-c", dir + "/c", "--mods", mods}, {dir, ""}, req, error))
      << error;
  req.session.echoTranscript = false;
  std::string script = "wait 6\n";
  for (int cell = 1; cell <= 3; ++cell)
    script += "move " + std::to_string(CellX(cell)) + " " + std::to_string(CellY(cell)) + "\nclick\nwait 0.3\n";
  script += "move 40 410\nclick\n";
  // A shot about every second for some 47 seconds has to span all three songs and the pauses
  // between them; a player screen that comes and goes between two shots is not noticed.
  for (int i = 0; i < 45; ++i) script += "wait 1\nshot s.png\n";
  int line = 0;
  ASSERT_TRUE(host::ParseScript(script + "quit\n", req.session.script, line, error)) << error;
  req.session.hasScript = true;
  std::vector<std::string> files, formats;
  bool mainScreenAtTheEnd = false;
  req.session.onShot = [&](const std::string&, pc::Machine& m) {
    // Overwritten at every shot, so the last one decides. It stands before the return below
    // because the main screen is graphics, which that return skips.
    mainScreenAtTheEnd = testsupport::MainScreenShown(m);
    if (m.vga.mode() != pc::VideoMode::Text80x25 || m.vga.rowText(1).find("File") == std::string::npos) return;
    // Successive shots of one song show the same file row and add a single entry, keeping files
    // and formats in step.
    if (files.empty() || files.back() != m.vga.rowText(1)) {
      files.push_back(m.vga.rowText(1));
      formats.push_back(m.vga.rowText(3));
    }
  };
  const host::SessionResult r = host::RunSession(req.session);
  // Fatal, since the checks below index up to 2.
  ASSERT_EQ(files.size(), 3u);
  EXPECT_NE(files[0].find("M:\\a song.xm"), std::string::npos) << files[0];
  EXPECT_NE(formats[0].find("FastTracker 2"), std::string::npos) << formats[0];
  EXPECT_NE(files[1].find("M:\\b.s3m"), std::string::npos) << files[1];
  EXPECT_NE(formats[1].find("Scream Tracker 3"), std::string::npos) << formats[1];
  EXPECT_NE(files[2].find("M:\\c.it"), std::string::npos) << files[2];
  EXPECT_NE(formats[2].find("Impulse Tracker"), std::string::npos) << formats[2];
  EXPECT_TRUE(mainScreenAtTheEnd);
  for (const std::string& l : r.transcript) EXPECT_EQ(l.find("WOWII:"), std::string::npos) << l;
  testsupport::RemoveTree(dir);
}

}  // namespace
