// Opening host paths beneath a drive's root, by the kernel's resolution and
// by our own walk: the same answers for every kind of link, and neither
// ever opens anything outside the root.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "pc/dos_paths.h"

namespace fs = std::filesystem;
using pc::dospath::DriveRoot;
using pc::dospath::openBeneath;
using pc::dospath::Resolver;

namespace {

void put(const std::string& hostPath, const std::string& content) {
  std::ofstream(hostPath, std::ios::binary) << content;
}

// What reading `rel` beneath the root gives: the file's content, or the
// name of the error.
std::string readBeneath(const DriveRoot& root, const std::string& rel) {
  int fd = openBeneath(root, rel, pc::hostfs::Access::Read);
  if (fd < 0) return std::string("<") + strerrorname_np(errno) + ">";
  std::string out;
  char buf[256];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  if (n < 0) out = std::string("<") + strerrorname_np(errno) + ">";
  close(fd);
  return out;
}

class Beneath : public ::testing::TestWithParam<Resolver> {
 protected:
  std::string tmp, r, outside;
  DriveRoot root;

  void SetUp() override {
    char t[] = "/tmp/quib-beneath-XXXXXX";
    tmp = mkdtemp(t);
    r = tmp + "/drive";
    outside = tmp + "/outside";
    fs::create_directories(r + "/sub/deeper");
    fs::create_directory(outside);
    put(r + "/sub/f.txt", "f");
    put(r + "/sub/deeper/g.txt", "g");
    put(outside + "/s.txt", "outside");
    fs::create_directory_symlink("sub", r + "/inlink");
    fs::create_directory_symlink(r + "/sub", r + "/abslink");
    fs::create_symlink("sub/f.txt", r + "/filelink");
    fs::create_symlink("../f.txt", r + "/sub/deeper/back");
    fs::create_directory_symlink("..", r + "/sub/up");
    fs::create_directory_symlink("../..", r + "/sub/upup");
    fs::create_directory_symlink(".", r + "/here");
    fs::create_directory_symlink("/etc", r + "/outabs");
    fs::create_directory_symlink("../outside", r + "/outrel");
    fs::create_symlink(outside + "/s.txt", r + "/outfile");
    fs::create_directory_symlink(r + "/sub", tmp + "/hop");
    fs::create_directory_symlink(tmp + "/hop", r + "/chain");
    fs::create_symlink("loop", r + "/loop");
    root.fd = open(r.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    root.real = r;
    root.given = r;
    root.resolver = GetParam();
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(tmp, ec);
  }
};

struct Case {
  const char* rel;
  const char* result;  // content, or <ERRNO>
};

TEST_P(Beneath, LinksAreFollowedOnlyWhileTheyStayInside) {
  const Case cases[] = {
      {"sub/f.txt", "f"},
      {"./sub//f.txt", "f"},
      {"inlink/f.txt", "f"},
      {"abslink/f.txt", "f"},    // absolute, but inside by the root's name
      {"filelink", "f"},         // the last component a link
      {"sub/deeper/back", "f"},  // a link climbing within the drive
      {"sub/up/sub/f.txt", "f"},
      {"here/here/sub/deeper/g.txt", "g"},
      {"abslink/deeper/back", "f"},
      {"sub/upup/outside/s.txt", "<EXDEV>"},
      {"../outside/s.txt", "<EXDEV>"},
      {"sub/../../outside/s.txt", "<EXDEV>"},
      {"outabs/passwd", "<EXDEV>"},
      {"outrel/s.txt", "<EXDEV>"},
      {"outfile", "<EXDEV>"},
      {"chain/f.txt", "<EXDEV>"},  // leads back in, but by way of a link outside
      {"loop", "<ELOOP>"},
      {"loop/x", "<ELOOP>"},
      {"nothere", "<ENOENT>"},
      {"sub/nothere/x", "<ENOENT>"},
      {"sub/f.txt/x", "<ENOTDIR>"},
      {"sub", "<EISDIR>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(readBeneath(root, c.rel), c.result) << c.rel;
  }
}

TEST_P(Beneath, FoldersOpenAsThemselves) {
  struct stat want, got;
  const std::pair<const char*, std::string> cases[] = {
      {"", r}, {".", r}, {"sub/up", r}, {"inlink", r + "/sub"}, {"sub/deeper/..", r + "/sub"}, {"here", r}};
  for (const auto& [rel, dir] : cases) {
    int fd = openBeneath(root, rel, pc::hostfs::Access::LookupFolder);
    ASSERT_GE(fd, 0) << rel << ": " << strerror(errno);
    ASSERT_EQ(fstat(fd, &got), 0);
    ASSERT_EQ(stat(dir.c_str(), &want), 0);
    EXPECT_EQ(got.st_ino, want.st_ino) << rel;
    close(fd);
  }
  EXPECT_EQ(openBeneath(root, "sub/f.txt", pc::hostfs::Access::LookupFolder), -1);
  EXPECT_EQ(errno, ENOTDIR);
  EXPECT_EQ(openBeneath(root, "outrel", pc::hostfs::Access::LookupFolder), -1);
  EXPECT_EQ(errno, EXDEV);
}

// A link in the drive turned between a folder inside and one outside by
// another thread: every open that succeeds opens the inside file.
TEST_P(Beneath, AFlippingLinkNeverOpensOutside) {
  put(outside + "/f.txt", "outside");
  fs::create_directory_symlink("sub", r + "/flip");
  std::atomic<bool> stop{false};
  std::atomic<long> flips{0};
  std::thread flipper([&] {
    const std::string at = r + "/flip", tmpLink = r + "/.flip";
    for (bool out = true; !stop.load(); out = !out) {
      unlink(tmpLink.c_str());
      if (symlink(out ? outside.c_str() : "sub", tmpLink.c_str()) != 0) continue;
      if (::rename(tmpLink.c_str(), at.c_str()) == 0) flips.fetch_add(1);
    }
  });
  int inside = 0, out = 0;
  // A fixed number of tries, made longer only while a loaded machine has not
  // let the other thread turn the link often yet: until it has, or for a
  // minute at most (the thread may be starved for many seconds).
  constexpr int kTries = 20000, kMinFlips = 200;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (int i = 0; i < kTries || (flips.load() < kMinFlips && std::chrono::steady_clock::now() < deadline); ++i) {
    std::string got = readBeneath(root, "flip/f.txt");
    if (got == "f") ++inside;
    if (got == "outside") ++out;
  }
  stop = true;
  flipper.join();
  EXPECT_EQ(out, 0);
  EXPECT_GT(inside, 0);
  EXPECT_GE(flips.load(), kMinFlips);
}

INSTANTIATE_TEST_SUITE_P(Resolvers, Beneath, ::testing::Values(Resolver::Kernel, Resolver::Walk),
                         [](const auto& info) { return info.param == Resolver::Kernel ? "Kernel" : "Walk"; });

}  // namespace

namespace {

using pc::dospath::Listing;
using pc::dospath::ListingCache;

// The drive root `r`, its folder time set well in the past so that its
// listing is trusted at once.
std::shared_ptr<DriveRoot> SettledRoot(const std::string& r) {
  timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  utimensat(AT_FDCWD, r.c_str(), old, 0);
  auto root = std::make_shared<DriveRoot>();
  root->fd = open(r.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  root->real = root->given = r;
  return root;
}

// The listing cache on its own: what a folder's listing holds, when a kept
// listing is used again, and where a walk through DOS names ends.
TEST(ListingCache, ListsWhatIsInsideAndKeepsItWhileTheFolderIsUnchanged) {
  char t[] = "/tmp/quib-listing-XXXXXX";
  const std::string tmp = mkdtemp(t), r = tmp + "/drive";
  fs::create_directories(r + "/Sub Folder");
  fs::create_directory(tmp + "/outside");
  put(r + "/Sub Folder/song.mod", "m");
  put(r + "/readme.txt", "r");
  fs::create_directory_symlink("Sub Folder", r + "/link");
  fs::create_directory_symlink(tmp + "/outside", r + "/out");
  mkfifo((r + "/pipe").c_str(), 0600);
  auto root = SettledRoot(r);

  ListingCache cache;
  std::shared_ptr<Listing> l;
  ASSERT_EQ(cache.get(root, "", l), 0);
  std::vector<std::string> names;
  for (const auto& e : *l->entries) names.push_back(e.dos + (e.link ? " link" : "") + (e.attr & 0x10 ? " dir" : ""));
  EXPECT_EQ(names, (std::vector<std::string>{"SUBFOL~1 dir", "LINK link dir", "README.TXT"}));
  std::shared_ptr<Listing> again;
  ASSERT_EQ(cache.get(root, "", again), 0);
  EXPECT_EQ(again, l);  // the folder did not change: the same listing

  std::string rel;
  EXPECT_EQ(cache.walk(root, {"LINK"}, 1, rel, again), 0);
  EXPECT_EQ(rel, "link");
  ASSERT_EQ(again->entries->size(), 1u);
  EXPECT_EQ((*again->entries)[0].dos, "SONG.MOD");
  EXPECT_EQ(cache.walk(root, {"README.TXT"}, 1, rel, again), ENOENT);
  EXPECT_EQ(cache.walk(root, {"OUT"}, 1, rel, again), ENOENT);

  put(r + "/new.mod", "n");
  ASSERT_EQ(cache.get(root, "", again), 0);
  EXPECT_NE(again, l);
  EXPECT_NE(ListingCache::lookup(*again, "NEW.MOD"), nullptr);
  EXPECT_EQ(ListingCache::lookup(*l, "NEW.MOD"), nullptr);  // a kept snapshot stays as it was
  std::error_code ec;
  fs::remove_all(tmp, ec);
}

// A folder listed within the file system's timestamp tick of its last
// change can change again in that tick and keep its time: such a young
// listing is read again at its next use. Here the second change is a file
// added and the folder's time set back to what the listing saw, as a
// coarse tick would leave it; the next listing has the file. Only the
// listing's youth tells: a settled folder's listing is kept while its time
// stands.
TEST(ListingCache, AChangeWithinTheTickOfTheListingIsSeen) {
  for (bool settled : {false, true}) {
    SCOPED_TRACE(settled ? "settled" : "young");
    char t[] = "/tmp/quib-racy-XXXXXX";
    const std::string tmp = mkdtemp(t), r = tmp + "/drive";
    fs::create_directory(r);
    put(r + "/old.mod", "o");
    std::shared_ptr<DriveRoot> root = settled ? SettledRoot(r) : std::make_shared<DriveRoot>();
    if (!settled) {
      root->fd = open(r.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      root->real = root->given = r;
    }
    ListingCache cache;
    std::shared_ptr<Listing> l, again;
    ASSERT_EQ(cache.get(root, "", l), 0);
    struct stat listed {};
    ASSERT_EQ(stat(r.c_str(), &listed), 0);
    put(r + "/new.mod", "n");
    const timespec back[2] = {{0, UTIME_OMIT}, listed.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, r.c_str(), back, 0), 0);
    ASSERT_EQ(cache.get(root, "", again), 0);
    EXPECT_EQ(ListingCache::lookup(*again, "NEW.MOD") != nullptr, !settled);
    EXPECT_EQ(again == l, settled);
    std::error_code ec;
    fs::remove_all(tmp, ec);
  }
}

// A listing holds its entries in the byte order of their host names (their
// aliases are numbered in that order). Names that agree on their first 8,
// 16, 24, 32 or more bytes, end exactly there or go on past it, differ by
// case or by a byte above 127 are where a sort that looks at only part of
// the names goes wrong.
TEST(ListingCache, EntriesAreInByteOrderOfTheHostNames) {
  char t[] = "/tmp/quib-order-XXXXXX";
  const std::string tmp = mkdtemp(t), r = tmp + "/drive";
  fs::create_directory(r);
  std::vector<std::string> hosts;
  const std::string common = "Quite a long shared beginning of names, longer than any key, for sure";
  for (size_t len : {1, 7, 8, 9, 15, 16, 17, 23, 24, 25, 31, 32, 33, 47, 48, 49, 64}) {
    const std::string stem = common.substr(0, len);
    for (const char* tail : {"", "a", "A", "\xe9", " ", "~", "aa", "a\xe9"}) hosts.push_back(stem + tail);
    // The same length, the last byte only changed (up and down).
    hosts.push_back(stem.substr(0, len - 1) + static_cast<char>(stem[len - 1] + 1));
    hosts.push_back(stem.substr(0, len - 1) + static_cast<char>(stem[len - 1] - 1));
  }
  hosts.push_back(std::string(255, 'x'));
  hosts.push_back(std::string(254, 'x') + 'y');
  hosts.push_back(std::string(254, 'x'));
  hosts.push_back("\xff");
  hosts.push_back("\x80x");
  std::sort(hosts.begin(), hosts.end());
  hosts.erase(std::unique(hosts.begin(), hosts.end()), hosts.end());
  // Made in an order of their own, so the folder's order is not the sorted one.
  for (size_t i = 0; i < hosts.size(); ++i) put(r + "/" + hosts[(i * 37) % hosts.size()], "m");
  ASSERT_EQ(std::gcd(hosts.size(), size_t{37}), 1u);
  auto root = SettledRoot(r);

  ListingCache cache;
  std::shared_ptr<Listing> l;
  ASSERT_EQ(cache.get(root, "", l), 0);
  std::vector<std::string> listed;
  for (const auto& e : *l->entries) listed.push_back(e.host);
  EXPECT_EQ(listed, hosts);
  std::error_code ec;
  fs::remove_all(tmp, ec);
}

}  // namespace

namespace {

// The local time the listings show equals the C library's, across a change
// of summer time and in zones a quarter hour off the hour.
TEST(LocalClock, AgreesWithTheCLibrary) {
  const char* zones[] = {"Europe/Berlin", "Asia/Kathmandu", "Australia/Lord_Howe", "America/St_Johns", "UTC"};
  for (const char* zone : zones) {
    setenv("TZ", zone, 1);
    tzset();
    pc::dospath::LocalClock clock;
    std::vector<time_t> times;
    for (time_t t = 1774744200; t < 1774744200 + 4 * 3600; t += 7) times.push_back(t);   // 2026-03-29 00:30 UTC on
    for (time_t t = 1791939000; t < 1791939000 + 4 * 3600; t += 13) times.push_back(t);  // 2026-10-14
    uint32_t seed = 7;
    for (int i = 0; i < 2000; ++i) {
      seed = seed * 1103515245u + 12345u;
      times.push_back(315532800 + static_cast<time_t>(seed % 3786912000u));  // 1980 to 2100
    }
    int checked = 0;
    for (time_t t : times) {
      struct tm want, got;
      ASSERT_NE(localtime_r(&t, &want), nullptr);
      ASSERT_TRUE(clock.localTime(t, got));
      ASSERT_EQ(std::make_tuple(got.tm_year, got.tm_mon, got.tm_mday, got.tm_hour, got.tm_min, got.tm_sec),
                std::make_tuple(want.tm_year, want.tm_mon, want.tm_mday, want.tm_hour, want.tm_min, want.tm_sec))
          << zone << " " << t;
      ++checked;
    }
    EXPECT_EQ(checked, static_cast<int>(times.size()));
  }
  unsetenv("TZ");
  tzset();
}

}  // namespace
