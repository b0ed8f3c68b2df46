// Seeding drive C stays inside it: a C/QUIB that is a link out of the drive
// makes the launcher refuse the drive with one line and status 2, and the
// folder outside keeps every byte; a data file that is a link out is
// replaced in C:\QUIB, not written through; a link inside the drive is
// seeded through. A read-only drive C that lacks the program is refused the
// same way instead of ending at "Bad command or file name".
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/process.h"

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

// Every file below `dir` with its bytes, and every link with its target.
std::map<std::string, std::string> Tree(const std::string& dir) {
  std::map<std::string, std::string> tree;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(dir, ec)) {
    const std::string rel = fs::relative(e.path(), dir).string();
    if (e.is_symlink()) {
      tree[rel] = "-> " + fs::read_symlink(e.path()).string();
    } else if (e.is_regular_file()) {
      tree[rel] = ReadFile(e.path().string());
    } else {
      tree[rel] = "folder";
    }
  }
  return tree;
}

class LauncherSeed : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTempDir("quibseed");
    c_ = dir_ + "/C";
    out_ = dir_ + "/OUT";
    fs::create_directories(out_);
    WriteFile(out_ + "/music.000", "the user's own music.000");
    WriteFile(out_ + "/NOTES.TXT", "notes");
    WriteFile(dir_ + "/quit.txt", "wait 1\nquit\n");
  }
  void TearDown() override {
    if (!mounted_.empty()) umount2(mounted_.c_str(), MNT_DETACH);
    RemoveTree(dir_);
  }
  int launch(const std::string& driveC, std::string& output) {
    return testsupport::Run({QUIB_BINARY, "--headless", "--drive-c", driveC, "--script", dir_ + "/quit.txt", "X"},
                            &output);
  }
  std::string dir_, c_, out_, mounted_;
};

TEST_F(LauncherSeed, AProgramFolderLinkedOutIsRefusedAndNothingOutsideChanges) {
  fs::create_directories(c_);
  fs::create_directory_symlink(out_, c_ + "/QUIB");
  const auto before = Tree(out_);
  std::string output;
  EXPECT_EQ(launch(c_, output), 2);
  EXPECT_EQ(output, "quib: " + c_ + "/QUIB leads out of drive C (a link); it is not used\n");
  EXPECT_EQ(Tree(out_), before);
}

TEST_F(LauncherSeed, ADataFileLinkedOutIsReplacedNotWrittenThrough) {
  std::string output;
  ASSERT_EQ(launch(c_, output), 0) << output;  // a new drive, seeded
  fs::remove(c_ + "/QUIB/Music.000");
  fs::create_symlink(out_ + "/music.000", c_ + "/QUIB/Music.000");
  const auto before = Tree(out_);
  EXPECT_EQ(launch(c_, output), 0) << output;
  EXPECT_EQ(Tree(out_), before);
  EXPECT_FALSE(fs::is_symlink(c_ + "/QUIB/Music.000"));
  EXPECT_TRUE(ReadFile(c_ + "/QUIB/Music.000") == ReadFile(std::string(QUIB_DATA_DIR) + "/QUIB/Music.000"));
}

TEST_F(LauncherSeed, AProgramFolderLinkedInsideIsSeededThrough) {
  fs::create_directories(c_ + "/PROG");
  WriteFile(c_ + "/KEEP.MOD", "mine");
  fs::create_directory_symlink("PROG", c_ + "/QUIB");
  std::string output;
  EXPECT_EQ(launch(c_, output), 0) << output;
  for (const char* name : {"QUIB.EXE", "WOWII.EXE", "Music.000", "Sounds.000"})
    EXPECT_TRUE(ReadFile(c_ + "/PROG/" + name) == ReadFile(std::string(QUIB_DATA_DIR) + "/QUIB/" + name)) << name;
  EXPECT_TRUE(fs::is_symlink(c_ + "/QUIB"));
  EXPECT_EQ(ReadFile(c_ + "/KEEP.MOD"), "mine");
}

TEST_F(LauncherSeed, AReadOnlyDriveWithoutTheProgramIsRefused) {
  // An empty folder made read-only on the host (a read-only bind mount:
  // even root cannot write there).
  fs::create_directories(c_);
  WriteFile(c_ + "/SONG.MOD", "a module");
  const std::string ro = dir_ + "/RO";
  fs::create_directories(ro);
  if (mount(c_.c_str(), ro.c_str(), nullptr, MS_BIND, nullptr) != 0) GTEST_SKIP() << "no bind mount here (not root?)";
  mounted_ = ro;
  if (mount(nullptr, ro.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
    GTEST_SKIP() << "no read-only bind mount here";
  std::string output;
  EXPECT_EQ(launch(ro, output), 2);
  EXPECT_EQ(output,
            "quib: " + ro + " is read-only and does not hold the program (QUIB\\QUIB.EXE); nothing can be put there\n");
}

TEST_F(LauncherSeed, AReadOnlyDriveWithTheProgramRuns) {
  std::string output;
  ASSERT_EQ(launch(c_, output), 0) << output;
  const std::string ro = dir_ + "/RO";
  fs::create_directories(ro);
  if (mount(c_.c_str(), ro.c_str(), nullptr, MS_BIND, nullptr) != 0) GTEST_SKIP() << "no bind mount here (not root?)";
  mounted_ = ro;
  if (mount(nullptr, ro.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
    GTEST_SKIP() << "no read-only bind mount here";
  EXPECT_EQ(launch(ro, output), 0);
  EXPECT_EQ(output.find("quib:"), std::string::npos) << output;
  EXPECT_EQ(output.find("Bad command or file name"), std::string::npos) << output;
}

}  // namespace
