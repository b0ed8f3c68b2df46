// Settings that cannot be saved (QUIB.CFG read-only): the user is told, the
// new values stay in use, and a play run plays every song with them although
// each restart between songs reads the old file.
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

// Each test builds a temporary drive C whose QUIB.CFG is read-only, then drives a scripted session
// that changes a setting, tags two songs and plays them. Every shot in the script runs the probe
// of the same name on the live machine. After the session, the file must still hold these old
// settings, and the last 0.BAT shows what the second song was played with.
quib::Settings OldSettings() {
  quib::Settings t;
  t.frequency = "16000";
  t.interrupt = "5";
  return t;
}

class SaveFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = testsupport::MakeTempDir("quibsavefail");
    c_ = root_ + "/C";
    fs::create_directories(c_ + "/QUIB");
    fs::create_directories(c_ + "/MORE");
    testsupport::WriteSoakModules(c_, {"SONGA.MOD", "SONGB.MOD", "MORE/SONGC.MOD"});
    testsupport::WriteFile(cfg(), quib::SettingsFileText(OldSettings()));
    // Taking write permission away comes last, since the line above still has to write the file.
    fs::permissions(cfg(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  }
  void TearDown() override { testsupport::RemoveTree(root_); }
  std::string cfg() const { return c_ + "/QUIB/QUIB.CFG"; }

  // Shots and probes must match both ways: a shot without a probe fails in the callback, a probe
  // without a shot fails after the session. A failed ASSERT returns only from here or from the
  // callback, so the caller's file checks still run.
  void run(const std::string& script, std::map<std::string, std::function<void(pc::Machine&)>> probes) {
    host::SessionOptions o;
    std::string why;
    ASSERT_TRUE(testsupport::QuibScriptSession(c_, script, o, why)) << why;
    o.onShot = [&](const std::string& file, pc::Machine& m) {
      seen_[file] = true;
      auto it = probes.find(file);
      ASSERT_NE(it, probes.end()) << file;
      it->second(m);
    };
    host::RunSession(o);
    // A name never shot is inserted by the lookup as false, which fails the check.
    for (const auto& [name, probe] : probes) EXPECT_TRUE(seen_[name]) << "the check '" << name << "' never ran";
  }

  std::string root_, c_;
  std::map<std::string, bool> seen_;
};

void ExpectNote(pc::Machine& m) {
  std::string why;
  EXPECT_TRUE(quibrig::TextAt(m, 7, 435, "Settings could not be saved", 11, 15, false, 8, &why)) << why;
}
void ExpectNoNote(pc::Machine& m) {
  // The note has 27 characters of 8 pixels, so x runs from 7 to 223; no pixel there may keep the
  // note's colour 11.
  EXPECT_EQ(quibrig::CountColour(m, 7, 435, 7 + 27 * 8, 450, 11), 0) << "the note is gone after about 2 s";
}

TEST_F(SaveFailure, SetupSaysSoAndTheRunKeepsTheNewValues) {
  // The note is probed 0.5 s after the last Enter and again 2 s later, before Space is pressed.
  const std::string script =
      "wait 1\nmove 270 410\nclick\nwait 1\ntype 11025\nkey Enter\nkey Enter\nkey Enter\nkey Enter\nkey Enter\n"
      "key Enter\nwait 0.5\nshot note\nwait 2\nshot after\nkey Space\nwait 1\nshot panel\n"
      "move 40 42\nclick\nwait 1\nmove 40 69\nclick\nwait 1\nmove 40 410\nclick\nwait 40\nshot end\nquit\n";
  run(script, {
                  {"note", ExpectNote},
                  {"after", ExpectNoNote},
                  {"panel",
                   [](pc::Machine& m) {
                     std::string why;
                     EXPECT_TRUE(quibrig::TextAt(m, 430, 390, "Frequency: 11025", 7, 9, true, 8, &why)) << why;
                   }},
                  {"end",
                   [](pc::Machine& m) {
                     std::string why;
                     EXPECT_TRUE(quibrig::TextAt(m, 12, 34, "SONGA   ", 6, 15, false, 8, &why) ||
                                 quibrig::TextAt(m, 12, 34, "SONGA", 11, -1, false, 8, &why))
                         << "back on the main screen after the run: " << why;
                   }},
              });
  EXPECT_EQ(testsupport::ReadFile(cfg()), quib::SettingsFileText(OldSettings())) << "the read-only file as it was";
  // The batch file of the second song, written by the restarted program.
  const std::string batch = testsupport::ReadFile(c_ + "/QUIB/0.BAT");
  // 11025 can only come from the settings kept in use: a program relying on the file would write
  // /H:16000.
  EXPECT_NE(batch.find("Wowii C:\\SONGB.MOD /H:11025 /I:5 /B:31000 /PRO >nul\r\n"), std::string::npos) << batch;
}

TEST_F(SaveFailure, ANewDirectorySaysSoAndTheRunPlaysFromIt) {
  const std::string script =
      "wait 1\nmove 160 410\nclick\nwait 1\ntype C:\\MORE\\\nkey Enter\nwait 0.5\nshot note\nwait 3\nshot after\n"
      "move 40 42\nclick\nwait 1\nmove 40 69\nclick\nwait 1\nmove 40 410\nclick\nwait 40\nquit\n";
  // SetUp puts one song in MORE, but the script clicks two rows, so a second is added before the
  // session starts.
  const auto bytes = testsupport::SoakModule("SONGD", 8, 12);
  testsupport::WriteFile(c_ + "/MORE/SONGD.MOD", std::string(bytes.begin(), bytes.end()));
  run(script, {{"note", ExpectNote}, {"after", ExpectNoNote}});
  EXPECT_EQ(testsupport::ReadFile(cfg()), quib::SettingsFileText(OldSettings()));
  const std::string batch = testsupport::ReadFile(c_ + "/QUIB/0.BAT");
  // The frequency stays the file's 16000 as only the directory changed; the path shows that the
  // restart kept C:\MORE.
  EXPECT_NE(batch.find("Wowii C:\\MORE\\SONGD.MOD /H:16000 /I:5 /B:31000 /PRO >nul\r\n"), std::string::npos) << batch;
}

}  // namespace
