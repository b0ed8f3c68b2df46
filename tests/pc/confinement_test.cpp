// A drive's folder is the whole world of a DOS program: no path, however it
// is spelt and however the host's links change while it runs, reads,
// writes, lists or deletes anything outside it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pc/dos.h"

namespace fs = std::filesystem;
using pc::Dos;
using pc::FindBuffer;
using pc::OpenMode;
namespace err = pc::dos_error;
namespace attr = pc::dos_attr;

namespace {

struct Scratch {
  std::string path;
  Scratch() {
    char t[] = "/tmp/quib-confine-XXXXXX";
    path = mkdtemp(t);
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};

void put(const std::string& hostPath, const std::string& content) {
  std::ofstream(hostPath, std::ios::binary) << content;
}

std::string get(const std::string& hostPath) {
  std::ifstream f(hostPath, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::vector<std::string> find(Dos& dos, const std::string& spec, uint8_t a) {
  std::vector<std::string> names;
  FindBuffer dta;
  for (uint16_t e = dos.findFirst(spec, a, dta); e == 0; e = dos.findNext(dta)) names.push_back(dta.name());
  return names;
}

std::string readAll(Dos& dos, const std::string& path) {
  uint16_t e = 0;
  int h = dos.open(path, OpenMode::Read, e);
  if (h < 0) return "<error " + std::to_string(e) + ">";
  std::string out;
  char buf[64];
  long n;
  while ((n = dos.read(h, buf, sizeof buf, e)) > 0) out.append(buf, static_cast<size_t>(n));
  dos.close(h, e);
  return out;
}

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
      s += " = " + get(it->path().string());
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
    put(c + "/real/inner.txt", "inside");
    fs::create_directory(outside);
    put(outside + "/SECRET.TXT", "outside");
    put(outside + "/INNER.TXT", "outside too");
    fs::create_directory_symlink(c + "/real", tmp / "hop");
    fs::create_directory_symlink(tmp / "hop", c + "/LINKDIR");
    put(c + "/real/file.txt", "inside file");
    fs::create_symlink(tmp / "hopfile", c + "/LINKFILE.TXT");
    fs::create_symlink(c + "/real/file.txt", tmp / "hopfile");
    ageFolders({c, c + "/real", outside, tmp.path});
    dos.mount('C', c, false);
    // What a program saw before the turn: listed, looked into, opened.
    find(dos, "C:\\*.*", attr::kDirectory);
    find(dos, "C:\\LINKDIR\\*.*", attr::kDirectory);
    readAll(dos, "C:\\LINKDIR\\INNER.TXT");
    readAll(dos, "C:\\LINKFILE.TXT");
    swapLink(tmp / "hop", outside);
    swapLink(tmp / "hopfile", outside + "/SECRET.TXT");
  }
};

TEST_F(ChainedLink, NothingOutsideIsListedOrRead) {
  for (const std::string& n : find(dos, "C:\\LINKDIR\\*.*", 0)) EXPECT_NE(n, "SECRET.TXT");
  EXPECT_NE(readAll(dos, "C:\\LINKDIR\\SECRET.TXT"), "outside");
  EXPECT_NE(readAll(dos, "C:\\LINKDIR\\INNER.TXT"), "outside too");
  EXPECT_NE(readAll(dos, "C:\\LINKFILE.TXT"), "outside");
  EXPECT_EQ(dos.changeDir("C:\\LINKDIR"), err::kPathNotFound);
  EXPECT_EQ(dos.attributes("C:\\LINKDIR\\SECRET.TXT", e), -1);
  // The drive's own files are as they were.
  EXPECT_EQ(readAll(dos, "C:\\REAL\\INNER.TXT"), "inside");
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
  EXPECT_EQ(get(outside + "/SECRET.TXT"), "outside");
}

// A link inside the drive turned over and over between a folder inside and
// one outside while a program keeps reading through it: every read that
// succeeds reads the inside file.
TEST(LinkRace, AFlippingLinkNeverReadsOutside) {
  Scratch tmp;
  const std::string c = tmp / "c", outside = tmp / "outside";
  fs::create_directories(c + "/in");
  fs::create_directory(outside);
  put(c + "/in/F.TXT", "inside");
  put(outside + "/F.TXT", "outside");
  fs::create_directory_symlink("in", c + "/FLIP");
  Dos dos;
  dos.mount('C', c, false);

  std::atomic<bool> stop{false};
  std::atomic<long> flips{0};
  std::thread flipper([&] {
    const std::string at = c + "/FLIP", tmpLink = c + "/.flip";
    for (bool out = true; !stop.load(); out = !out) {
      unlink(tmpLink.c_str());
      if (symlink(out ? outside.c_str() : "in", tmpLink.c_str()) != 0) continue;
      if (::rename(tmpLink.c_str(), at.c_str()) == 0) flips.fetch_add(1);
    }
  });
  // A fixed number of tries, made longer only while a loaded machine has not
  // let the other thread turn the link often yet: until it has, or for a
  // minute at most (the thread may be starved for many seconds).
  constexpr int kTries = 20000, kMinFlips = 200;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int insideReads = 0, outsideReads = 0, tries = 0;
  for (; tries < kTries || (flips.load() < kMinFlips && std::chrono::steady_clock::now() < deadline); ++tries) {
    std::string got = readAll(dos, "C:\\FLIP\\F.TXT");
    if (got == "inside") ++insideReads;
    if (got == "outside") ++outsideReads;
  }
  stop = true;
  flipper.join();
  EXPECT_EQ(outsideReads, 0) << "of " << tries;
  // The race was run: the link turned many times and reads went through it.
  EXPECT_GE(flips.load(), kMinFlips);
  EXPECT_GT(insideReads, 0);
  EXPECT_EQ(get(outside + "/F.TXT"), "outside");
}

// The same flipping link under writes: creating, emptying and deleting
// through it touch nothing outside.
TEST(LinkRace, AFlippingLinkNeverWritesOutside) {
  Scratch tmp;
  const std::string c = tmp / "c", outside = tmp / "outside";
  fs::create_directories(c + "/in");
  fs::create_directory(outside);
  put(outside + "/F.TXT", "outside");
  put(outside + "/G.TXT", "outside");
  fs::create_directory_symlink("in", c + "/FLIP");
  Dos dos;
  dos.mount('C', c, false);
  const std::string before = snapshot(outside);

  std::atomic<bool> stop{false};
  std::atomic<long> flips{0};
  std::thread flipper([&] {
    const std::string at = c + "/FLIP", tmpLink = c + "/.flip";
    for (bool out = true; !stop.load(); out = !out) {
      unlink(tmpLink.c_str());
      if (symlink(out ? outside.c_str() : "in", tmpLink.c_str()) != 0) continue;
      if (::rename(tmpLink.c_str(), at.c_str()) == 0) flips.fetch_add(1);
    }
  });
  uint16_t e = 0;
  int written = 0;
  constexpr int kTries = 3000, kMinFlips = 100;  // longer only while the flips lag, as above
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (int i = 0; i < kTries || (flips.load() < kMinFlips && std::chrono::steady_clock::now() < deadline); ++i) {
    int h = dos.create(i % 2 ? "C:\\FLIP\\F.TXT" : "C:\\FLIP\\NEW.TXT", 0, e);
    if (h >= 0) {
      dos.write(h, "w", 1, e);
      dos.close(h, e);
      ++written;
    }
    dos.remove("C:\\FLIP\\G.TXT", e);
    dos.remove("C:\\FLIP\\NEW.TXT", e);
  }
  stop = true;
  flipper.join();
  EXPECT_EQ(snapshot(outside), before);
  EXPECT_GE(flips.load(), kMinFlips);
  EXPECT_GT(written, 0);
}

}  // namespace
