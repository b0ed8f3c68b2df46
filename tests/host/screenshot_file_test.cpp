// F12's pictures: the folder they go to and names that never replace a
// picture already there.
#include "host/screenshot_file.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "support/process.h"

namespace fs = std::filesystem;
using testsupport::MakeTempDir;
using testsupport::ReadFile;
using testsupport::RemoveTree;
using testsupport::WriteFile;

namespace {

// Each row of the table leaves out or spoils one source of the folder, so the next in order must
// answer: the XDG_PICTURES_DIR value, then user-dirs.dirs, then Pictures under the home folder,
// then the home folder itself.
TEST(ScreenshotFile, GoesToThePicturesFolderElseHomesPicturesElseHome) {
  const std::string dir = MakeTempDir("quibshotdir");
  const std::string pictures = dir + "/Pics", home = dir + "/home", bare = dir + "/bare";
  const std::string desktop = dir + "/desk", config = desktop + "/.config", other = dir + "/otherconfig";
  fs::create_directories(pictures);
  fs::create_directories(home + "/Pictures");
  fs::create_directories(bare);
  fs::create_directories(desktop + "/Bilder");
  // Both Bilder and Pictures exist here, so getting Bilder shows that the entry in user-dirs.dirs
  // wins over the plain ~/Pictures.
  fs::create_directories(desktop + "/Pictures");
  fs::create_directories(config);
  fs::create_directories(other);
  // A desktop names its folders in user-dirs.dirs.
  WriteFile(config + "/user-dirs.dirs",
            "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
            "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
  // An absolute path this time, where the file above starts its entry with $HOME: both forms have
  // to be understood.
  WriteFile(other + "/user-dirs.dirs", "XDG_PICTURES_DIR=\"" + pictures + "\"\n");
  struct Case {
    const char* what;
    // A null pointer here or in configHome stands for a variable that is not set; an unset HOME is
    // passed as an empty string instead.
    const char* xdg;
    std::string home;
    const char* configHome;
    std::string want;
  } cases[] = {
      {"XDG_PICTURES_DIR", pictures.c_str(), home, nullptr, pictures},
      {"no XDG_PICTURES_DIR", nullptr, home, nullptr, home + "/Pictures"},
      {"XDG_PICTURES_DIR not a folder", "/no/such/folder", home, nullptr, home + "/Pictures"},
      {"empty XDG_PICTURES_DIR", "", home, nullptr, home + "/Pictures"},
      {"no ~/Pictures", nullptr, bare, nullptr, bare},
      {"no HOME", nullptr, "", nullptr, getpwuid(getuid())->pw_dir},
      {"user-dirs.dirs in ~/.config", nullptr, desktop, nullptr, desktop + "/Bilder"},
      {"user-dirs.dirs in XDG_CONFIG_HOME", nullptr, desktop, other.c_str(), pictures},
      {"XDG_PICTURES_DIR before user-dirs.dirs", pictures.c_str(), desktop, nullptr, pictures},
  };
  for (const Case& c : cases) EXPECT_EQ(host::PicturesDir(c.xdg, c.home.c_str(), c.configHome), c.want) << c.what;
  RemoveTree(dir);
}

TEST(ScreenshotFile, TakesTheNextFreeNumberAndNeverOverwrites) {
  const std::string dir = MakeTempDir("quibshotname");
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 21;
  t.tm_hour = 1;
  t.tm_min = 2;
  t.tm_sec = 3;
  // A negative value lets mktime work out whether daylight saving applies, so the local time stays
  // 01:02:03 in any time zone and matches the stem below.
  t.tm_isdst = -1;
  const std::time_t when = std::mktime(&t);
  const std::string stem = dir + "/quib-20261221-010203-";
  // Number 2 is taken before the first call, so the three calls must give 1, 3 and 4.
  WriteFile(stem + "2.png", "someone's picture");
  std::string path, why;
  const char* want[] = {"1", "3", "4"};
  for (const char* n : want) {
    ASSERT_TRUE(host::ReserveShotFile(dir, when, path, why)) << why;
    EXPECT_EQ(path, stem + n + ".png");
    // With the file written, its number is certainly taken at the next call; its content lets the
    // check below see that it was not replaced.
    WriteFile(path, n);
  }
  EXPECT_EQ(ReadFile(stem + "2.png"), "someone's picture");
  EXPECT_EQ(ReadFile(stem + "1.png"), "1");
  // A folder that cannot be written says why.
  chmod(dir.c_str(), 0500);
  // Root may write in spite of mode 0500, so the refusal is expected only where the folder really
  // is closed to this user.
  if (access(dir.c_str(), W_OK) != 0) {
    EXPECT_FALSE(host::ReserveShotFile(dir, when, path, why));
    EXPECT_FALSE(why.empty());
  }
  // RemoveTree needs write permission on the folder to delete what is in it.
  chmod(dir.c_str(), 0700);
  EXPECT_FALSE(host::ReserveShotFile(dir + "/missing", when, path, why));
  RemoveTree(dir);
}

}  // namespace
