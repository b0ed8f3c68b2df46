// A Setup value that WOWII refuses (a frequency typed as "2200O"): the play
// run ends after the first song's refusal, with a note on the main screen
// that names the setting, instead of showing the player's error for an
// instant at every song of the run and playing nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/session.h"
#include "pc/machine.h"
#include "settings/config.h"
#include "support/drive_c.h"
#include "support/main_screen.h"
#include "support/process.h"
#include "support/quib_rig.h"

namespace fs = std::filesystem;

namespace {

struct RefusedCase {
  const char* what;
  const char *frequency, *interrupt, *dmaBuffer;
  const char* note;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.what; }

class RefusedSetting : public ::testing::TestWithParam<RefusedCase> {
 protected:
  void SetUp() override {
    root_ = testsupport::MakeTempDir("quibrefused");
    c_ = root_ + "/C";
    testsupport::WriteSoakModules(c_, {"SONGA.MOD", "SONGB.MOD", "SONGC.MOD"});
  }
  void TearDown() override { testsupport::RemoveTree(root_); }
  std::string root_, c_;
};

TEST_P(RefusedSetting, EndsTheRunWithANoteNamingIt) {
  const RefusedCase& rc = GetParam();
  quib::Settings t;
  t.frequency = rc.frequency;
  t.interrupt = rc.interrupt;
  t.dmaBuffer = rc.dmaBuffer;
  fs::create_directories(c_ + "/QUIB");
  testsupport::WriteFile(c_ + "/QUIB/QUIB.CFG", quib::SettingsFileText(t));

  std::string script = "wait 1\n";
  for (int cell = 1; cell <= 3; ++cell)
    script += "move " + std::to_string(testsupport::CellX(cell)) + " " + std::to_string(testsupport::CellY(cell)) +
              "\nclick\nwait 0.5\n";
  script += "move 40 410\nclick\n";
  // The note shows for two seconds, some time after the player's refusal.
  for (int i = 0; i < 40; ++i) script += "wait 0.25\nshot probe\n";
  script += "wait 10\nshot end\nquit\n";

  host::SessionOptions o;
  std::string error;
  ASSERT_TRUE(testsupport::QuibScriptSession(c_, script, o, error)) << error;
  bool noted = false, ended = false;
  o.onShot = [&](const std::string& shot, pc::Machine& m) {
    if (shot == "probe") {
      // On the main screen: its title bar stays while the note covers the buttons.
      noted = noted || (m.vga.pixel(300, 25) == 7 && quibrig::TextAt(m, 7, 435, rc.note, 11, 15));
    } else {
      ended = testsupport::MainScreenShown(m);
    }
  };
  const host::SessionResult r = host::RunSession(o);
  EXPECT_TRUE(noted) << "no note \"" << rc.note << "\" on the main screen";
  EXPECT_TRUE(ended) << "the main screen at the end";
  int refusals = 0;
  for (const std::string& line : r.transcript) refusals += line.rfind("WOWII: Bad ", 0) == 0;
  EXPECT_EQ(refusals, 1) << "the player was started once, not for every song";
}

INSTANTIATE_TEST_SUITE_P(
    Settings, RefusedSetting,
    ::testing::Values(RefusedCase{"Frequency", "2200O", "7", "31000", "WOWII refused the Frequency - run ended"},
                      RefusedCase{"Interrupt", "22000", "4", "31000", "WOWII refused the Interrupt - run ended"},
                      RefusedCase{"DmaBuffer", "22000", "7", "99", "WOWII refused the DMA Buffer - run ended"}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
