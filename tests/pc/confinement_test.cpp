// A drive's folder is the whole world of a DOS program: no path, however it
// is spelt and however the host's links change while it runs, reads,
// writes, lists or deletes anything outside it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "pc/dos.h"
#include "support/dos_files.h"
#include "support/process.h"

namespace fs = std::filesystem;
using pc::Dos;
using pc::OpenMode;
namespace err = pc::dos_error;
namespace attr = pc::dos_attr;

namespace {

using Scratch = testsupport::ScratchDir;

// Points the link `at` to `target` in one step, as `mv -T` does: a new link
// beside it renamed over it.
void swapLink(const std::string& at, const std::string& target) {
  std::string tmp = at + ".new";
  fs::remove(tmp);
  fs::create_symlink(target, tmp);
  fs::rename(tmp, at);
}

// Folder times a while back, so that listings taken now are trusted and
// kept until the folders change: a link changed elsewhere leaves them alone.
void ageFolders(const std::vector<std::string>& dirs) {
  timespec t[2];
  clock_gettime(CLOCK_REALTIME, &t[0]);
  t[0].tv_sec -= 60;
  t[1] = t[0];
  for (const std::string& d : dirs) ASSERT_EQ(utimensat(AT_FDCWD, d.c_str(), t, AT_SYMLINK_NOFOLLOW), 0) << d;
}

// Every file below `dir` with its content, to compare before and after.
std::string snapshot(const std::string& dir) {
  std::string s;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
    s += it->path().string();
    if (it->is_symlink())
      s += " -> " + fs::read_symlink(it->path()).string();
    else if (it->is_regular_file())
      s += " = " + testsupport::ReadFile(it->path().string());
    s += "\n";
  }
  return s;
}

// C:\LINKDIR is a link to a link outside the drive (HOP) that first leads
// back into the drive and is then turned, after the listings were taken, to
// a folder outside it. The drive's own folder never changes, so nothing in
// it says the listings are stale.
class ChainedLink : public ::testing::Test {
 protected:
  Scratch tmp;
  std::string c = tmp / "c";
  std::string outside = tmp / "outside";
  Dos dos;
  uint16_t e = 0;

  void SetUp() override {
    fs::create_directory(c);
    fs::create_directory(c + "/real");
    testsupport::WriteFile(c + "/real/inner.txt", "inside");
    fs::create_directory(outside);
    testsupport::WriteFile(outside + "/SECRET.TXT", "outside");
    testsupport::WriteFile(outside + "/INNER.TXT", "outside too");
    fs::create_directory_symlink(c + "/real", tmp / "hop");
    fs::create_directory_symlink(tmp / "hop", c + "/LINKDIR");
    testsupport::WriteFile(c + "/real/file.txt", "inside file");
    fs::create_symlink(tmp / "hopfile", c + "/LINKFILE.TXT");
    fs::create_symlink(c + "/real/file.txt", tmp / "hopfile");
    ageFolders({c, c + "/real", outside, tmp.path});
    dos.mount('C', c, false);
    // What a program saw before the turn: listed, looked into, opened.
    testsupport::DosFind(dos, "C:\\*.*", attr::kDirectory);
    testsupport::DosFind(dos, "C:\\LINKDIR\\*.*", attr::kDirectory);
    testsupport::DosReadAll(dos, "C:\\LINKDIR\\INNER.TXT");
    testsupport::DosReadAll(dos, "C:\\LINKFILE.TXT");
    swapLink(tmp / "hop", outside);
    swapLink(tmp / "hopfile", outside + "/SECRET.TXT");
  }
};

TEST_F(ChainedLink, NothingOutsideIsListedOrRead) {
  for (const std::string& n : testsupport::DosFind(dos, "C:\\LINKDIR\\*.*", 0)) EXPECT_NE(n, "SECRET.TXT");
  EXPECT_NE(testsupport::DosReadAll(dos, "C:\\LINKDIR\\SECRET.TXT"), "outside");
  EXPECT_NE(testsupport::DosReadAll(dos, "C:\\LINKDIR\\INNER.TXT"), "outside too");
  EXPECT_NE(testsupport::DosReadAll(dos, "C:\\LINKFILE.TXT"), "outside");
  EXPECT_EQ(dos.changeDir("C:\\LINKDIR"), err::kPathNotFound);
  EXPECT_EQ(dos.attributes("C:\\LINKDIR\\SECRET.TXT", e), -1);
  // The drive's own files are as they were.
  EXPECT_EQ(testsupport::DosReadAll(dos, "C:\\REAL\\INNER.TXT"), "inside");
}

TEST_F(ChainedLink, NothingOutsideIsWrittenOrDeleted) {
  const std::string before = snapshot(outside);
  // ECHO x > C:\LINKDIR\X.TXT, COPY over an existing name, DEL, REN.
  int h = dos.create("C:\\LINKDIR\\X.TXT", 0, e);
  if (h >= 0) {
    dos.write(h, "x", 1, e);
    dos.close(h, e);
  }
  h = dos.create("C:\\LINKDIR\\SECRET.TXT", 0, e);
  if (h >= 0) dos.close(h, e);
  h = dos.create("C:\\LINKFILE.TXT", 0, e);  // would empty the file it leads to
  if (h >= 0) {
    dos.write(h, "y", 1, e);
    dos.close(h, e);
  }
  h = dos.open("C:\\LINKFILE.TXT", OpenMode::Write, e);
  if (h >= 0) {
    dos.write(h, "z", 1, e);
    dos.close(h, e);
  }
  dos.remove("C:\\LINKDIR\\SECRET.TXT", e);
  dos.remove("C:\\LINKDIR\\INNER.TXT", e);
  dos.rename("C:\\LINKDIR\\SECRET.TXT", "C:\\LINKDIR\\OTHER.TXT", e);
  dos.rename("C:\\LINKDIR\\INNER.TXT", "C:\\MOVED.TXT", e);
  EXPECT_EQ(snapshot(outside), before);
  EXPECT_EQ(testsupport::ReadFile(outside + "/SECRET.TXT"), "outside");
}

// A link inside the drive turned over and over between a folder inside and
// one outside while a program keeps reading through it: every read that
// succeeds reads the inside file.
TEST(LinkRace, AFlippingLinkNeverReadsOutside) {
  Scratch tmp;
  const std::string c = tmp / "c", outside = tmp / "outside";
  const std::string link = testsupport::MakeFlipLink(c, outside);
  testsupport::WriteFile(c + "/in/F.TXT", "inside");
  testsupport::WriteFile(outside + "/F.TXT", "outside");
  Dos dos;
  dos.mount('C', c, false);

  testsupport::LinkFlipper flipper(link, "in", outside);
  // A fixed number of tries, made longer only while a loaded machine has not
  // let the other thread turn the link often yet: until it has, or for a
  // minute at most (the thread may be starved for many seconds).
  constexpr int kTries = 20000, kMinFlips = 200;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int insideReads = 0, outsideReads = 0, tries = 0;
  for (; tries < kTries || (flipper.flips() < kMinFlips && std::chrono::steady_clock::now() < deadline); ++tries) {
    std::string got = testsupport::DosReadAll(dos, "C:\\FLIP\\F.TXT");
    if (got == "inside") ++insideReads;
    if (got == "outside") ++outsideReads;
  }
  const long flips = flipper.stop();
  EXPECT_EQ(outsideReads, 0) << "of " << tries;
  // The race was run: the link turned many times and reads went through it.
  EXPECT_GE(flips, kMinFlips);
  EXPECT_GT(insideReads, 0);
  EXPECT_EQ(testsupport::ReadFile(outside + "/F.TXT"), "outside");
}

// The same flipping link under writes: creating, emptying and deleting
// through it touch nothing outside.
TEST(LinkRace, AFlippingLinkNeverWritesOutside) {
  Scratch tmp;
  const std::string c = tmp / "c", outside = tmp / "outside";
  const std::string link = testsupport::MakeFlipLink(c, outside);
  testsupport::WriteFile(outside + "/F.TXT", "outside");
  testsupport::WriteFile(outside + "/G.TXT", "outside");
  Dos dos;
  dos.mount('C', c, false);
  const std::string before = snapshot(outside);

  testsupport::LinkFlipper flipper(link, "in", outside);
  uint16_t e = 0;
  int written = 0;
  constexpr int kTries = 3000, kMinFlips = 100;  // longer only while the flips lag, as above
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (int i = 0; i < kTries || (flipper.flips() < kMinFlips && std::chrono::steady_clock::now() < deadline); ++i) {
    int h = dos.create(i % 2 ? "C:\\FLIP\\F.TXT" : "C:\\FLIP\\NEW.TXT", 0, e);
    if (h >= 0) {
      dos.write(h, "w", 1, e);
      dos.close(h, e);
      ++written;
    }
    dos.remove("C:\\FLIP\\G.TXT", e);
    dos.remove("C:\\FLIP\\NEW.TXT", e);
  }
  const long flips = flipper.stop();
  EXPECT_EQ(snapshot(outside), before);
  EXPECT_GE(flips, kMinFlips);
  EXPECT_GT(written, 0);
}

}  // namespace
