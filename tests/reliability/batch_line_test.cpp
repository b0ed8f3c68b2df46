// Player settings holding the interpreter's redirection characters: typed in
// Setup or written into QUIB.CFG by hand, "22050 >QUIB.CFG" must not become a
// redirection in 0.bat's player line that empties QUIB.CFG while the song
// plays.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "host/session.h"
#include "pc/machine.h"
#include "settings/config.h"
#include "support/drive_c.h"
#include "support/process.h"
#include "support/quib_rig.h"
#include "support/soak_user.h"

namespace fs = std::filesystem;

namespace {

// One way a redirection character can get into the settings, with the text expected at each stage
// after it: the panel, the player line and the saved file. The last two can differ, since a
// hand-edited value is cut down for use while QUIB.CFG keeps it as written.
struct RedirectCase {
  const char* what;
  const char *frequency, *interrupt, *dmaBuffer;  // in QUIB.CFG before the session
  const char* setup;                              // typed in Setup's first field, or none
  const char* panel;                              // the panel's frequency line before the run
  const char* options;                            // the player line's options
  const char* savedFrequency;                     // QUIB.CFG's second line afterwards
};

// Each case gets its own temporary drive C, so the batch file and QUIB.CFG read at the end can
// only come from that case's run.
class RedirectInSettings : public ::testing::TestWithParam<RedirectCase> {
 protected:
  void SetUp() override {
    root_ = testsupport::MakeTempDir("quibredirect");
    c_ = root_ + "/C";
    fs::create_directories(c_ + "/QUIB");
    testsupport::WriteSoakModules(c_, {"SONGA.MOD", "SONGB.MOD"});
  }
  void TearDown() override { testsupport::RemoveTree(root_); }
  std::string root_, c_;
};

TEST_P(RedirectInSettings, NeverReachTheBatchLine) {
  const RedirectCase& rc = GetParam();
  quib::Settings t;
  t.frequency = rc.frequency;
  t.interrupt = rc.interrupt;
  // Seven CRLF-ended lines, the module path first, so the frequency is field 1 when the file is
  // parsed again at the end.
  t.dmaBuffer = rc.dmaBuffer;
  // Written by hand: byte for byte, no quoting.
  const std::string file =
      "C:\\\r\n" + t.frequency + "\r\n" + t.interrupt + "\r\n" + t.dmaBuffer + "\r\nSB PRO\r\nOff\r\nOff\r\n";
  testsupport::WriteFile(c_ + "/QUIB/QUIB.CFG", file);

  std::string script = "wait 1\n";
  // An empty setup text skips the Setup dialog, so the panel then shows what was made of the
  // file's own values.
  if (*rc.setup)
    script += std::string("move 270 410\nclick\nwait 1\ntype ") + rc.setup +
              "\nkey Enter\nkey Enter\nkey Enter\nkey Enter\nkey Enter\nkey Enter\nwait 1\nkey Space\nwait 1\n";
  // The panel is captured before the click that starts the run, and the 20 second wait lets the
  // run finish before the second shot.
  script += "shot panel\nmove 40 42\nclick\nwait 1\nmove 40 410\nclick\nwait 20\nshot end\nquit\n";

  host::SessionOptions o;
  std::string error;
  ASSERT_TRUE(testsupport::QuibScriptSession(c_, script, o, error)) << error;
  std::map<std::string, bool> seen;
  // These checks run inside RunSession, so a shot that is never reached would pass unnoticed;
  // `seen` records each one for the check after the session.
  o.onShot = [&](const std::string& shot, pc::Machine& m) {
    seen[shot] = true;
    std::string why;
    if (shot == "panel") {
      EXPECT_TRUE(quibrig::TextAt(m, 430, 390, std::string("Frequency: ") + rc.panel, 7, 9, true, 8, &why)) << why;
    } else {
      // Either drawing of the first song's cell will do, as its colours and padding differ between
      // the two.
      EXPECT_TRUE(quibrig::TextAt(m, 12, 34, "SONGA   ", 6, 15, false, 8, &why) ||
                  quibrig::TextAt(m, 12, 34, "SONGA", 11, -1, false, 8, &why))
          << "back on the main screen: " << why;
    }
  };
  host::RunSession(o);
  EXPECT_TRUE(seen["panel"] && seen["end"]) << "a check never ran";

  const std::string batch = testsupport::ReadFile(c_ + "/QUIB/0.BAT");
  // Matching from line break to line break proves that `>nul` is the only redirection on the
  // player line.
  EXPECT_NE(batch.find(std::string("\r\nWowii C:\\SONGA.MOD ") + rc.options + " >nul\r\n"), std::string::npos) << batch;
  const std::string cfg = testsupport::ReadFile(c_ + "/QUIB/QUIB.CFG");
  ASSERT_FALSE(cfg.empty()) << "QUIB.CFG emptied by a redirection";
  EXPECT_EQ(quib::ParseFields(cfg, 7).at(1), rc.savedFrequency);
}

// Typing drops only the character itself: "22050 >QUIB.CFG" becomes "22050 QUIB.CFG". From a file,
// the value ends at the character: "5|MORE" gives 5, "<IN 31000" gives an empty /B:, and "22050 "
// keeps its blank, hence the two spaces before /I:5. The first member names the test, so it must
// be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(Cases, RedirectInSettings,
                         ::testing::Values(RedirectCase{"TypedInSetup", "16000", "5", "16000", "22050 >QUIB.CFG",
                                                        "22050 QUIB.CFG", "/H:22050 QUIB.CFG /I:5 /B:16000 /PRO",
                                                        "22050 QUIB.CFG"},
                                           RedirectCase{"HandEditedFile", "22050 >QUIB.CFG", "5|MORE", "<IN 31000", "",
                                                        "22050 ", "/H:22050  /I:5 /B: /PRO", "22050 >QUIB.CFG"},
                                           RedirectCase{"HandEditedThenSetup", "22050 >QUIB.CFG", "7", "31000", "44100",
                                                        "44100", "/H:44100 /I:7 /B:31000 /PRO", "44100"}),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
