// A MOD directory holding the interpreter's redirection characters, typed in
// Change Directory or written into QUIB.CFG by hand: the song's line in
// 0.bat must not turn "C:\CHIPTUNE>\SONGA.MOD" into a redirection that
// empties C:\SONGA.MOD while the song plays. After tagging and Play, every
// file on drive C keeps its bytes and QUIB.CFG reads back as expected.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "common/text.h"
#include "host/session.h"
#include "pc/machine.h"
#include "support/drive_c.h"
#include "support/main_screen.h"
#include "support/process.h"
#include "support/quib_rig.h"

namespace fs = std::filesystem;

namespace {

const std::string kSix = "22000\r\n7\r\n31000\r\nSB PRO\r\nOff\r\nOff\r\n";

enum class Entered { Dialog, ConfigFile };

struct PathCase {
  const char* what;
  Entered by;
  const char* path;        // typed in Change Directory, or QUIB.CFG's first line
  const char* afterEnter;  // the script after the dialog's Enter; typed first at the start-up prompt
  const char* savedPath;   // QUIB.CFG's first line at the end
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.what; }

// The files of a drive, by path below it in upper case (as DOS names them),
// with their bytes.
std::map<std::string, std::string> Files(const std::string& root) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(root, ec)) {
    if (!e.is_regular_file()) continue;
    const std::u8string name = fs::relative(e.path(), root).generic_u8string();
    files[common::UpperAscii(std::string(name.begin(), name.end()))] = testsupport::ReadFile(e.path().string());
  }
  return files;
}

class RedirectInModPath : public ::testing::TestWithParam<PathCase> {
 protected:
  void SetUp() override {
    root_ = testsupport::MakeTempDir("quibmodpath");
    c_ = root_ + "/C";
    // The same names in C:\ and in the folder, so that a redirection to
    // the rest of the path finds a module of C:\ to cut.
    testsupport::WriteSoakModules(
        c_, {"SONGA.MOD", "SONGB.MOD", "CANON.MOD", "CHIPTUNE/SONGA.MOD", "CHIPTUNE/SONGB.MOD", "X/KEEP.TXT"});
    fs::create_directories(c_ + "/QUIB");
  }
  void TearDown() override { testsupport::RemoveTree(root_); }
  std::string root_, c_;
};

TEST_P(RedirectInModPath, NoFileOnDriveCLosesItsBytes) {
  const PathCase& pc = GetParam();
  const bool dialog = pc.by == Entered::Dialog;
  testsupport::WriteFile(c_ + "/QUIB/QUIB.CFG", (dialog ? std::string("C:\\") : std::string(pc.path)) + "\r\n" + kSix);
  std::string error;
  ASSERT_TRUE(host::SeedDriveC(c_, host::DefaultDataDir(), error)) << error;
  const std::map<std::string, std::string> before = Files(c_);

  std::string script = "wait 1\n";
  if (dialog) {
    script += "move 160 410\nclick\nwait 1\ntype " + std::string(pc.path) + "\nkey Enter\nwait 1\n" + pc.afterEnter;
  } else {
    // The start-up prompt asks for a path, as often as it is given one it
    // cannot use.
    for (const char* typed : {pc.afterEnter, "C:\\"})
      if (*typed) script += "type " + std::string(typed) + "\nkey Enter\nwait 2\n";
  }
  const std::string tag = "move " + std::to_string(testsupport::CellX(1)) + " " +
                          std::to_string(testsupport::CellY(1)) + "\nclick\nwait 1\nmove " +
                          std::to_string(testsupport::CellX(2)) + " " + std::to_string(testsupport::CellY(2)) +
                          "\nclick\nwait 1\n";
  script += tag + "move 40 410\nclick\nwait 40\nshot end\nquit\n";

  host::SessionOptions o;
  ASSERT_TRUE(testsupport::QuibScriptSession(c_, script, o, error)) << error;
  bool ended = false;
  o.onShot = [&](const std::string&, pc::Machine& m) {
    ended = true;
    EXPECT_TRUE(testsupport::MainScreenShown(m)) << "back on the main screen after the run";
  };
  const host::SessionResult r = host::RunSession(o);
  EXPECT_TRUE(ended) << "the run never came back to the main screen";
  if (!dialog) {
    bool asked = false;
    for (const std::string& line : r.transcript) asked = asked || line.rfind("No MOD files where found in!", 0) == 0;
    EXPECT_TRUE(asked) << "the start-up prompt did not ask for a path";
  }

  std::map<std::string, std::string> after = Files(c_);
  for (const auto& [name, bytes] : before) {
    if (name == "QUIB/QUIB.CFG") continue;
    auto it = after.find(name);
    ASSERT_NE(it, after.end()) << name << " is gone";
    EXPECT_EQ(it->second.size(), bytes.size()) << name << " lost bytes";
    EXPECT_TRUE(it->second == bytes) << name << " changed";
  }
  for (const auto& [name, bytes] : after) {
    const bool ours = name == "QUIB/0.BAT" || name == "QUIB/QUIBPLAY.LST" || name == "QUIB/QUIBRUN.CFG";
    EXPECT_TRUE(before.count(name) || ours) << name << " was created";
  }
  EXPECT_EQ(after["QUIB/QUIB.CFG"], std::string(pc.savedPath) + "\r\n" + kSix);
  EXPECT_EQ(after["QUIB/QUIBPLAY.LST"].size(), 2 * 7u) << "two songs were tagged and played";
}

INSTANTIATE_TEST_SUITE_P(
    Paths, RedirectInModPath,
    ::testing::Values(PathCase{"DialogFolderThenGreater", Entered::Dialog, "C:\\CHIPTUNE>", "", "C:\\CHIPTUNE\\"},
                      PathCase{"DialogGreaterThenUp", Entered::Dialog, "C:\\X>\\..\\", "", "C:\\X\\..\\"},
                      PathCase{"DialogIntoQuibCfg", Entered::Dialog, "C:\\>QUIB.CFG \\..\\", "", "C:\\QUIB.CFG \\..\\"},
                      PathCase{"DialogPipeAndLess", Entered::Dialog, "C:\\CHIPTUNE|<\\", "", "C:\\CHIPTUNE\\"},
                      PathCase{"FileFolderThenGreater", Entered::ConfigFile, "C:\\CHIPTUNE>\\", "", "C:\\"},
                      PathCase{"FileGreaterThenUp", Entered::ConfigFile, "C:\\X>\\..\\", "", "C:\\"},
                      PathCase{"FileIntoQuibCfg", Entered::ConfigFile, "C:\\>QUIB.CFG \\..\\", "", "C:\\"},
                      PathCase{"FilePipe", Entered::ConfigFile, "C:\\CHIPTUNE|MORE\\", "", "C:\\"},
                      PathCase{"PromptTypedGreater", Entered::ConfigFile, "C:\\NONE\\", "C:\\CHIPTUNE>", "C:\\"}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
