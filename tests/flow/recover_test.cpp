// What a start does with the temporary files of saves an earlier run did not
// finish: a whole QUIB.$$$ without QUIB.CFG becomes QUIB.CFG, everything
// else left behind goes.
#include "flow/recover.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "flow/state.h"
#include "settings/config.h"
#include "support/process.h"
#include "support/program_rig.h"

namespace fs = std::filesystem;

namespace {

// One starting state of the QUIB folder and the settings expected after it. A null cfg or temp
// means the file is not created at all, while "" creates a file without bytes. A null after means
// QUIB.CFG must not exist.
struct RecoverCase {
  const char* what;
  const char* cfg;    // QUIB.CFG before, or nullptr
  const char* temp;   // QUIB.$$$ before, or nullptr
  const char* after;  // QUIB.CFG after, or nullptr
};

// kOld and kNew differ in each of their seven lines, so comparing the whole file shows which one
// survived.
constexpr const char* kOld = "C:\\\r\n16000\r\n5\r\n16000\r\nSB PRO\r\nOn\r\nOff\r\n";
constexpr const char* kNew = "C:\\MORE\\\r\n11025\r\n7\r\n8192\r\nSB\r\nN/A\r\nOn\r\n";
// kNew broken off inside its sixth line: five ended lines, then "N/" without a line end.
constexpr const char* kCut = "C:\\MORE\\\r\n11025\r\n7\r\n8192\r\nSB\r\nN/";

class Recover : public ::testing::TestWithParam<RecoverCase> {};

TEST_P(Recover, TakesOnlyAWholeSaveAndLeavesNoTemporaryFile) {
  const RecoverCase& rc = GetParam();
  const std::string dir = testsupport::MakeTempDir("quibrecover");
  fs::create_directories(dir + "/QUIB");
  if (rc.cfg) testsupport::WriteFile(dir + "/QUIB/QUIB.CFG", rc.cfg);
  if (rc.temp) testsupport::WriteFile(dir + "/QUIB/QUIB.$$$", rc.temp);
  // These two are there in every case, so their removal must not depend on the state of the
  // settings files.
  testsupport::WriteFile(dir + "/QUIB/QUIBPLAY.$$$", "SON");
  testsupport::WriteFile(dir + "/QUIB/0.$$$", "Echo off\r\n");
  // The same extension, but outside the program's folder: clearing the whole drive by extension
  // would fail the test.
  testsupport::WriteFile(dir + "/KEEP.$$$", "not ours");

  testsupport::ProgramRig r;
  r.m.dos.mount('C', dir, false);
  r.m.dos.setDrive('C');
  r.m.dos.changeDir("C:\\QUIB");
  r.s.programDir = "C:\\QUIB\\";
  r.s.configFile = "C:\\QUIB\\QUIB.CFG";
  quib::RecoverInterruptedSaves(r.s, r.s);

  if (rc.after) {
    EXPECT_EQ(testsupport::ReadFile(dir + "/QUIB/QUIB.CFG"), rc.after);
  } else {
    EXPECT_FALSE(fs::exists(dir + "/QUIB/QUIB.CFG"));
  }
  // Holds for a whole, a cut and an absent QUIB.$$$ alike.
  for (const char* gone : {"QUIB.$$$", "QUIBPLAY.$$$", "0.$$$"})
    EXPECT_FALSE(fs::exists(dir + "/QUIB/" + gone)) << gone;
  EXPECT_TRUE(fs::exists(dir + "/KEEP.$$$")) << "only the program's own temporary files go";
  testsupport::RemoveTree(dir);
}

// The what text becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Recover,
                         ::testing::Values(RecoverCase{"WholeSaveWithoutSettings", nullptr, kNew, kNew},
                                           RecoverCase{"CutSaveWithoutSettings", nullptr, kCut, nullptr},
                                           RecoverCase{"EmptySaveWithoutSettings", nullptr, "", nullptr},
                                           RecoverCase{"WholeSaveBesideSettings", kOld, kNew, kOld},
                                           RecoverCase{"CutSaveBesideSettings", kOld, kCut, kOld},
                                           RecoverCase{"NothingLeftBehind", kOld, nullptr, kOld}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(Recover, AWholeSettingsTextIsSevenEndedLines) {
  EXPECT_TRUE(quib::CompleteSettingsText(kNew));
  // Ties the check to the writer: a settings text the program itself produces has to count as
  // whole.
  EXPECT_TRUE(quib::CompleteSettingsText(quib::SettingsFileText(quib::Settings{})));
  EXPECT_FALSE(quib::CompleteSettingsText(kCut));
  EXPECT_FALSE(quib::CompleteSettingsText("a\r\nb\r\nc\r\nd\r\ne\r\nf\r\n"));
  // Seven pieces of text but only six line ends: a save cut just before its last CR LF is not
  // whole.
  EXPECT_FALSE(quib::CompleteSettingsText("a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng"));
  EXPECT_FALSE(quib::CompleteSettingsText(""));
}

}  // namespace
