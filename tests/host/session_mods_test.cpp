// --mods DIR: the user's own modules on the main screen at the first start,
// from a drive M: that is never written, with QUIB.CFG pointing there only
// while the session runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/launcher_args.h"
#include "host/session.h"
#include "pc/machine.h"
#include "support/module_files.h"
#include "support/process.h"
#include "support/quib_rig.h"

namespace {

namespace fs = std::filesystem;

// Text without a CR LF comes back whole, since find then gives npos and substr takes that as the
// rest; an empty file gives an empty string.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find("\r\n")); }

TEST(Mods, TheMainScreenOpensOnTheGivenFolder) {
  const struct {
    const char* label;
    std::string configBefore;  // empty: no QUIB.CFG yet
    std::string configDuring, configAfter;
  } cases[] = {
      {"fresh drive", "", "M:\\\r\n22000\r\n7\r\n31000\r\nSB PRO\r\nOff\r\nOff\r\n",
       "C:\\\r\n22000\r\n7\r\n31000\r\nSB PRO\r\nOff\r\nOff\r\n"},
      {"settings of the user's", "C:\\OLD\\\r\n44100\r\n5\r\n16000\r\nSB\r\nN/A\r\nOn\r\n",
       "M:\\\r\n44100\r\n5\r\n16000\r\nSB\r\nN/A\r\nOn\r\n", "C:\\OLD\\\r\n44100\r\n5\r\n16000\r\nSB\r\nN/A\r\nOn\r\n"},
  };
  for (const auto& k : cases) {
    const std::string dir = testsupport::MakeTempDir("quibmods");
    const std::string drive = dir + "/c", mods = dir + "/mods";
    // The drive's folder is not made here, so in the fresh case it does not exist yet when the
    // arguments are parsed.
    fs::create_directories(mods);
    fs::copy_file(std::string(QUIB_DATA_DIR) + "/demo/CANON.MOD", mods + "/ZULU.MOD");
    // The space keeps this name out of the 8.3 form, so the screen has to show an alias. It is
    // copied second but sorts before ZULU, which tells a sorted list from one in order of copying.
    fs::copy_file(std::string(QUIB_DATA_DIR) + "/demo/ELISE.MOD", mods + "/Yak Song.mod");
    if (!k.configBefore.empty()) {
      fs::create_directories(drive + "/QUIB");
      testsupport::WriteFile(drive + "/QUIB/QUIB.CFG", k.configBefore);
    }
    host::LaunchRequest req;
    std::string error;
    ASSERT_TRUE(host::ParseLaunchArgs({"--headless", "--drive-c", drive, "--mods", mods}, {dir, ""}, req, error))
        << error;
    // A reference: what is set through o lands in req.session, so req has to outlive the run.
    host::SessionOptions& o = req.session;
    o.echoTranscript = false;
    int line = 0;
    ASSERT_TRUE(host::ParseScript("wait 6\nshot main.png\nquit\n", o.script, line, error)) << error;
    o.hasScript = true;
    // The expectations in onShot would pass unnoticed if no shot were taken, so this flag is
    // checked after the run.
    bool shot = false;
    // Called from within RunSession at the script's shot, while the locals captured by reference
    // are still alive. QUIB.CFG has to be read here, as its path is put back by the time
    // RunSession returns.
    o.onShot = [&](const std::string&, pc::Machine& m) {
      shot = true;
      std::string why;
      EXPECT_EQ(m.vga.mode(), pc::VideoMode::Graphics640x480) << k.label;
      // The two modules of M:, sorted; the long name by its alias.
      EXPECT_TRUE(quibrig::TextAt(m, 12, 34, "YAKSON~1", 6, 15, false, 8, &why)) << k.label << ": " << why;
      EXPECT_TRUE(quibrig::TextAt(m, 12, 61, "ZULU    ", 6, 15, false, 8, &why)) << k.label << ": " << why;
      EXPECT_EQ(testsupport::ReadFile(drive + "/QUIB/QUIB.CFG"), k.configDuring) << k.label;
    };
    host::RunSession(o);
    EXPECT_TRUE(shot) << k.label;
    // The whole file is compared, so the six settings below the path must come through unchanged
    // as well.
    EXPECT_EQ(testsupport::ReadFile(drive + "/QUIB/QUIB.CFG"), k.configAfter) << k.label;
    size_t files = 0;
    // Each entry adds 0 or 1. Two modules were copied in, so a file created or deleted at the top
    // of the folder changes the sum.
    for (const auto& e : fs::directory_iterator(mods)) files += e.is_regular_file();
    EXPECT_EQ(files, 2u) << k.label << ": nothing is written to M:";
    testsupport::RemoveTree(dir);
  }
}

TEST(Mods, ADirectoryChosenDuringTheSessionIsKept) {
  const std::string dir = testsupport::MakeTempDir("quibmods");
  const std::string drive = dir + "/c", mods = dir + "/mods";
  fs::create_directories(mods);
  fs::copy_file(std::string(QUIB_DATA_DIR) + "/demo/CANON.MOD", mods + "/ZULU.MOD");
  // MORE lies in the folder given as drive C, which makes it C:\MORE to the session and a path
  // that still exists without M:.
  fs::create_directories(drive + "/MORE");
  fs::copy_file(std::string(QUIB_DATA_DIR) + "/demo/ELISE.MOD", drive + "/MORE/ELISE.MOD");
  host::LaunchRequest req;
  std::string error;
  ASSERT_TRUE(host::ParseLaunchArgs({"--headless", "--drive-c", drive, "--mods", mods}, {dir, ""}, req, error))
      << error;
  req.session.echoTranscript = false;
  // Change Directory, then C:\MORE and Enter.
  int line = 0;
  // The backslash is doubled for C++ alone; the script reads C:\MORE. The click must come after
  // the main screen is up, and the wait after Enter lets the change take effect before quit.
  ASSERT_TRUE(host::ParseScript("wait 6\nmove 150 410\nclick\nwait 1\ntype C:\\MORE\nkey Enter\nwait 2\nquit\n",
                                req.session.script, line, error))
      << error;
  req.session.hasScript = true;
  host::RunSession(req.session);
  // The path is typed without a closing backslash and kept with one.
  EXPECT_EQ(FirstLine(testsupport::ReadFile(drive + "/QUIB/QUIB.CFG")), "C:\\MORE\\");
  testsupport::RemoveTree(dir);
}

// A subfolder of M: chosen in the session is not left in QUIB.CFG for the
// next start, which may have no M: (the desktop menu's): the last folder
// off M: the user chose comes back, in whatever order the choices came,
// else the path saved before the start (the defaults' when that was on M:
// too).
TEST(Mods, ASubfolderOfMChosenInTheSessionIsNotKept) {
  // Each case gives the saved path, the choices and the path expected afterwards. In the last one
  // C:\MORE, C:\ALSO and M:\CHIP are chosen in turn: the M: path is passed over and C:\ALSO\, the
  // later of the two on C:, is kept.
  const struct {
    const char* label;
    std::string before, typed;  // typed: the paths chosen in Change Directory, one after the other
    const char* after;
  } cases[] = {
      {"subfolder", "C:\\OLD\\", "M:\\CHIP", "C:\\OLD\\"},
      {"by its long name", "C:\\OLD\\", "M:\\Chip Tunes", "C:\\OLD\\"},
      {"a leftover on M: before", "M:\\GONE\\", "M:\\CHIP", "C:\\"},
      {"off M:, then a subfolder of M:", "C:\\OLD\\", "C:\\MORE|M:\\CHIP", "C:\\MORE\\"},
      {"off M:, then M:\\ itself", "C:\\OLD\\", "C:\\MORE|M:\\", "C:\\MORE\\"},
      {"M:, then off M:", "C:\\OLD\\", "M:\\CHIP|C:\\MORE", "C:\\MORE\\"},
      {"two off M:, then M:", "C:\\OLD\\", "C:\\MORE|C:\\ALSO|M:\\CHIP", "C:\\ALSO\\"},
  };
  for (const auto& k : cases) {
    const std::string dir = testsupport::MakeTempDir("quibmods");
    const std::string drive = dir + "/c", mods = dir + "/mods";
    // Two separate folders, so that the long name and the short one each lead to a place of their
    // own, with a module in it.
    fs::create_directories(mods + "/Chip Tunes");
    fs::create_directories(mods + "/CHIP");
    fs::copy_file(std::string(QUIB_DATA_DIR) + "/demo/CANON.MOD", mods + "/ZULU.MOD");
    fs::copy_file(std::string(QUIB_DATA_DIR) + "/demo/CANON.MOD", mods + "/CHIP/A.MOD");
    fs::copy_file(std::string(QUIB_DATA_DIR) + "/demo/CANON.MOD", mods + "/Chip Tunes/B.MOD");
    for (const char* folder : {"/MORE", "/ALSO"}) {
      fs::create_directories(drive + folder);
      fs::copy_file(std::string(QUIB_DATA_DIR) + "/demo/ELISE.MOD", drive + folder + "/ELISE.MOD");
    }
    fs::create_directories(drive + "/QUIB");
    // The first line alone varies with the case; the other settings are fixed.
    testsupport::WriteFile(drive + "/QUIB/QUIB.CFG", k.before + "\r\n22000\r\n7\r\n31000\r\nSB PRO\r\nOff\r\nOff\r\n");
    host::LaunchRequest req;
    std::string error;
    ASSERT_TRUE(host::ParseLaunchArgs({"--headless", "--drive-c", drive, "--mods", mods}, {dir, ""}, req, error))
        << error;
    req.session.echoTranscript = false;
    std::string script = "wait 6\n";
    std::string typed = k.typed;
    // Cuts typed at its bars and adds one Change Directory round for each path. With
    // C:\MORE|M:\CHIP (15 characters) the first bar is at 7, so at becomes 8; no further bar is
    // found, min turns npos into 15, and at becomes 16, which ends the loop.
    for (size_t at = 0; at <= typed.size();) {
      size_t bar = std::min(typed.find('|', at), typed.size());
      script += "move 150 410\nclick\nwait 1\ntype " + typed.substr(at, bar - at) + "\nkey Enter\nwait 2\n";
      at = bar + 1;
    }
    int line = 0;
    // quit follows the last choice, so all the paths are chosen within a single session.
    ASSERT_TRUE(host::ParseScript(script + "quit\n", req.session.script, line, error)) << error;
    req.session.hasScript = true;
    host::RunSession(req.session);
    EXPECT_EQ(FirstLine(testsupport::ReadFile(drive + "/QUIB/QUIB.CFG")), k.after) << k.label;
    testsupport::RemoveTree(dir);
  }
}

}  // namespace

namespace {

// The way a desktop opens files: `quib FILE...` plays them at once from
// their folder as M:, `quib DIR` opens on the folder; a word that names
// nothing stays the command tail.
TEST(OpenFiles, TheArgumentsSayWhatIsOpened) {
  const std::string dir = testsupport::MakeTempDir("quibopen");
  const std::string folder = dir + "/with spaces";
  fs::create_directories(folder);
  testsupport::WriteFile(folder + "/Song Name.xm", testsupport::XmFile("Song", {"Lead"}));
  testsupport::WriteFile(folder + "/b.s3m", testsupport::S3mFile("B", {"Lead"}));
  // Lies beside the folder, not in it, so it cannot be reached through the M: that holds the other
  // two.
  testsupport::WriteFile(dir + "/elsewhere.it", testsupport::ItFile("E", {"Lead"}));
  // Three files are given in the second case, but elsewhere.it is in another folder: two names are
  // left in the list and the tail ends in 2. The last two cases name nothing on the disk, so their
  // words are joined by spaces into the tail and no path is set.
  const struct {
    std::vector<std::string> args;
    std::string tail, modPath;
    std::vector<std::string> files;
  } cases[] = {
      {{folder + "/Song Name.xm"}, "S.0.0.1.1", "M:\\", {"Song Name.xm"}},
      {{folder + "/Song Name.xm", folder + "/b.s3m", dir + "/elsewhere.it"},
       "S.0.0.1.2",
       "M:\\",
       {"Song Name.xm", "b.s3m"}},
      {{folder}, "", "M:\\", {}},
      {{"S.1.7.2.3"}, "S.1.7.2.3", "", {}},
      {{"no such file", "x"}, "no such file x", "", {}},
  };
  for (const auto& k : cases) {
    std::vector<std::string> args = {"--headless", "--drive-c", dir + "/c"};
    args.insert(args.end(), k.args.begin(), k.args.end());
    host::LaunchRequest req;
    std::string error;
    ASSERT_TRUE(host::ParseLaunchArgs(args, {dir, ""}, req, error)) << error;
    EXPECT_EQ(req.session.tail, k.tail) << k.args[0];
    EXPECT_EQ(req.session.startModPath, k.modPath) << k.args[0];
    EXPECT_EQ(req.session.openFiles, k.files) << k.args[0];
  }
  host::LaunchRequest req;
  std::string error;
  // Refused although the file lies in the very folder that --mods names: the two ways of choosing
  // M: do not combine.
  EXPECT_FALSE(host::ParseLaunchArgs({"--mods", folder, folder + "/b.s3m"}, {dir, ""}, req, error));
  testsupport::RemoveTree(dir);
}

// A file manager's invocation: the files played one after the other, by
// their long names, and the main screen of their folder after them.
TEST(OpenFiles, FilesArePlayedAtOnceAsIfTaggedAndPlayed) {
  const std::string dir = testsupport::MakeTempDir("quibopen");
  const std::string folder = dir + "/with spaces";
  fs::create_directories(folder);
  testsupport::WriteFile(folder + "/Song Name.xm", testsupport::XmFile("Song", {"Lead"}));
  testsupport::WriteFile(folder + "/b.s3m", testsupport::S3mFile("B", {"Lead"}));
  host::LaunchRequest req;
  std::string error;
  ASSERT_TRUE(host::ParseLaunchArgs(
      {"--headless", "--drive-c", dir + "/c", folder + "/b.s3m", folder + "/Song Name.xm"}, {dir, ""}, req, error))
      << error;
  req.session.echoTranscript = false;
  std::string script;
  // The songs' changes are not timed exactly; the screen is sampled 24 times, once after each
  // wait.
  for (int i = 0; i < 24; ++i) script += "wait 1\nshot s.png\n";
  int line = 0;
  ASSERT_TRUE(host::ParseScript(script + "quit\n", req.session.script, line, error)) << error;
  req.session.hasScript = true;
  std::vector<std::string> files;
  bool mainScreen = false;
  req.session.onShot = [&](const std::string&, pc::Machine& m) {
    // Overwritten at each shot, so the value left is the last shot's: the main screen must be
    // there at the end, not just in passing.
    mainScreen = m.vga.mode() == pc::VideoMode::Graphics640x480;
    const std::string row = m.vga.rowText(1);
    // A row equal to the last one kept is skipped, so a song seen in several shots counts once: b,
    // b, b, Song gives two entries. A song that came back later would be added again and fail the
    // count.
    if (m.vga.mode() == pc::VideoMode::Text80x25 && row.find("File") != std::string::npos &&
        (files.empty() || files.back() != row))
      files.push_back(row);
  };
  host::RunSession(req.session);
  // Stops the test here on a wrong count, before files[0] and files[1] are read.
  ASSERT_EQ(files.size(), 2u);
  EXPECT_NE(files[0].find("M:\\b.s3m"), std::string::npos) << files[0];
  EXPECT_NE(files[1].find("M:\\Song Name.xm"), std::string::npos) << files[1];
  EXPECT_TRUE(mainScreen);
  // The folder was for this start only.
  EXPECT_EQ(FirstLine(testsupport::ReadFile(dir + "/c/QUIB/QUIB.CFG")), "C:\\");
  testsupport::RemoveTree(dir);
}

}  // namespace
