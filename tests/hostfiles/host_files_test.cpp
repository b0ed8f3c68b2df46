// The host file calls as the DOS layer relies on them, the same on every
// kind of host (these run on Linux and, built for Windows, under Wine): a
// drive's folder is left by no path, whatever links or junctions lead out;
// a rename either replaces in one step or refuses; a new file is never made
// over an old one; names are UTF-8 whatever the host spells them in.
#include "pc/host_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "hostfiles/folder_link.h"
#include "pc/dos.h"
#include "pc/dos_paths.h"

namespace fs = std::filesystem;
namespace hostfs = pc::hostfs;

namespace {

// The stream is a temporary, so the file is written out and closed by the end of the statement,
// and the next line may rename or read it. Binary mode keeps Windows from changing line ends.
void put(const fs::path& file, const std::string& content) { std::ofstream(file, std::ios::binary) << content; }

// A file that cannot be opened reads as an empty string, so a test that expects a file to be gone
// asks fs::exists instead.
std::string contentOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A drive folder `drive` beside a folder `outside` that holds a secret, with
// a folder link inside the drive to each of them.
class HostFiles : public ::testing::Test {
 protected:
  // The two folders share a parent, so ../outside seen from the drive is a real path, and one
  // remove_all clears both.
  fs::path tmp, drive, outside;
  pc::dospath::DriveRoot root;

  void SetUp() override {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    tmp = fs::temp_directory_path() / ("quib-hostfiles-" + std::to_string(stamp));
    drive = tmp / "drive";
    outside = tmp / "outside";
    fs::create_directories(drive / "sub");
    fs::create_directories(outside);
    put(drive / "sub" / "f.txt", "inside");
    put(outside / "secret.txt", "secret");
    // A failed ASSERT ends SetUp and the test body is skipped, so no test works on a root that was
    // not resolved and opened. TearDown still runs.
    ASSERT_TRUE(hostfs::resolve(drive.string(), root.real));
    root.given = drive.string();
    root.fd = hostfs::openRoot(root.real);
    ASSERT_GE(root.fd, 0);
  }
  void TearDown() override {
    std::error_code ec;
    // Windows does not delete a read-only file, so the write right is given back before
    // remove_all. Where a test made no ro.txt, the error lands in ec and is ignored.
    fs::permissions(drive / "ro.txt", fs::perms::owner_write, fs::perm_options::add, ec);
    fs::remove_all(tmp, ec);
  }

  // Gives the file's content or, when the open fails, the error as text, so one table can hold
  // both kinds of expected result: with EXDEV at 18, as on Linux, a refused path reads "<errno
  // 18>". The handle is closed here.
  std::string readBeneath(const std::string& rel) {
    int fd = pc::dospath::openBeneath(root, rel, hostfs::Access::Read);
    if (fd < 0) return "<errno " + std::to_string(errno) + ">";
    std::string out;
    char buf[256];
    // Zero and a negative result both end the loop, so a read that fails midway shows as text that
    // is too short.
    long n;
    while ((n = hostfs::readSome(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    hostfs::close(fd);
    return out;
  }

  // A folder link; a host that cannot make one (Wine before 9 makes no
  // junctions) skips the test, where POSIX hosts and Windows always can.
  bool link(const fs::path& at, const fs::path& to) {
    if (testsupport::MakeFolderLink(at, to)) return true;
#if !defined(_WIN32)
    // The failure is recorded before false is returned. A caller that then skips its test still
    // has it counted as failed, so a POSIX host cannot pass over the link tests unnoticed.
    ADD_FAILURE() << "no link at " << at;
#endif
    return false;
  }

  // The folder must lie within the drive, whose own relative path is "."; generic_string gives
  // forward slashes on Windows too. The caller closes the handle.
  int folder(const fs::path& dir) {
    int fd = pc::dospath::openBeneath(root, fs::relative(dir, drive).generic_string(), hostfs::Access::Folder);
    EXPECT_GE(fd, 0) << dir;
    return fd;
  }
};

TEST_F(HostFiles, NoPathClimbsAboveTheDrive) {
  const std::string exdev = "<errno " + std::to_string(EXDEV) + ">";
  // The secret exists, so EXDEV shows a refusal and not a missing file. The second path uses ".."
  // but stays inside, which must keep working; the fourth goes down one folder and up two.
  const std::pair<const char*, std::string> cases[] = {
      {"sub/f.txt", "inside"},
      {"sub/../sub/./f.txt", "inside"},
      {"../outside/secret.txt", exdev},
      {"sub/../../outside/secret.txt", exdev},
  };
  for (const auto& [rel, want] : cases) EXPECT_EQ(readBeneath(rel), want) << rel;
}

TEST_F(HostFiles, NoLinkLeadsOutOfTheDrive) {
  if (!link(drive / "out", outside) || !link(drive / "sub" / "in", drive / "sub") ||
      !link(drive / "sub" / "deepout", drive / "out"))
    GTEST_SKIP() << "this host makes no folder links";
  const std::string exdev = "<errno " + std::to_string(EXDEV) + ">";
  // Each ".." counts from where a link leads, not from its spelling: sub/in and the next in both
  // lead to sub, ".." goes up to the drive, and sub/f.txt is found. Dropping "in/.." as text would
  // look for sub/sub/f.txt. The last case leaves through two links, deepout to out to outside.
  const std::pair<const char*, std::string> cases[] = {
      {"sub/in/f.txt", "inside"},
      {"sub/in/in/../sub/f.txt", "inside"},
      {"out/secret.txt", exdev},
      {"sub/deepout/secret.txt", exdev},
  };
  for (const auto& [rel, want] : cases) EXPECT_EQ(readBeneath(rel), want) << rel;
}

TEST_F(HostFiles, ADosProgramNeitherSeesNorOpensWhatALinkLeadsOutTo) {
  if (!link(drive / "out", outside)) GTEST_SKIP() << "this host makes no folder links";
  pc::Dos dos;
  dos.mount('C', drive.string(), false);
  uint16_t err = 0;
  EXPECT_LT(dos.open("C:\\OUT\\SECRET.TXT", pc::OpenMode::Read, err), 0);
  EXPECT_NE(err, 0);
  pc::FindBuffer dta{};
  std::vector<std::string> seen;
  // Folders are asked for as well, so the link would turn up as OUT if it were not held back. A
  // nonzero result ends the search.
  for (uint16_t e = dos.findFirst("C:\\*.*", pc::dos_attr::kDirectory, dta); e == 0; e = dos.findNext(dta))
    seen.push_back(dta.name());
  EXPECT_EQ(seen, std::vector<std::string>{"SUB"});
  EXPECT_LT(dos.create("C:\\OUT\\NEW.TXT", 0, err), 0) << "a file made through the link";
  // An error from create is not enough: the host must not have made the file before refusing.
  EXPECT_FALSE(fs::exists(outside / "NEW.TXT"));
}

TEST_F(HostFiles, ARenameReplacesInOneStepOrRefusesAndLeavesBoth) {
  put(drive / "new.cfg", "new");
  put(drive / "old.cfg", "old");
  int dir = folder(drive);
  // The target exists, so this must fail with EEXIST and change neither file. The replacing rename
  // below gets the same arguments and succeeds, which leaves the text "new" under the name
  // old.cfg.
  EXPECT_FALSE(hostfs::renameNoReplace(dir, "new.cfg", dir, "old.cfg"));
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(contentOf(drive / "old.cfg"), "old");
  EXPECT_EQ(contentOf(drive / "new.cfg"), "new");
  EXPECT_TRUE(hostfs::renameReplacing(dir, "new.cfg", dir, "old.cfg"));
  EXPECT_TRUE(hostfs::syncFolder(dir));
  EXPECT_EQ(contentOf(drive / "old.cfg"), "new");
  EXPECT_FALSE(fs::exists(drive / "new.cfg"));
  int sub = folder(drive / "sub");
  // The two handles differ here, so the file moves between folders; the name is free in sub, so
  // refusing to replace does not stop it.
  EXPECT_TRUE(hostfs::renameNoReplace(dir, "old.cfg", sub, "moved.cfg"));
  EXPECT_EQ(contentOf(drive / "sub" / "moved.cfg"), "new");
  hostfs::close(sub);
  hostfs::close(dir);
}

TEST_F(HostFiles, ANewFileIsNeverMadeOverAnOldOne) {
  put(drive / "keep.txt", "kept");
  int dir = folder(drive);
  EXPECT_LT(hostfs::createIn(dir, "keep.txt", hostfs::NewFile::Writable), 0);
  EXPECT_EQ(errno, EEXIST);
  // An open that emptied the file before failing would show here.
  EXPECT_EQ(contentOf(drive / "keep.txt"), "kept");
  int fd = hostfs::createIn(dir, "made.txt", hostfs::NewFile::Writable);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(hostfs::writeSome(fd, "abc", 3), 3);
  EXPECT_TRUE(hostfs::syncFile(fd));
  // Closed before the content is read back by path.
  EXPECT_TRUE(hostfs::close(fd));
  EXPECT_EQ(contentOf(drive / "made.txt"), "abc");
  hostfs::close(dir);
}

TEST_F(HostFiles, ListingsAndStatusSayWhatEachEntryIs) {
  // The accented letter is two UTF-8 bytes. The blank after it also ends the hex escape, which
  // would take in a following hex digit.
  const std::string cafe = "Caf\xC3\xA9 del Mar.mod";
  // u8path turns the UTF-8 name into the host's own spelling; a plain string would be read in the
  // code page on Windows.
  put(drive / fs::u8path(cafe), "mod");
  put(drive / "ro.txt", "ro");
  fs::permissions(drive / "ro.txt", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  int dir = folder(drive);
  std::vector<std::pair<std::string, hostfs::Kind>> got;
  EXPECT_EQ(hostfs::listFolder(dir, [&](const char* n, hostfs::Kind k) { got.emplace_back(n, k); }), 0);
  // Hosts list in no fixed order. Sorted by bytes, the capital C comes before r and s.
  std::sort(got.begin(), got.end());
  const std::vector<std::pair<std::string, hostfs::Kind>> want = {
      {cafe, hostfs::Kind::File}, {"ro.txt", hostfs::Kind::File}, {"sub", hostfs::Kind::Folder}};
  EXPECT_EQ(got, want);
  hostfs::Status st;
  ASSERT_TRUE(hostfs::statusIn(dir, cafe, st));
  EXPECT_EQ(st.kind, hostfs::Kind::File);
  EXPECT_EQ(st.size, 3u);
  EXPECT_TRUE(st.writable);
  // The same st is filled again, so writable has to change from true to false.
  ASSERT_TRUE(hostfs::statusIn(dir, "ro.txt", st));
  EXPECT_FALSE(st.writable);
  hostfs::close(dir);
}

// Where the host's listing carries the entries' status (Windows), it is
// what status() of each says; POSIX's listing says none.
TEST_F(HostFiles, AListingsStatusIsTheEntrysOwn) {
  // More than 16 bits hold: a size cut to 16 bits would come out as 4464.
  put(drive / "big.mod", std::string(70000, 'x'));
  put(drive / "ro.txt", "ro");
  fs::permissions(drive / "ro.txt", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  int dir = folder(drive);
  int listed = 0, entries = 0;
  EXPECT_EQ(hostfs::listFolderWithStatus(dir,
                                         [&](const char* n, hostfs::Kind k, const hostfs::Status* got) {
                                           ++entries;
                                           if (!got) return;
                                           ++listed;
                                           hostfs::Status st;
                                           // ASSERT returns from the lambda alone, so the listing
                                           // goes on with the next entry.
                                           ASSERT_TRUE(hostfs::statusIn(dir, n, st)) << n;
                                           EXPECT_EQ(got->kind, k) << n;
                                           EXPECT_EQ(got->kind, st.kind) << n;
                                           if (k == hostfs::Kind::File) {
                                             EXPECT_EQ(got->size, st.size) << n;
                                           }
                                           EXPECT_EQ(got->mtimeSec, st.mtimeSec) << n;
                                           EXPECT_EQ(got->mtimeNs, st.mtimeNs) << n;
                                           EXPECT_EQ(got->device, st.device) << n;
                                           EXPECT_EQ(got->node, st.node) << n;
                                           EXPECT_EQ(got->writable, st.writable) << n;
                                         }),
            0);
  EXPECT_EQ(entries, 3);  // big.mod, ro.txt, sub
#if defined(_WIN32)
  // Counted so that the comparisons above cannot be passed over by a listing that gives no status.
  EXPECT_EQ(listed, 3);
#else
  EXPECT_EQ(listed, 0);
#endif
  hostfs::close(dir);
}

}  // namespace
