// DOS file services over host folders, seen from a DOS program: what find
// first/next report, what opens, what lands in the host folder.
#include "pc/dos.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/dos_files.h"
#include "support/process.h"

namespace fs = std::filesystem;
using pc::Dos;
using pc::FindBuffer;
using pc::OpenMode;
namespace err = pc::dos_error;
namespace attr = pc::dos_attr;

namespace {

using TempDir = testsupport::ScratchDir;

// The names listed, checking that a listing that found any ends with "no more files".
std::vector<std::string> find(Dos& dos, const std::string& spec, uint8_t a, uint16_t* firstErr = nullptr) {
  // The code that ended the listing. It is checked only when names came back, since a search that
  // fails at once has its own code, which callers collect through firstErr.
  uint16_t last = 0;
  std::vector<std::string> names = testsupport::DosFind(dos, spec, a, firstErr, &last);
  if (!names.empty()) {
    EXPECT_EQ(last, err::kNoMoreFiles);
  }
  return names;
}

using Names = std::vector<std::string>;

// Gives each test a fresh scratch folder with drive C: mounted on its subfolder c. Member order
// matters: c is built from tmp, so tmp must be declared first, and it is also destroyed after dos.
class DosTest : public ::testing::Test {
 protected:
  // The scratch root is one level above the drive, so tests can place files and other drive
  // folders beside C: and check what can be reached from inside it.
  TempDir tmp;
  std::string c = tmp / "c";
  Dos dos;
  // Receives the DOS error code from calls that report failure by -1 or false. Read it only after
  // such a failure; the tests do not rely on a successful call clearing it.
  uint16_t e = 0;

  void SetUp() override {
    // The folder has to exist before the mount. The last mount argument is the read-only flag, so
    // C: starts out writable.
    fs::create_directory(c);
    dos.mount('C', c, false);
  }
};

// ---- Names and find first / find next ----

class FolderWithLongNames : public DosTest {
 protected:
  void SetUp() override {
    // The base set-up must run first, because it makes the folder that the files below are written
    // into.
    DosTest::SetUp();
    // Each file holds its own host name, so a read shows which file opened.
    for (const char* n : {"Long Song Name.mod", "ZED.MOD", "alpha.mod", "Alpha.MOD", "beta two.mod", "readme.txt",
                          ".hidden.mod", "Makefile"})
      testsupport::WriteFile(tmp / ("c/" + std::string(n)), n);
    // One subfolder with a single file, for folder searches and for a second search running beside
    // one in the root.
    fs::create_directory(tmp / "c/sub");
    testsupport::WriteFile(tmp / "c/sub/inner.mod", "inner.mod");
  }
};

TEST_F(FolderWithLongNames, FindGivesAliasesInHostNameOrder) {
  // Host names sort by byte, capitals before small letters, so Alpha.MOD precedes alpha.mod and
  // gets the plain alias ALPHA.MOD; the later one collides and becomes ALPHA~1.MOD. "Long Song
  // Name" loses its spaces and keeps six letters, giving LONGSO~1. With attribute 0 the dot file
  // and the folder are left out.
  EXPECT_EQ(find(dos, "C:\\*.*", 0),
            (Names{"ALPHA.MOD", "LONGSO~1.MOD", "MAKEFILE", "ZED.MOD", "ALPHA~1.MOD", "BETATW~1.MOD", "README.TXT"}));
  EXPECT_EQ(find(dos, "c:/*.mod", 0), (Names{"ALPHA.MOD", "LONGSO~1.MOD", "ZED.MOD", "ALPHA~1.MOD", "BETATW~1.MOD"}));
  // A pattern without an extension matches only names that have none, so "*" is not the same as
  // "*.*".
  EXPECT_EQ(find(dos, "C:\\*", 0), (Names{"MAKEFILE"}));
  // Patterns are matched against the alias, not the host name: ALPHA~1.MOD fits ALPHA*.MOD by its
  // DOS spelling.
  EXPECT_EQ(find(dos, "C:\\ALPHA*.MOD", 0), (Names{"ALPHA.MOD", "ALPHA~1.MOD"}));
}

TEST_F(FolderWithLongNames, AliasesAreStableAndOpenTheirOwnHostFile) {
  // The hidden attribute brings the dot file in, so its alias is compared as well.
  Names first = find(dos, "C:\\*.*", attr::kHidden);
  // A second Dos shares no state with the first, so equal listings show that aliases follow from
  // the folder's contents and not from the order of earlier calls.
  Dos again;
  again.mount('C', c, false);
  EXPECT_EQ(find(again, "C:\\*.*", attr::kHidden), first);
  const std::pair<const char*, const char*> expect[] = {
      {"ALPHA.MOD", "Alpha.MOD"},       {"ALPHA~1.MOD", "alpha.mod"}, {"LONGSO~1.MOD", "Long Song Name.mod"},
      {"BETATW~1.MOD", "beta two.mod"}, {"README.TXT", "readme.txt"}, {"HIDDEN~1.MOD", ".hidden.mod"},
      {"makefile", "Makefile"},
  };
  for (auto [dosName, host] : expect) {
    // Each file contains its own host name, so the text read back proves which of two similar
    // names was opened, such as Alpha.MOD against alpha.mod.
    EXPECT_EQ(testsupport::DosReadAll(again, std::string("C:\\") + dosName), host) << dosName;
    EXPECT_EQ(again.hostPath(std::string("C:\\") + dosName), tmp / ("c/" + std::string(host))) << dosName;
  }
}

TEST_F(FolderWithLongNames, AttributeSelectsFoldersAndHiddenFiles) {
  // The attribute adds folders to the ordinary files and does not replace them. SUB comes last
  // because its host name "sub" sorts after "readme.txt".
  EXPECT_EQ(find(dos, "C:\\*.*", attr::kDirectory), (Names{"ALPHA.MOD", "LONGSO~1.MOD", "MAKEFILE", "ZED.MOD",
                                                           "ALPHA~1.MOD", "BETATW~1.MOD", "README.TXT", "SUB"}));
  // The host name starts with a dot, which sorts before the letters, so HIDDEN~1.MOD leads the
  // list.
  EXPECT_EQ(find(dos, "C:\\*.MOD", attr::kHidden),
            (Names{"HIDDEN~1.MOD", "ALPHA.MOD", "LONGSO~1.MOD", "ZED.MOD", "ALPHA~1.MOD", "BETATW~1.MOD"}));
  // "." and ".." exist in subfolders only, and only for folder searches.
  EXPECT_EQ(find(dos, "C:\\SUB\\*.*", attr::kDirectory), (Names{".", "..", "INNER.MOD"}));
  EXPECT_EQ(find(dos, "C:\\SUB\\*.*", 0), (Names{"INNER.MOD"}));
  FindBuffer dta;
  // Without a wildcard the search finds the folder itself, not its contents.
  ASSERT_EQ(dos.findFirst("C:\\SUB", attr::kDirectory, dta), 0);
  EXPECT_EQ(dta.name(), "SUB");
  EXPECT_EQ(dta.attribute(), attr::kDirectory);
  // The same name without the folder attribute is "file not found", and not "no more files",
  // because the spec has no wildcard.
  EXPECT_EQ(dos.findFirst("C:\\SUB", 0, dta), err::kFileNotFound);
}

TEST_F(FolderWithLongNames, FindErrors) {
  // The code depends on which part of the spec fails. A wildcard that matches nothing gives "no
  // more files", while a missing plain name gives "file not found". A missing folder, or a file
  // used as one (ZED.MOD), gives "path not found".
  const std::pair<const char*, uint16_t> cases[] = {
      {"C:\\*.XM", err::kNoMoreFiles},          {"C:\\NOSUCH.MOD", err::kFileNotFound},
      {"C:\\NODIR\\*.MOD", err::kPathNotFound}, {"C:\\ZED.MOD\\*.*", err::kPathNotFound},
      {"Q:\\*.*", err::kInvalidDrive},          {"", err::kFileNotFound},
  };
  for (auto [spec, code] : cases) {
    uint16_t got = 0;
    EXPECT_TRUE(find(dos, spec, 0, &got).empty()) << spec;
    EXPECT_EQ(got, code) << spec;
  }
  // This buffer has not been through find first, so find next has no search to continue and must
  // report the end.
  FindBuffer fresh;
  EXPECT_EQ(dos.findNext(fresh), err::kNoMoreFiles);
}

TEST_F(FolderWithLongNames, SearchesInterleave) {
  // The position of a search belongs to its buffer, so two searches over different folders must
  // not disturb each other.
  FindBuffer a, b;
  ASSERT_EQ(dos.findFirst("C:\\*.MOD", 0, a), 0);
  ASSERT_EQ(dos.findFirst("C:\\SUB\\*.*", 0, b), 0);
  Names gotA{a.name()}, gotB{b.name()};
  // The loop runs until both searches are done. Search b ends in the first round while a goes on
  // to the fifth, so find next is called on the finished b four more times and must keep reporting
  // failure.
  while (true) {
    bool moreA = dos.findNext(a) == 0;
    if (moreA) gotA.push_back(a.name());
    bool moreB = dos.findNext(b) == 0;
    if (moreB) gotB.push_back(b.name());
    if (!moreA && !moreB) break;
  }
  EXPECT_EQ(gotA, (Names{"ALPHA.MOD", "LONGSO~1.MOD", "ZED.MOD", "ALPHA~1.MOD", "BETATW~1.MOD"}));
  EXPECT_EQ(gotB, (Names{"INNER.MOD"}));
}

// The snapshot holds the sizes too: what find next reports is the folder as
// it was at find first, even for a file grown in between.
TEST_F(DosTest, FindNextReportsSizesAsTheyWereAtFindFirst) {
  // Sizes run from 1 byte for f0.txt to 5 bytes for f4.txt, so each size identifies its file.
  for (int i = 0; i < 5; ++i) testsupport::WriteFile(c + "/f" + std::to_string(i) + ".txt", std::string(i + 1, 'x'));
  FindBuffer dta;
  ASSERT_EQ(dos.findFirst("C:\\*.TXT", 0, dta), 0);
  // All five files grow to 100 bytes while the search is open. A size looked up during find next
  // would show up as 100.
  for (int i = 0; i < 5; ++i) testsupport::WriteFile(c + "/f" + std::to_string(i) + ".txt", std::string(100, 'y'));
  std::vector<uint32_t> sizes{dta.size()};
  while (dos.findNext(dta) == 0) sizes.push_back(dta.size());
  EXPECT_EQ(sizes, (std::vector<uint32_t>{1, 2, 3, 4, 5}));
}

TEST_F(FolderWithLongNames, FindWorksOnASnapshotAndSeesHostChangesNextTime) {
  FindBuffer dta;
  ASSERT_EQ(dos.findFirst("C:\\*.MOD", 0, dta), 0);
  // By name AAA.MOD would come first, and ZED.MOD has not been reported yet when it is deleted.
  // The running search must neither gain the one nor lose the other; only the new search at the
  // end shows both changes.
  testsupport::WriteFile(tmp / "c/AAA.MOD", "new");
  fs::remove(tmp / "c/ZED.MOD");
  Names rest{dta.name()};
  while (dos.findNext(dta) == 0) rest.push_back(dta.name());
  EXPECT_EQ(rest, (Names{"ALPHA.MOD", "LONGSO~1.MOD", "ZED.MOD", "ALPHA~1.MOD", "BETATW~1.MOD"}));
  EXPECT_EQ(find(dos, "C:\\*.MOD", 0), (Names{"AAA.MOD", "ALPHA.MOD", "LONGSO~1.MOD", "ALPHA~1.MOD", "BETATW~1.MOD"}));
}

TEST_F(DosTest, HostileHostNamesGetDistinctAliasesThatOpen) {
  // Names that are legal on the host but awkward for DOS: a colon and a backslash, bytes that are
  // not valid UTF-8, a tab, 200 letters, a double dot. "nul.mod" must not keep its own name as
  // alias, since NUL.MOD opens the device and the file would be out of reach.
  const std::vector<std::string> hosts = {"a:b\\c.mod",    "caf\xe9.mod",  std::string(200, 'x') + ".mod",
                                          "tab\tname.mod", "\xff\xfe.mod", "two..dots.mod",
                                          "+.mod",         "nul.mod"};
  for (const std::string& h : hosts) testsupport::WriteFile(c + "/" + h, h);
  Names names = find(dos, "C:\\*.MOD", 0);
  ASSERT_EQ(names.size(), hosts.size());
  // The spelling of these aliases is left open. What counts is that no two are equal and that each
  // leads back to its own file.
  std::set<std::string> distinct(names.begin(), names.end());
  EXPECT_EQ(distinct.size(), hosts.size());
  // Every file holds its host name, so the set of texts read equals the set of hosts only if each
  // alias opened a different, correct file.
  std::set<std::string> opened;
  for (const std::string& n : names) opened.insert(testsupport::DosReadAll(dos, "C:\\" + n));
  EXPECT_EQ(opened, std::set<std::string>(hosts.begin(), hosts.end()));
}

TEST_F(DosTest, DtaHoldsAttributeTimeDateSizeAndName) {
  testsupport::WriteFile(c + "/song.mod", std::string(70000, 'x'));
  testsupport::WriteFile(c + "/locked.mod", "ro");
  // Taking away the host write permission is what makes the file read-only to DOS. It has to
  // follow the write above.
  chmod((c + "/locked.mod").c_str(), 0444);
  struct tm tm = {};
  tm.tm_year = 2021 - 1900;
  tm.tm_mon = 2;  // March
  tm.tm_mday = 4;
  tm.tm_hour = 5;
  tm.tm_min = 6;
  tm.tm_sec = 9;
  // -1 lets mktime work out daylight saving itself, so the local hour stays 5 in the build
  // machine's time zone.
  tm.tm_isdst = -1;
  timespec times[2] = {{mktime(&tm), 0}, {mktime(&tm), 0}};
  utimensat(AT_FDCWD, (c + "/song.mod").c_str(), times, 0);

  FindBuffer dta;
  ASSERT_EQ(dos.findFirst("C:\\*.MOD", 0, dta), 0);
  EXPECT_EQ(dta.name(), "LOCKED.MOD");
  EXPECT_EQ(dta.attribute(), attr::kArchive | attr::kReadOnly);
  ASSERT_EQ(dos.findNext(dta), 0);
  const uint8_t* b = dta.bytes;
  EXPECT_EQ(b[0x15], 0x20);
  // DOS packs the time as hour, minute and seconds halved: 5, 6 and 9 / 2 = 4 give 0x28C4, so the
  // odd second is lost. The date counts years from 1980: 2021 is 41, which with month 3 and day 4
  // gives 0x5264. Both are stored low byte first.
  uint16_t time = (5 << 11) | (6 << 5) | (9 / 2), date = (41 << 9) | (3 << 5) | 4;
  EXPECT_EQ(b[0x16] | b[0x17] << 8, time);
  EXPECT_EQ(b[0x18] | b[0x19] << 8, date);
  EXPECT_EQ(b[0x1A], 0x70);  // 70000 = 0x00011170
  EXPECT_EQ(b[0x1B], 0x11);
  EXPECT_EQ(b[0x1C], 0x01);
  EXPECT_EQ(b[0x1D], 0x00);
  EXPECT_EQ(dta.size(), 70000u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 0x1E), 9), std::string("SONG.MOD\0", 9));
  // The name field takes 13 bytes from 0x1E. SONG.MOD and its NUL fill nine, and the last four, 39
  // to 42, must be zero so that no earlier, longer name shows through.
  for (int i = 0x1E + 9; i < 43; ++i) EXPECT_EQ(b[i], 0) << i;
}

// ---- Paths ----

TEST_F(DosTest, CanonicalPaths) {
  // Only QUIB exists, because the change of directory below needs it. The table's other names need
  // not exist: canonical works on the text, and so "x/.." cancels out although there is no x.
  fs::create_directories(c + "/quib");
  dos.mount('D', tmp.path, false);
  const std::pair<const char*, const char*> cases[] = {
      {"c:/quib/./x/../quib.cfg", "C:\\QUIB\\QUIB.CFG"},
      {"C:\\..\\..\\etc\\passwd", "C:\\ETC\\PASSWD"},
      {"\\\\quib\\\\", "C:\\QUIB"},
      {"verylongname.text", "C:\\VERYLONG.TEX"},
      {"D:foo", "D:\\FOO"},
      {"", "C:\\"},
  };
  // Going above the root stays at the root, repeated slashes count as one, and long names are cut
  // to eight and three characters. An empty path gives the current directory, here still the root.
  for (auto [in, out] : cases) EXPECT_EQ(dos.canonical(in), out) << in;
  // The explicit length of 7 keeps the NUL and the B in the string; without it the C string would
  // end at the NUL and the case would test nothing.
  EXPECT_EQ(dos.canonical(std::string("A.TXT\0B", 7)), "C:\\A.TXT");  // a name ends at its NUL
  // From here on relative names start in QUIB, while names with a leading backslash still start at
  // the root.
  ASSERT_EQ(dos.changeDir("QUIB"), 0);
  EXPECT_EQ(dos.currentDir(), "C:\\QUIB");
  EXPECT_EQ(dos.canonical("quib.cfg"), "C:\\QUIB\\QUIB.CFG");
  EXPECT_EQ(dos.canonical("..\\..\\x"), "C:\\X");
  EXPECT_EQ(dos.canonical("\\x"), "C:\\X");
}

TEST_F(DosTest, CurrentDriveAndDirectory) {
  fs::create_directories(c + "/sub/deep");
  testsupport::WriteFile(c + "/sub/f.txt", "in sub");
  EXPECT_EQ(dos.currentDir(), "C:\\");
  EXPECT_EQ(dos.changeDir("C:\\SUB\\DEEP"), 0);
  EXPECT_EQ(dos.currentDir(), "C:\\SUB\\DEEP");
  EXPECT_EQ(dos.changeDir(".."), 0);
  EXPECT_EQ(testsupport::DosReadAll(dos, "f.txt"), "in sub");
  // A missing folder and a file both give "path not found". The check after these calls shows that
  // a failed change leaves the current directory where it was.
  EXPECT_EQ(dos.changeDir("NOPE"), err::kPathNotFound);
  EXPECT_EQ(dos.changeDir("F.TXT"), err::kPathNotFound);
  EXPECT_EQ(dos.changeDir("Q:\\"), err::kInvalidDrive);
  EXPECT_EQ(dos.currentDir(), "C:\\SUB");
  fs::create_directory(tmp / "d");
  dos.mount('D', tmp / "d", false);
  EXPECT_FALSE(dos.setDrive('Q'));
  EXPECT_TRUE(dos.setDrive('d'));
  EXPECT_EQ(dos.currentDir(), "D:\\");
  // D: is the current drive now, yet C:f.txt still resolves in C:\SUB, where C: was left.
  EXPECT_EQ(testsupport::DosReadAll(dos, "C:f.txt"), "in sub");  // each drive keeps its own directory
  EXPECT_TRUE(dos.mounted('c'));
  EXPECT_FALSE(dos.mounted('E'));
}

TEST_F(DosTest, PathsNeverLeaveTheDrive) {
  // This file lies beside the drive's folder, one step above its root, so reading "outside" would
  // mean that a path got out.
  testsupport::WriteFile(tmp / "secret.txt", "outside");
  fs::create_directory(c + "/sub");
  testsupport::WriteFile(c + "/sub/f.txt", "inside");
  fs::create_directory_symlink("/etc", c + "/etclink");
  fs::create_directory_symlink(tmp.path, c + "/up");
  fs::create_symlink(tmp / "secret.txt", c + "/LINK.TXT");
  fs::create_directory_symlink(c + "/sub", c + "/inlink");
  fs::create_symlink("sub/f.txt", c + "/rel.txt");

  // DosReadAll turns a failure into text with the DOS code. The ".." steps stop at the root, so
  // this looks for C:\SECRET.TXT and gets 2, file not found. The next case needs a folder C:\ETC,
  // which is absent, and gets 3, path not found.
  EXPECT_EQ(testsupport::DosReadAll(dos, "C:\\..\\..\\SECRET.TXT"), "<error 2>");
  EXPECT_EQ(testsupport::DosReadAll(dos, "C:\\..\\..\\etc\\passwd"), "<error 3>");
  // A link leading out is treated as absent: 3 where it stands for a folder on the way, 2 where it
  // is the last name.
  EXPECT_EQ(testsupport::DosReadAll(dos, "C:\\ETCLINK\\PASSWD"), "<error 3>");
  EXPECT_EQ(testsupport::DosReadAll(dos, "C:\\UP\\SECRET.TXT"), "<error 3>");
  EXPECT_EQ(testsupport::DosReadAll(dos, "C:\\LINK.TXT"), "<error 2>");
  EXPECT_EQ(dos.hostPath("C:\\..\\..\\etc\\passwd"), std::nullopt);
  // Links that stay inside the drive are followed.
  EXPECT_EQ(testsupport::DosReadAll(dos, "C:\\INLINK\\F.TXT"), "inside");
  EXPECT_EQ(testsupport::DosReadAll(dos, "C:\\REL.TXT"), "inside");
  // The three links that lead out are missing from the listing too, while those that stay inside
  // appear under their own names.
  EXPECT_EQ(find(dos, "C:\\*.*", attr::kDirectory), (Names{"INLINK", "REL.TXT", "SUB"}));
  // Nor is anything written through a link that leads out.
  int h = dos.create("C:\\LINK.TXT", 0, e);
  EXPECT_EQ(h, -1);
  // For reading the link counts as missing, but create must not take the name as free: opening it
  // on the host would empty the file outside.
  EXPECT_EQ(e, err::kAccessDenied);
  EXPECT_EQ(testsupport::ReadFile(tmp / "secret.txt"), "outside");
}

// ---- Critical errors ----

TEST_F(DosTest, VanishedDriveFolderIsDriveNotReady) {
  testsupport::WriteFile(c + "/a.mod", "x");
  // The drive works at first, so the errors below come from the folder vanishing and not from a
  // bad mount.
  EXPECT_EQ(find(dos, "C:\\*.MOD", 0).size(), 1u);
  fs::remove_all(c);

  std::vector<std::pair<int, char>> calls;
  dos.criticalErrorHandler = [&](int n, char d) {
    calls.push_back({n, d});
    // Ignore does not turn the failure into an empty success: the search still returns "drive not
    // ready", after asking the handler once.
    return pc::CriticalAction::Ignore;
  };
  uint16_t got = 0;
  EXPECT_TRUE(find(dos, "C:\\*.MOD", 0, &got).empty());
  EXPECT_EQ(got, err::kDriveNotReady);
  EXPECT_EQ(calls, (std::vector<std::pair<int, char>>{{pc::critical_error::kDriveNotReady, 'C'}}));

  calls.clear();
  dos.criticalErrorHandler = [&](int n, char d) {
    calls.push_back({n, d});
    // This handler would ask for a retry forever, so the number of retries has to be limited or
    // the open would not return.
    return pc::CriticalAction::Retry;
  };
  EXPECT_EQ(dos.open("C:\\A.MOD", OpenMode::Read, e), -1);
  EXPECT_EQ(e, err::kDriveNotReady);
  EXPECT_EQ(calls.size(), 2u);  // asked, retried once, asked again

  dos.criticalErrorHandler = nullptr;  // the default answer is Fail
  // With no handler set, each call must still fail with the same code by its own way of reporting:
  // -1, a returned code, or no host path.
  EXPECT_EQ(dos.attributes("C:\\A.MOD", e), -1);
  EXPECT_EQ(e, err::kDriveNotReady);
  EXPECT_EQ(dos.create("C:\\NEW.TXT", 0, e), -1);
  EXPECT_EQ(e, err::kDriveNotReady);
  EXPECT_EQ(dos.changeDir("C:\\"), err::kDriveNotReady);
  EXPECT_EQ(dos.hostPath("C:\\A.MOD"), std::nullopt);

  // The disk comes back.
  fs::create_directory(c);
  testsupport::WriteFile(c + "/b.mod", "y");
  // The drive recovers without a new mount, and the listing is read afresh: A.MOD from before is
  // gone and only B.MOD shows.
  EXPECT_EQ(find(dos, "C:\\*.MOD", 0), (Names{"B.MOD"}));
}

TEST_F(DosTest, FullDiskIsAWriteFault) {
  // A file size limit stands in for a full disk; in a child process, so the
  // limit touches nothing else.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // By default this signal kills the process when a write passes the limit. Ignored, the write
    // fails with an error instead, as it would on a full disk.
    signal(SIGXFSZ, SIG_IGN);
    rlimit lim{100, 100};
    setrlimit(RLIMIT_FSIZE, &lim);
    int asked = -1;
    dos.criticalErrorHandler = [&](int n, char) {
      asked = n;
      return pc::CriticalAction::Fail;
    };
    uint16_t er = 0;
    int h = dos.create("C:\\BIG.DAT", 0, er);
    std::string data(150, 'z');
    // Failed expectations in the child would not reach the parent's test result, so each check
    // sets its own bit in the exit status. A status of 10, for example, means that checks 2 and 8
    // failed.
    int fails = 0;
    if (h < 5) fails |= 1;
    // Of 150 bytes the first 100 fit. A partial write is a success that returns the shorter count,
    // and the handler is not called for it.
    if (dos.write(h, data.data(), data.size(), er) != 100) fails |= 2;  // what fitted
    if (asked != -1) fails |= 4;
    // Now no byte fits, so this write fails as a whole, and only here is the critical error
    // handler asked.
    if (dos.write(h, data.data(), data.size(), er) != -1 || er != err::kWriteFault) fails |= 8;
    if (asked != pc::critical_error::kWriteFault) fails |= 16;
    // Leaves without running destructors or the test framework's exit work, which belong to the
    // parent; the parent still needs the scratch folder to check the file size.
    _exit(fails);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(fs::file_size(c + "/BIG.DAT"), 100u);
}

// ---- Handles ----

TEST_F(DosTest, CreateWriteSeekReadRoundTrip) {
  int h = dos.create("c:\\data.bin", 0, e);
  // Handles 0 to 4 are the standard ones, so the first file gets 5 or higher.
  ASSERT_GE(h, 5);
  EXPECT_EQ(dos.write(h, "hello world", 11, e), 11);
  EXPECT_EQ(dos.seek(h, 0, 0, e), 0);
  char buf[16] = {};
  EXPECT_EQ(dos.read(h, buf, 5, e), 5);
  EXPECT_EQ(std::string(buf, 5), "hello");
  // Origin 0 counts from the start, 1 from the current position and 2 from the end: 11 - 3 = 8.
  // The read that follows asks for 16 bytes and gets the 3 that are left.
  EXPECT_EQ(dos.seek(h, -3, 2, e), 8);
  EXPECT_EQ(dos.read(h, buf, 16, e), 3);
  EXPECT_EQ(std::string(buf, 3), "rld");
  EXPECT_EQ(dos.read(h, buf, 16, e), 0);  // end of file
  // The reads left the pointer at 11, so two back is 9.
  EXPECT_EQ(dos.seek(h, -2, 1, e), 9);
  EXPECT_EQ(dos.seek(h, -100, 1, e), -1);
  EXPECT_EQ(e, err::kNegativeSeek);
  EXPECT_EQ(dos.seek(h, 0, 1, e), 9);  // the pointer stayed
  EXPECT_EQ(dos.seek(h, 0, 3, e), -1);
  EXPECT_EQ(e, err::kInvalidFunction);
  // Moves to just after "hello", so that the empty write cuts the file down to those 5 bytes.
  EXPECT_EQ(dos.seek(h, 5, 0, e), 5);
  EXPECT_EQ(dos.write(h, "", 0, e), 0);  // writing nothing cuts the file here
  EXPECT_TRUE(dos.close(h, e));
  EXPECT_EQ(testsupport::ReadFile(c + "/DATA.BIN"), "hello");  // named on the host as DOS names it
  EXPECT_EQ(find(dos, "C:\\*.*", 0), (Names{"DATA.BIN"}));
  FindBuffer dta;
  ASSERT_EQ(dos.findFirst("C:\\DATA.BIN", 0, dta), 0);
  EXPECT_EQ(dta.size(), 5u);

  // A closed handle is refused at once, for a second close as well as for a read.
  EXPECT_FALSE(dos.close(h, e));
  EXPECT_EQ(e, err::kInvalidHandle);
  EXPECT_EQ(dos.read(h, buf, 1, e), -1);
  EXPECT_EQ(e, err::kInvalidHandle);

  // The open mode binds the handle: one opened for writing cannot read, and one opened for reading
  // cannot write.
  h = dos.open("C:\\DATA.BIN", OpenMode::Write, e);
  ASSERT_GE(h, 5);
  EXPECT_EQ(dos.read(h, buf, 1, e), -1);
  EXPECT_EQ(e, err::kAccessDenied);
  dos.close(h, e);
  h = dos.open("C:\\DATA.BIN", OpenMode::Read, e);
  EXPECT_EQ(dos.write(h, "x", 1, e), -1);
  EXPECT_EQ(e, err::kAccessDenied);
  dos.close(h, e);
}

TEST_F(DosTest, CreateEmptiesAnAliasedFileInPlace) {
  testsupport::WriteFile(c + "/Long Name.txt", "old contents");
  int h = dos.create("C:\\LONGNA~1.TXT", 0, e);
  ASSERT_GE(h, 5);
  dos.write(h, "new", 3, e);
  dos.close(h, e);
  // Create has to look the alias up first and reuse the host file. Otherwise a second file with
  // the alias as its real name would appear, and the listing below would show two entries.
  EXPECT_EQ(testsupport::ReadFile(c + "/Long Name.txt"), "new");
  EXPECT_EQ(find(dos, "C:\\*.*", 0), (Names{"LONGNA~1.TXT"}));
}

TEST_F(DosTest, ReadOnlyAttributeAndHostFiles) {
  int h = dos.create("C:\\LOCKED.TXT", attr::kReadOnly, e);
  ASSERT_GE(h, 5);
  EXPECT_EQ(dos.write(h, "data", 4, e), 4);  // the creating handle may still write
  dos.close(h, e);
  // The attribute given to create takes effect for later calls only: opening for writing, removing
  // and creating again are all refused, and the contents stay as they were.
  EXPECT_EQ(dos.attributes("C:\\LOCKED.TXT", e), attr::kArchive | attr::kReadOnly);
  EXPECT_EQ(dos.open("C:\\LOCKED.TXT", OpenMode::ReadWrite, e), -1);
  EXPECT_EQ(e, err::kAccessDenied);
  EXPECT_FALSE(dos.remove("C:\\LOCKED.TXT", e));
  EXPECT_EQ(e, err::kAccessDenied);
  EXPECT_EQ(dos.create("C:\\LOCKED.TXT", 0, e), -1);
  EXPECT_EQ(e, err::kAccessDenied);
  EXPECT_EQ(testsupport::DosReadAll(dos, "C:\\LOCKED.TXT"), "data");
  fs::create_directory(c + "/dir");
  EXPECT_EQ(dos.attributes("C:\\DIR", e), attr::kDirectory);
  EXPECT_EQ(dos.attributes("C:\\", e), attr::kDirectory);
  EXPECT_EQ(dos.attributes("C:\\NONE", e), -1);
  EXPECT_EQ(e, err::kFileNotFound);
  // A folder does not open, for reading or otherwise.
  EXPECT_EQ(dos.open("C:\\DIR", OpenMode::Read, e), -1);
  EXPECT_EQ(e, err::kAccessDenied);
  EXPECT_EQ(dos.open("C:\\", OpenMode::Read, e), -1);
  EXPECT_EQ(e, err::kAccessDenied);
  EXPECT_EQ(dos.create("C:\\DIR", 0, e), -1);
  EXPECT_EQ(e, err::kAccessDenied);
}

TEST_F(DosTest, ReadOnlyDriveRefusesWrites) {
  testsupport::WriteFile(c + "/song.mod", "tune");
  // Mounting the same letter again replaces the earlier mount, this time read-only.
  dos.mount('C', c, true);
  EXPECT_EQ(dos.create("C:\\NEW.TXT", 0, e), -1);
  EXPECT_EQ(e, err::kAccessDenied);
  EXPECT_EQ(dos.open("C:\\SONG.MOD", OpenMode::Write, e), -1);
  EXPECT_EQ(e, err::kAccessDenied);
  EXPECT_EQ(dos.open("C:\\SONG.MOD", OpenMode::ReadWrite, e), -1);
  EXPECT_EQ(e, err::kAccessDenied);
  EXPECT_FALSE(dos.remove("C:\\SONG.MOD", e));
  EXPECT_EQ(e, err::kAccessDenied);
  EXPECT_FALSE(dos.rename("C:\\SONG.MOD", "C:\\OTHER.MOD", e));
  EXPECT_EQ(e, err::kAccessDenied);
  EXPECT_EQ(testsupport::DosReadAll(dos, "C:\\SONG.MOD"), "tune");
  // The host file itself is writable; the read-only bit comes from the drive.
  EXPECT_EQ(dos.attributes("C:\\SONG.MOD", e), attr::kArchive | attr::kReadOnly);
  EXPECT_EQ(fs::directory_iterator(c)->path().filename(), "song.mod");
  // Exactly one entry, under its old name: neither the refused create nor the refused rename left
  // anything behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(c), fs::directory_iterator()), 1);
}

TEST_F(DosTest, RenameAndRemove) {
  testsupport::WriteFile(c + "/a.txt", "A");
  testsupport::WriteFile(c + "/b.txt", "B");
  testsupport::WriteFile(c + "/Long Name.txt", "L");
  fs::create_directory(c + "/sub");
  fs::create_directory(tmp / "d");
  dos.mount('D', tmp / "d", false);

  struct Case {
    const char* from;
    const char* to;
    uint16_t code;  // 0: renamed
  };
  // The rows run in order and build on each other: A.TXT becomes C.TXT, then SUB\MOVED.TXT, and
  // goes along when SUB becomes SUB2. Inserting or reordering rows changes what later ones find.
  const Case cases[] = {
      {"C:\\A.TXT", "C:\\B.TXT", err::kAccessDenied},  // the target exists
      {"C:\\NONE.TXT", "C:\\X.TXT", err::kFileNotFound},
      {"C:\\A.TXT", "D:\\A.TXT", err::kNotSameDevice},
      {"C:\\A.TXT", "C:\\NODIR\\A.TXT", err::kPathNotFound},
      {"C:\\A.TXT", "C:\\BAD+NAME.TXT", err::kPathNotFound},
      {"C:\\A.TXT", "C:\\C.TXT", 0},
      {"C:\\C.TXT", "C:\\SUB\\MOVED.TXT", 0},
      {"C:\\LONGNA~1.TXT", "short.txt", 0},
      {"C:\\SUB", "C:\\SUB2", 0},
      {"C:\\SUB2", "C:\\SUB2\\X", err::kAccessDenied},  // a folder is never moved
  };
  for (const Case& k : cases) {
    // Cleared so that a code left from the row before cannot pass for this row's answer.
    e = 0;
    bool ok = dos.rename(k.from, k.to, e);
    EXPECT_EQ(ok, k.code == 0) << k.from << " -> " << k.to;
    if (!ok) {
      EXPECT_EQ(e, k.code) << k.from << " -> " << k.to;
    }
  }
  // "A" has come through three renames, the last one of its folder. New names land on the host in
  // capitals, even for "short.txt".
  EXPECT_EQ(testsupport::ReadFile(c + "/SUB2/MOVED.TXT"), "A");
  EXPECT_EQ(testsupport::ReadFile(c + "/SHORT.TXT"), "L");
  EXPECT_EQ(find(dos, "C:\\*.*", attr::kDirectory), (Names{"SHORT.TXT", "SUB2", "B.TXT"}));

  EXPECT_TRUE(dos.remove("C:\\SUB2\\MOVED.TXT", e));
  EXPECT_FALSE(fs::exists(c + "/SUB2/MOVED.TXT"));
  EXPECT_FALSE(dos.remove("C:\\SUB2\\MOVED.TXT", e));
  EXPECT_EQ(e, err::kFileNotFound);
  EXPECT_FALSE(dos.remove("C:\\SUB2", e));
  EXPECT_EQ(e, err::kAccessDenied);
  // Remove does not expand wildcards: the pattern is taken as a name that does not exist, and both
  // text files survive.
  EXPECT_FALSE(dos.remove("C:\\*.TXT", e));
  EXPECT_EQ(e, err::kFileNotFound);
  EXPECT_EQ(find(dos, "C:\\*.*", 0), (Names{"SHORT.TXT", "B.TXT"}));
}

TEST_F(DosTest, NulDeviceInEveryFolder) {
  fs::create_directory(c + "/sub");
  // The device answers to its name in either case, with an extension, and in each existing folder.
  for (const char* name : {"NUL", "nul", "C:\\NUL.TXT", "C:\\SUB\\NUL", "C:\\SUB\\NUL.MOD"}) {
    int h = dos.open(name, OpenMode::ReadWrite, e);
    ASSERT_GE(h, 5) << name;
    // Writes report all bytes as taken although nothing is kept, and the read after them is at end
    // of file at once.
    EXPECT_EQ(dos.write(h, "gone", 4, e), 4);
    char b;
    EXPECT_EQ(dos.read(h, &b, 1, e), 0);
    EXPECT_TRUE(dos.close(h, e));
  }
  EXPECT_EQ(dos.open("C:\\NOSUCH\\NUL", OpenMode::Read, e), -1);  // "IF EXIST DIR\NUL" tests folders
  EXPECT_EQ(e, err::kPathNotFound);
  // The device touches no host file, so even create succeeds on a read-only drive.
  dos.mount('C', c, true);
  int h = dos.create("NUL", 0, e);
  EXPECT_GE(h, 5);
  dos.close(h, e);
  EXPECT_EQ(find(dos, "C:\\*.*", 0), Names{});  // no host file was made
}

TEST_F(DosTest, TwentyHandlesAtMost) {
  testsupport::WriteFile(c + "/f.txt", "f");
  std::vector<int> handles;
  // The table holds 20 handles and the standard ones take 5, which leaves 15, numbered 5 to 19 in
  // order.
  for (int i = 0; i < 15; ++i) {
    int h = dos.open("C:\\F.TXT", OpenMode::Read, e);
    ASSERT_EQ(h, 5 + i);
    handles.push_back(h);
  }
  EXPECT_EQ(dos.open("C:\\F.TXT", OpenMode::Read, e), -1);
  EXPECT_EQ(e, err::kTooManyOpenFiles);
  EXPECT_EQ(dos.create("C:\\G.TXT", 0, e), -1);
  EXPECT_EQ(e, err::kTooManyOpenFiles);
  EXPECT_EQ(dos.open("NUL", OpenMode::Read, e), -1);
  EXPECT_EQ(e, err::kTooManyOpenFiles);
  // Create must find a free handle before it touches the host, or the refused call would leave an
  // empty G.TXT behind.
  EXPECT_FALSE(fs::exists(c + "/G.TXT"));
  dos.close(9, e);
  // The lowest free number is handed out again, here the 9 just closed.
  EXPECT_EQ(dos.open("C:\\F.TXT", OpenMode::Read, e), 9);
  dos.closeAll();
  EXPECT_EQ(dos.open("C:\\F.TXT", OpenMode::Read, e), 5);
}

TEST_F(DosTest, StandardHandles) {
  std::string console;
  dos.consoleWrite = [&](const uint8_t* p, size_t n) { console.append(reinterpret_cast<const char*>(p), n); };
  EXPECT_EQ(dos.write(1, "out ", 4, e), 4);
  EXPECT_EQ(dos.write(2, "err ", 4, e), 4);
  // Silences handle 1 only. The write still reports its 7 bytes, so the program notices nothing,
  // and handle 2 keeps reaching the console.
  dos.stdoutToNul = true;
  EXPECT_EQ(dos.write(1, "hidden ", 7, e), 7);
  EXPECT_EQ(dos.write(2, "shown", 5, e), 5);
  EXPECT_EQ(console, "out err shown");
  char b;
  EXPECT_EQ(dos.read(0, &b, 1, e), 0);
  // 25 lies beyond the 20 handles of the table, so it must be refused by range and not looked up.
  EXPECT_EQ(dos.write(25, "x", 1, e), -1);
  EXPECT_EQ(e, err::kInvalidHandle);
}

TEST_F(DosTest, OwnChangesShowAtOnce) {
  FindBuffer dta;
  // This search sees the folder while it is empty. If its result were kept, each of the listings
  // below would be out of date.
  EXPECT_EQ(dos.findFirst("C:\\*.MOD", 0, dta), err::kNoMoreFiles);
  int h = dos.create("C:\\ONE.MOD", 0, e);
  // The file shows up while its handle is still open and nothing has been written.
  EXPECT_EQ(find(dos, "C:\\*.MOD", 0), (Names{"ONE.MOD"}));
  dos.write(h, "1234", 4, e);
  dos.close(h, e);
  ASSERT_EQ(dos.findFirst("C:\\ONE.MOD", 0, dta), 0);
  EXPECT_EQ(dta.size(), 4u);
  dos.rename("C:\\ONE.MOD", "C:\\TWO.MOD", e);
  EXPECT_EQ(find(dos, "C:\\*.MOD", 0), (Names{"TWO.MOD"}));
  dos.remove("C:\\TWO.MOD", e);
  EXPECT_EQ(find(dos, "C:\\*.MOD", 0), Names{});
}

TEST_F(DosTest, ManyFilesAreListedInFull) {
  // Numbers 1000 to 3999 all have four digits, so byte order equals number order and the last
  // alias belongs to 3999.
  for (int i = 0; i < 3000; ++i) testsupport::WriteFile(c + "/Module number " + std::to_string(1000 + i) + ".mod", "");
  Names names = find(dos, "C:\\*.MOD", 0);
  ASSERT_EQ(names.size(), 3000u);
  EXPECT_EQ(names.front(), "MODULE~1.MOD");
  // The alias has eight characters at most before the dot. "~1" leaves room for six letters,
  // MODULE, but "~3000" takes five and leaves only MOD.
  EXPECT_EQ(names.back(), "MOD~3000.MOD");
  EXPECT_EQ(find(dos, "C:\\*.MOD", 0), names);
  EXPECT_EQ(testsupport::DosReadAll(dos, "C:\\MOD~3000.MOD"), "");
  EXPECT_EQ(dos.hostPath("C:\\MOD~3000.MOD"), c + "/Module number 3999.mod");
}

}  // namespace

namespace {

// Any bytes at all as a path: nothing breaks, and the canonical form is
// always a drive, a root and plain components.
TEST_F(DosTest, ArbitraryPathBytesAreHandledSafely) {
  fs::create_directory(c + "/sub");
  testsupport::WriteFile(c + "/sub/f.txt", "f");
  dos.mount('C', c, true);
  // A plain array without a closing NUL, so sizeof counts exactly the listed characters, the NUL
  // among them included. They are mostly separators, dots and letters of existing names, so that
  // random strings often form meaningful paths.
  const char alphabet[] = {'\\', '/', '.', ':', 'C', 'c', 'S', 'U', 'B', 'F', '*', '?', ' ', '\0', '\xff', '~', '1'};
  // A fixed seed gives the same 3000 paths on each run, so a failure can be repeated.
  uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    // The low bits of such a generator repeat in short cycles, so the upper half is used.
    return seed >> 16;
  };
  for (int i = 0; i < 3000; ++i) {
    std::string p;
    int len = static_cast<int>(next() % 24);
    for (int k = 0; k < len; ++k) p.push_back(alphabet[next() % sizeof alphabet]);
    std::string canon = dos.canonical(p);
    // The shortest result is a bare root such as C:\, three characters.
    ASSERT_GE(canon.size(), 3u) << p;
    EXPECT_EQ(canon.substr(1, 2), ":\\") << p;
    EXPECT_EQ(canon.find("\\\\"), std::string::npos) << p;
    // The added backslash makes a "." or ".." at the very end match as well: "C:\SUB\.." would
    // otherwise slip past the search.
    EXPECT_EQ((canon + "\\").find("\\.\\"), std::string::npos) << p;
    EXPECT_EQ((canon + "\\").find("\\..\\"), std::string::npos) << p;
    int h = dos.open(p, OpenMode::Read, e);
    if (h >= 0) dos.close(h, e);
    FindBuffer dta;
    if (dos.findFirst(p, 0x37, dta) == 0) {
      int n = 0;
      while (dos.findNext(dta) == 0) ++n;
      EXPECT_LE(n, 4);
    }
    int made = dos.create(p, 0, e);  // only ever the NUL device on this read-only drive
    if (made >= 0) dos.close(made, e);
    auto host = dos.hostPath(p);
    if (host) {
      // A host path, when there is one, must start with the drive's folder.
      EXPECT_EQ(host->compare(0, c.size(), c), 0) << p;
    }
  }
  dos.closeAll();
  EXPECT_EQ(testsupport::ReadFile(c + "/sub/f.txt"), "f");
  // The drive still holds just the folder and its one file, so none of the creates reached the
  // host.
  EXPECT_EQ(std::distance(fs::recursive_directory_iterator(c), fs::recursive_directory_iterator()), 2);
}

}  // namespace
