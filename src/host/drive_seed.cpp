#include "host/drive_seed.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "common/host_path.h"
#include "common/text.h"
#include "host/data_repair.h"
#include "pc/dos_paths.h"
#include "pc/host_files.h"

namespace fs = std::filesystem;
namespace hostfs = pc::hostfs;

namespace host {

namespace {

// The program's folder, and the name it is built under before it is renamed
// into place: a drive without a QUIB folder has not been seeded to its end.
constexpr char kQuibFolder[] = "QUIB";
constexpr char kQuibFolderTemp[] = ".QUIB.new";

// A file's temporary name beside its place, hidden; ours to remove.
std::string TempName(const std::string& name) { return "." + name + ".new"; }

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) hostfs::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// The names in the folder open as `dir` ("." and ".." left out).
std::vector<std::string> Names(int dir) {
  std::vector<std::string> names;
  hostfs::listFolder(dir, [&names](const char* name, hostfs::Kind) { names.emplace_back(name); });
  return names;
}

bool SameName(const std::string& a, const std::string& b) { return common::UpperAscii(a) == common::UpperAscii(b); }

// The regular files of a shipped folder (ours: a host path, trusted).
std::vector<std::string> ShippedFiles(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.is_regular_file(ec)) names.push_back(common::Utf8Of(e.path().filename()));
  return names;
}

bool ReadAll(int fd, std::string& out) {
  char buf[65536];
  for (;;) {
    const long n = hostfs::readSome(fd, buf, sizeof buf);
    if (n < 0) return false;
    if (n == 0) return true;
    out.append(buf, static_cast<size_t>(n));
  }
}

class Seeder {
 public:
  Seeder(std::string driveC, const SeedStep& onStep, std::string& error)
      : shown_(std::move(driveC)), onStep_(onStep), error_(error) {}

  bool openRoot() {
    if (!hostfs::resolve(shown_, root_.real)) return fail("cannot use " + shown_ + ": " + std::strerror(errno));
    root_.given = shown_;
    root_.fd = hostfs::openRoot(root_.real);
    if (root_.fd < 0) return fail("cannot use " + shown_ + ": " + std::strerror(errno));
    return true;
  }

  bool seed(const fs::path& data) {
    const std::vector<std::string> names = Names(root_.fd);
    std::string quibName;
    for (const std::string& n : names)
      if (SameName(n, kQuibFolder)) quibName = n;
    if (!hostfs::canWriteIn(root_.real)) return readOnly(quibName);
    if (quibName.empty()) {
      // New, or a seeding cut short: the demo modules first, then the
      // program's folder, which says by being there that seeding is done.
      if (unseeded(names, data / "demo") && !copyMissing(data / "demo", root_.fd, shown_)) return false;
      return buildQuibFolder(data / "QUIB");
    }
    Fd quib(pc::dospath::openBeneath(root_, quibName, hostfs::Access::Folder));
    if (!quib.ok()) return refuseFolder(quibName);
    const std::string where = shown_ + "/" + quibName;
    if (!copyMissing(data / "QUIB", quib.get(), where)) return false;
    repairDataFiles(data / "QUIB", quib.get(), quibName, where);
    return true;
  }

 private:
  bool fail(const std::string& message) {
    error_ = message;
    return false;
  }
  void step() {
    if (onStep_) onStep_();
  }

  bool readOnly(const std::string& quibName) {
    // A read-only drive C still runs, with the program it holds.
    if (!quibName.empty()) {
      Fd quib(pc::dospath::openBeneath(root_, pc::dospath::joinRel(quibName, "QUIB.EXE"), hostfs::Access::Read));
      if (quib.ok()) return true;
    }
    return fail(shown_ + " is read-only and does not hold the program (QUIB\\QUIB.EXE); nothing can be put there");
  }

  bool refuseFolder(const std::string& quibName) {
    const std::string where = shown_ + "/" + quibName;
    if (errno == EXDEV || errno == ELOOP) return fail(where + " leads out of drive C (a link); it is not used");
    if (errno == ENOTDIR) return fail(where + " is not a folder");
    return fail("cannot open " + where + ": " + std::strerror(errno));
  }

  // Whether the drive holds nothing but what a seeding writes: the demo
  // modules as shipped and our temporary names.
  bool unseeded(const std::vector<std::string>& names, const fs::path& demo) {
    const std::vector<std::string> shipped = ShippedFiles(demo);
    for (const std::string& n : names) {
      if (n == kQuibFolderTemp) continue;
      bool ours = false;
      for (const std::string& d : shipped) ours = ours || n == TempName(d) || (n == d && sameBytes(n, demo / d));
      if (!ours) return false;
    }
    return true;
  }

  // Whether the file `name` in the root (not a link) holds the bytes of `shipped`.
  bool sameBytes(const std::string& name, const fs::path& shipped) {
    Fd mine(hostfs::openIn(root_.fd, name, hostfs::Access::Read));
    Fd theirs(hostfs::openForReading(common::Utf8Of(shipped)));
    std::string a, b;
    return mine.ok() && theirs.ok() && ReadAll(mine.get(), a) && ReadAll(theirs.get(), b) && a == b;
  }

  bool buildQuibFolder(const fs::path& shipped) {
    step();
    if (!hostfs::makeFolderIn(root_.fd, kQuibFolderTemp) && errno != EEXIST)
      return fail("cannot create " + shown_ + "/" + kQuibFolder + ": " + std::strerror(errno));
    Fd temp(hostfs::openIn(root_.fd, kQuibFolderTemp, hostfs::Access::Folder));
    if (!temp.ok()) return fail(shown_ + "/" + kQuibFolderTemp + " is in the way: " + std::strerror(errno));
    if (!copyMissing(shipped, temp.get(), shown_ + "/" + kQuibFolder)) return false;
    step();
    if (!placeEntry(root_.fd, kQuibFolderTemp, kQuibFolder))
      return fail("cannot create " + shown_ + "/" + kQuibFolder + ": " + std::strerror(errno));
    step();
    hostfs::syncFolder(root_.fd);
    return true;
  }

  // Renames `temp` to `name` in `dir` unless `name` is there (then `temp`
  // stays for the caller to remove). True when placed or taken meanwhile.
  bool placeEntry(int dir, const std::string& temp, const std::string& name) {
    return hostfs::renameNoReplace(dir, temp, dir, name) || errno == EEXIST;
  }

  // Copies every shipped file that `dir` does not hold yet (names compared
  // without regard to case, as DOS sees them).
  bool copyMissing(const fs::path& from, int dir, const std::string& where) {
    const std::vector<std::string> have = Names(dir);
    for (const std::string& name : ShippedFiles(from)) {
      bool present = false;
      for (const std::string& h : have) present = present || SameName(h, name);
      if (!present && !copyIn(from / name, dir, name, false))
        return fail("cannot copy " + name + " to " + where + ": " + std::strerror(errno));
    }
    return true;
  }

  // Writes the shipped file under its temporary name in `dir`, flushed to
  // the disk, then renames it into place: over the old one when `replace`,
  // else only where no file of that name has appeared meanwhile.
  bool copyIn(const fs::path& shipped, int dir, const std::string& name, bool replace) {
    const std::string temp = TempName(name);
    step();
    hostfs::removeIn(dir, temp);  // a leftover of a launcher cut short
    Fd in(hostfs::openForReading(common::Utf8Of(shipped)));
    if (!in.ok()) return false;
    step();
    Fd out(hostfs::createIn(dir, temp, hostfs::NewFile::OursToWrite));
    if (!out.ok()) return false;
    bool ok = copyBytes(in.get(), out.get());
    if (ok) step();
    ok = ok && hostfs::syncFile(out.get());
    ok = hostfs::close(out.release()) && ok;
    if (ok) step();
    ok = ok && (replace ? hostfs::renameReplacing(dir, temp, dir, name) : placeEntry(dir, temp, name));
    const int saved = errno;
    hostfs::removeIn(dir, temp);  // gone when renamed; a failure's or a name taken meanwhile
    if (ok) {
      step();
      hostfs::syncFolder(dir);
    }
    errno = saved;
    return ok;
  }

  bool copyBytes(int in, int out) {
    char buf[65536];
    for (;;) {
      const long n = hostfs::readSome(in, buf, sizeof buf);
      if (n <= 0) return n == 0;
      step();
      for (long done = 0; done < n;) {
        const long w = hostfs::writeSome(out, buf + done, static_cast<size_t>(n - done));
        if (w <= 0) return false;
        done += w;
      }
    }
  }

  // The data files of C:\QUIB are ours: one that is empty or shorter than
  // the program's tables need (or that DOS cannot see: a link out of the
  // drive) is put back from the shipped copy.
  void repairDataFiles(const fs::path& shipped, int dir, const std::string& quibName, const std::string& where) {
    for (const std::string& name : Names(dir)) {
      const int64_t needed = DataFileBytesNeeded(name);
      if (needed == 0) continue;
      hostfs::Status st;
      Fd file(pc::dospath::openBeneath(root_, pc::dospath::joinRel(quibName, name), hostfs::Access::Read));
      if (file.ok() && (!hostfs::status(file.get(), st) || st.kind != hostfs::Kind::File)) continue;
      const int64_t size = file.ok() ? static_cast<int64_t>(st.size) : 0;
      if (size >= needed) continue;
      fs::path from;
      for (const std::string& s : ShippedFiles(shipped))
        if (SameName(s, name)) from = shipped / common::HostPath(s);
      std::error_code ec;
      if (from.empty() || static_cast<int64_t>(fs::file_size(from, ec)) < needed) continue;
      const std::string path = where + "/" + name;
      if (copyIn(from, dir, name, true)) {
        std::fprintf(stderr, "quib: %s was damaged (%lld bytes of %lld); put back from %s\n", path.c_str(),
                     static_cast<long long>(size), static_cast<long long>(needed), common::Utf8Of(from).c_str());
      } else {
        std::fprintf(stderr, "quib: %s is damaged (%lld bytes) and cannot be put back: %s\n", path.c_str(),
                     static_cast<long long>(size), std::strerror(errno));
      }
    }
  }

  std::string shown_;
  const SeedStep& onStep_;
  std::string& error_;
  pc::dospath::DriveRoot root_;
};

}  // namespace

bool SeedDriveC(const std::string& driveC, const std::string& dataDir, std::string& error, const SeedStep& onStep) {
  std::error_code ec;
  const fs::path drive = common::HostPath(driveC);
  if (fs::exists(drive, ec)) {
    if (!fs::is_directory(drive, ec)) {
      error = driveC + " is not a folder";
      return false;
    }
  } else {
    fs::create_directories(drive, ec);
    if (ec) {
      error = "cannot create " + driveC + ": " + ec.message();
      return false;
    }
  }
  Seeder seeder(driveC, onStep, error);
  return seeder.openRoot() && seeder.seed(dataDir);
}

}  // namespace host
