// DOS file services over host folders.
//
// Every path operation walks the DOS path one component at a time through
// the listings of the host folders, matching components against the 8.3
// names of the entries; the host names found are then opened beneath the
// drive root's descriptor. Both live in dos_paths.h, so that what keeps a
// path inside its drive can be read (and tested) on its own; this file is
// the DOS calls over them: handles, searches, errors.
#include "pc/dos.h"

#include <time.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unordered_map>

#include "common/host_path.h"
#include "pc/dos_codepage.h"
#include "pc/dos_names.h"
#include "pc/dos_paths.h"
#include "pc/host_files.h"

namespace pc {

namespace {

// The job file table of a DOS process: 20 handles, the first five taken by
// the standard devices (CON in, CON out, CON error, AUX, PRN).
constexpr int kHandleCount = 20;
constexpr int kFirstFileHandle = 5;
// Searches kept alive: a search a program abandons is forgotten once this
// many newer ones exist.
constexpr size_t kMaxSearches = 64;

using dospath::DriveRoot;
using dospath::Entry;
using dospath::joinRel;
using dospath::Listing;
using dospath::ListingCache;
using dospath::openBeneath;
using dospath::statBeneath;

struct Drive {
  std::string hostDir;  // as mounted, made absolute
  std::string real;     // links resolved, once: at mount, or at first use if it was missing then
  bool readOnly = false;
  std::vector<std::string> cwd;  // components of the current directory
};

struct OpenFile {
  bool used = false;
  bool nul = false;
  int fd = -1;
  OpenMode mode = OpenMode::Read;
  char drive = 0;
  std::string listingKey;  // the folder whose listing a write makes stale
  bool written = false;
};

struct Search {
  std::shared_ptr<Listing> listing;  // the snapshot: the listing as it was
  std::vector<Entry*> hits;
  std::array<Entry, 2> dots;  // "." and ".." of a subfolder
  bool readOnlyDrive = false;
  uint64_t lastUse = 0;
  uint32_t next = 0;  // a long-name search's next hit
};

std::string join(const std::string& dir, const std::string& name) {
  if (!dir.empty() && dir.back() == '/') return dir + name;
  return dir + '/' + name;
}

void put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// The reserved first 21 bytes of the DTA: what DOS keeps there to go on.
constexpr int kDtaDrive = 0;
constexpr int kDtaPattern = 1;  // 11 bytes
constexpr int kDtaSearchAttr = 12;
constexpr int kDtaSearchId = 13;  // 4 bytes
constexpr int kDtaPosition = 17;  // 4 bytes
constexpr int kDtaAttr = 0x15;
constexpr int kDtaTime = 0x16;
constexpr int kDtaDate = 0x18;
constexpr int kDtaSize = 0x1A;
constexpr int kDtaName = 0x1E;

char upperLetter(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

uint32_t FindBuffer::size() const { return get32(bytes + kDtaSize); }

uint32_t LongFindRecord::size() const { return get32(bytes + kSize); }

std::string LongFindRecord::longName() const {
  const char* p = reinterpret_cast<const char*>(bytes + kLongName);
  return std::string(p, strnlen(p, kLongNameBytes));
}

std::string LongFindRecord::shortName() const {
  const char* p = reinterpret_cast<const char*>(bytes + kShortName);
  return std::string(p, strnlen(p, kShortNameBytes));
}

std::string FindBuffer::name() const {
  std::string r;
  for (int i = kDtaName; i < 43 && bytes[i] != 0 && r.size() < 12; ++i) r.push_back(static_cast<char>(bytes[i]));
  return r;
}

struct Dos::Impl {
  explicit Impl(Dos& d) : owner(d) {}
  ~Impl() {
    for (auto& f : files)
      if (f.used && f.fd >= 0) hostfs::close(f.fd);
  }

  Dos& owner;
  std::map<char, Drive> drives;
  std::array<OpenFile, kHandleCount> files;
  ListingCache listings;
  std::unordered_map<uint32_t, std::unique_ptr<Search>> searches;
  // Long-name searches by their handles, the oldest first.
  std::map<uint16_t, std::unique_ptr<Search>> longSearches;
  uint16_t nextLongHandle = 1;
  uint32_t nextSearchId = 1;
  uint64_t uses = 0;
  dospath::Resolver resolver = dospath::Resolver::Kernel;
  // The critical error met by the operation that is running, if any.
  int critical = -1;
  char criticalDrive = 0;

  // ---- Errors ----

  uint16_t raiseCritical(int number, char drive) {
    if (critical < 0) {
      critical = number;
      criticalDrive = drive;
    }
    return static_cast<uint16_t>(dos_error::kWriteProtected + number);
  }

  // A failed host call as DOS reports it. Conditions a DOS disk could not
  // have without the hardware failing become critical errors.
  uint16_t hostError(int e, char drive, bool writing) {
    switch (e) {
      case ENOENT:
        return dos_error::kFileNotFound;
      case ENOTDIR:
      case ENAMETOOLONG:
        return dos_error::kPathNotFound;
      case EACCES:
      case EPERM:
      case EISDIR:
      case EEXIST:
      case ELOOP:
      case ETXTBSY:
      case EBUSY:
      case ENOTEMPTY:
        return dos_error::kAccessDenied;
      case EMFILE:
      case ENFILE:
        return dos_error::kTooManyOpenFiles;
      case EROFS:
        return raiseCritical(critical_error::kWriteProtected, drive);
      case ENOSPC:
#ifdef EDQUOT  // a POSIX host's quota; Windows reports a full disk
      case EDQUOT:
#endif
      case EFBIG:
        return raiseCritical(critical_error::kWriteFault, drive);
      case EIO:
        return raiseCritical(writing ? critical_error::kWriteFault : critical_error::kReadFault, drive);
      default:
        return raiseCritical(critical_error::kGeneralFailure, drive);
    }
  }

  // Runs one DOS call. A critical error it meets goes to the interrupt 24h
  // handler; Retry runs the call once more, any other answer (and a second
  // failure) leaves the call failed with the error code of the condition.
  template <class F>
  auto guarded(F&& f) -> decltype(f()) {
    for (int attempt = 0;; ++attempt) {
      critical = -1;
      auto r = f();
      if (critical < 0) return r;
      int number = critical;
      char drive = criticalDrive;
      critical = -1;
      CriticalAction a = CriticalAction::Fail;
      if (owner.criticalErrorHandler) a = owner.criticalErrorHandler(number, drive);
      if (a == CriticalAction::Retry && attempt == 0) continue;
      return r;
    }
  }

  // ---- Paths ----

  std::vector<std::string> driveCwd(char drive) const {
    auto it = drives.find(drive);
    return it == drives.end() ? std::vector<std::string>() : it->second.cwd;
  }

  // The canonical form of a DOS path: its drive and its components, with
  // "." and ".." applied and each component cut to 8.3 as DOS cuts it;
  // `typed`, when asked for, the same components as typed (upper case),
  // for a name that is found by its long name.
  void parse(const std::string& path, char& drive, std::vector<std::string>& comps,
             std::vector<std::string>* typed = nullptr) const {
    std::string s = dosname::upper(std::string_view(path.c_str()));  // ends at a NUL, as an ASCIIZ name does
    for (char& c : s)
      if (c == '/') c = '\\';
    drive = owner.drive_;
    size_t i = 0;
    if (s.size() >= 2 && s[1] == ':' && s[0] >= 'A' && s[0] <= 'Z') {
      drive = s[0];
      i = 2;
    }
    if (i < s.size() && s[i] == '\\')
      comps.clear();
    else
      comps = driveCwd(drive);
    if (typed) *typed = comps;
    while (i <= s.size()) {
      size_t j = s.find('\\', i);
      if (j == std::string::npos) j = s.size();
      std::string c = s.substr(i, j - i);
      i = j + 1;
      if (c.empty() || c == ".") continue;
      if (c == "..") {
        if (!comps.empty()) comps.pop_back();
        if (typed && !typed->empty()) typed->pop_back();
        continue;
      }
      comps.push_back(dosname::truncateComponent(c));
      if (typed) typed->push_back(std::move(c));
    }
  }

  // The drive's root, opened for this call from the folder it was resolved
  // to, or the critical error of a drive whose folder has gone (the disk is
  // out of the drive).
  uint16_t rootOf(char drive, Drive*& dv, std::shared_ptr<const DriveRoot>& root) {
    auto it = drives.find(drive);
    if (it == drives.end()) return dos_error::kInvalidDrive;
    dv = &it->second;
    if (dv->real.empty() && !hostfs::resolve(dv->hostDir, dv->real)) {
      if (errno == EIO) return raiseCritical(critical_error::kReadFault, drive);
      return raiseCritical(critical_error::kDriveNotReady, drive);
    }
    auto r = std::make_shared<DriveRoot>();
    r->fd = hostfs::openRoot(dv->real);
    if (r->fd < 0) {
      if (errno == EIO) return raiseCritical(critical_error::kReadFault, drive);
      return raiseCritical(critical_error::kDriveNotReady, drive);
    }
    r->real = dv->real;
    r->given = dv->hostDir;
    r->resolver = resolver;
    root = std::move(r);
    return 0;
  }

  // Where a DOS path leads: the folder holding its last component, walked
  // to through the listings, and that last component.
  struct Where {
    char drive = 0;
    Drive* dv = nullptr;
    std::shared_ptr<const DriveRoot> root;
    std::vector<std::string> comps;  // the whole canonical path
    std::vector<std::string> typed;  // its components as typed
    std::string rel;                 // host folder of the last component, beneath the root
    std::shared_ptr<Listing> dir;    // its listing
    std::string last;                // empty for the root itself
    std::string lastTyped;           // as typed

    std::string key() const { return ListingCache::key(*root, rel); }
    std::string relOf(const Entry& e) const { return joinRel(rel, e.host); }
  };

  // The folders of the first `count` components, walked through the
  // listings; a folder that cannot be read is a read fault of the drive.
  uint16_t walk(Where& w, size_t count) {
    const bool typed = w.typed.size() == w.comps.size();
    int e = listings.walk(w.root, w.comps, count, w.rel, w.dir, typed ? &w.typed : nullptr, &w.comps);
    if (e == 0) return 0;
    if (e == EIO) return raiseCritical(critical_error::kReadFault, w.drive);
    return dos_error::kPathNotFound;
  }

  uint16_t locate(const std::string& path, Where& w) {
    parse(path, w.drive, w.comps, &w.typed);
    if (uint16_t e = rootOf(w.drive, w.dv, w.root)) return e;
    if (w.comps.empty()) return walk(w, 0);
    w.last = w.comps.back();
    w.lastTyped = w.typed.back();
    return walk(w, w.comps.size() - 1);
  }

  // The existing entry the last component names, by its 8.3 name or else
  // by its long name (then `last` becomes its 8.3 name).
  static Entry* existing(Where& w) {
    Entry* e = ListingCache::find(*w.dir, w.last, w.lastTyped);
    if (e) w.last = e->dos;
    return e;
  }

  // ---- Handles ----

  int freeHandle() const {
    for (int h = kFirstFileHandle; h < kHandleCount; ++h)
      if (!files[h].used) return h;
    return -1;
  }

  OpenFile* file(int handle) {
    if (handle < kFirstFileHandle || handle >= kHandleCount || !files[handle].used) return nullptr;
    return &files[handle];
  }

  // The open file behind a program's handle, or "invalid handle".
  OpenFile* file(int handle, uint16_t& err) {
    OpenFile* f = file(handle);
    if (!f) err = dos_error::kInvalidHandle;
    return f;
  }

  int openNul(uint16_t& err) {
    int h = freeHandle();
    if (h < 0) {
      err = dos_error::kTooManyOpenFiles;
      return -1;
    }
    files[h] = OpenFile{};
    files[h].used = true;
    files[h].nul = true;
    files[h].mode = OpenMode::ReadWrite;
    return h;
  }

  // The one place an existing host file is opened: beneath the drive's root,
  // then checked on the descriptor itself, which is what the data then goes
  // through. Anything but a regular file is refused, and so is writing to a
  // file the host marks read-only. A descriptor, or -1 with `err` set.
  int openEntry(const Where& w, const Entry& e, hostfs::Access access, uint16_t& err) {
    const bool writing = access != hostfs::Access::Read;
    int fd = openBeneath(*w.root, w.relOf(e), access);
    if (fd < 0) {
      // Led out of the drive since it was listed: not there, as DOS sees it.
      err = errno == EXDEV ? dos_error::kFileNotFound : hostError(errno, w.drive, writing);
      return -1;
    }
    hostfs::Status st;
    if (!hostfs::status(fd, st) || st.kind != hostfs::Kind::File || (writing && !st.writable)) {
      hostfs::close(fd);
      err = dos_error::kAccessDenied;
      return -1;
    }
    return fd;
  }

  // The folder of the last component, open beneath the root for the calls
  // that name an entry in it (make, delete, rename). -1 with `err` set.
  int openFolder(const Where& w, uint16_t& err) {
    int fd = openBeneath(*w.root, w.rel, hostfs::Access::LookupFolder);
    if (fd < 0) err = errno == EXDEV ? dos_error::kPathNotFound : hostError(errno, w.drive, false);
    return fd;
  }

  // Takes a checked host descriptor of a regular file into a free handle.
  int adopt(int fd, OpenMode mode, const Where& w, bool written) {
    int h = freeHandle();
    files[h] = OpenFile{};
    files[h].used = true;
    files[h].fd = fd;
    files[h].mode = mode;
    files[h].drive = w.drive;
    files[h].listingKey = w.key();
    files[h].written = written;
    return h;
  }

  int open(const std::string& path, OpenMode mode, uint16_t& err) {
    if (mode != OpenMode::Read && mode != OpenMode::Write && mode != OpenMode::ReadWrite) {
      err = dos_error::kInvalidAccess;
      return -1;
    }
    Where w;
    if ((err = locate(path, w))) return -1;
    if (dosname::isDeviceName(w.last)) return openNul(err);
    if (w.last.empty()) {
      err = dos_error::kAccessDenied;
      return -1;
    }
    Entry* e = existing(w);
    if (!e) {
      err = dos_error::kFileNotFound;
      return -1;
    }
    if ((e->attr & dos_attr::kDirectory) || (mode != OpenMode::Read && w.dv->readOnly)) {
      err = dos_error::kAccessDenied;
      return -1;
    }
    if (freeHandle() < 0) {
      err = dos_error::kTooManyOpenFiles;
      return -1;
    }
    hostfs::Access access = mode == OpenMode::Read    ? hostfs::Access::Read
                            : mode == OpenMode::Write ? hostfs::Access::Write
                                                      : hostfs::Access::ReadWrite;
    int fd = openEntry(w, *e, access, err);
    if (fd < 0) return -1;
    return adopt(fd, mode, w, false);
  }

  int create(const std::string& path, uint8_t attr, uint16_t& err) {
    Where w;
    if ((err = locate(path, w))) return -1;
    if (dosname::isDeviceName(w.last)) return openNul(err);
    if (w.last.empty()) {
      err = dos_error::kAccessDenied;
      return -1;
    }
    if (!dosname::canBeGiven(w.last)) {
      err = dos_error::kPathNotFound;
      return -1;
    }
    if (w.dv->readOnly) {
      err = dos_error::kAccessDenied;
      return -1;
    }
    if (freeHandle() < 0) {
      err = dos_error::kTooManyOpenFiles;
      return -1;
    }
    Entry* e = existing(w);
    int fd;
    if (e) {
      // An existing file is emptied and keeps its host name; emptied through
      // the descriptor that was checked to be a writable file in the drive.
      if (e->attr & dos_attr::kDirectory) {
        err = dos_error::kAccessDenied;
        return -1;
      }
      if ((fd = openEntry(w, *e, hostfs::Access::ReadWrite, err)) < 0) return -1;
      if (!hostfs::truncate(fd, 0)) {
        err = hostError(errno, w.drive, true);
        hostfs::close(fd);
        return -1;
      }
    } else {
      // A new file is named on the host as DOS names it, in the folder
      // opened beneath the root, and only if it is new: a host entry DOS
      // cannot see (a link leading out of the drive) is never written
      // through or replaced.
      int dir = openFolder(w, err);
      if (dir < 0) return -1;
      fd = hostfs::createIn(dir, w.last,
                            (attr & dos_attr::kReadOnly) ? hostfs::NewFile::ReadOnly : hostfs::NewFile::Writable);
      int e2 = errno;
      hostfs::close(dir);
      if (fd < 0) {
        err = hostError(e2, w.drive, true);
        return -1;
      }
    }
    listings.invalidate(w.key());
    return adopt(fd, OpenMode::ReadWrite, w, true);
  }

  long read(int handle, void* buf, size_t n, uint16_t& err) {
    if (handle >= 0 && handle < kFirstFileHandle) return 0;  // nothing is typed to a program's handle
    OpenFile* f = file(handle, err);
    if (!f) return -1;
    if (f->nul) return 0;
    if (f->mode == OpenMode::Write) {
      err = dos_error::kAccessDenied;
      return -1;
    }
    size_t done = 0;
    auto* p = static_cast<uint8_t*>(buf);
    while (done < n) {
      long r = hostfs::readSome(f->fd, p + done, n - done);
      if (r < 0) {
        if (done > 0) break;
        err = hostError(errno, f->drive, false);
        return -1;
      }
      if (r == 0) break;
      done += static_cast<size_t>(r);
    }
    return static_cast<long>(done);
  }

  long write(int handle, const void* buf, size_t n, uint16_t& err) {
    if (handle >= 0 && handle < kFirstFileHandle) {
      bool console = handle == 0 || handle == 2 || (handle == 1 && !owner.stdoutToNul);
      if (console && owner.consoleWrite && n > 0) owner.consoleWrite(static_cast<const uint8_t*>(buf), n);
      return static_cast<long>(n);  // AUX and PRN have nothing attached
    }
    OpenFile* f = file(handle, err);
    if (!f) return -1;
    if (f->nul) return static_cast<long>(n);
    if (f->mode == OpenMode::Read) {
      err = dos_error::kAccessDenied;
      return -1;
    }
    if (n == 0) {
      // Writing nothing sets the file's end at the file pointer.
      long long pos = hostfs::position(f->fd);
      if (pos < 0 || !hostfs::truncate(f->fd, pos)) {
        err = hostError(errno, f->drive, true);
        return -1;
      }
      f->written = true;
      return 0;
    }
    size_t done = 0;
    auto* p = static_cast<const uint8_t*>(buf);
    while (done < n) {
      long r = hostfs::writeSome(f->fd, p + done, n - done);
      if (r < 0) {
        // A disk that fills up part way: DOS reports the bytes it wrote.
        if (done > 0) break;
        err = hostError(errno, f->drive, true);
        return -1;
      }
      done += static_cast<size_t>(r);
      f->written = true;
    }
    return static_cast<long>(done);
  }

  long long seek(int handle, long long offset, int whence, uint16_t& err) {
    if (whence < 0 || whence > 2) {
      err = dos_error::kInvalidFunction;
      return -1;
    }
    if (handle >= 0 && handle < kFirstFileHandle) return 0;
    OpenFile* f = file(handle, err);
    if (!f) return -1;
    if (f->nul) return 0;
    long long base = 0;
    if (whence == 1) base = hostfs::position(f->fd);
    if (whence == 2) {
      hostfs::Status st;
      base = hostfs::status(f->fd, st) ? static_cast<long long>(st.size) : -1;
    }
    if (base < 0) {
      err = hostError(errno, f->drive, false);
      return -1;
    }
    // A pointer before the start of the file is refused, the pointer kept.
    if (offset < 0 && -offset > base) {
      err = dos_error::kNegativeSeek;
      return -1;
    }
    long long r = hostfs::seekTo(f->fd, base + offset);
    if (r < 0) {
      err = hostError(errno, f->drive, false);
      return -1;
    }
    return r;
  }

  bool close(int handle, uint16_t& err) {
    if (handle >= 0 && handle < kFirstFileHandle) return true;
    OpenFile* f = file(handle, err);
    if (!f) return false;
    if (f->fd >= 0) hostfs::close(f->fd);
    // DOS writes a file's size and time into its folder when it is closed.
    bool written = f->written;
    if (written) listings.invalidate(f->listingKey);
    *f = OpenFile{};
    if (written) step("close");
    return true;
  }

  bool commit(int handle, uint16_t& err) {
    if (handle >= 0 && handle < kFirstFileHandle) return true;
    OpenFile* f = file(handle, err);
    if (!f) return false;
    if (f->nul || f->mode == OpenMode::Read) return true;
    if (!hostfs::syncFile(f->fd)) {
      err = hostError(errno, f->drive, true);
      return false;
    }
    step("commit");
    return true;
  }

  // Where a name that moves (a rename, a replace) comes from and goes to,
  // with the entry it names now: both on one drive, neither a device.
  bool locateMove(const std::string& from, const std::string& to, Where& a, Where& b, Entry*& e, uint16_t& err) {
    if ((err = locate(from, a))) return false;
    if ((err = locate(to, b))) return false;
    if (a.drive != b.drive) {
      err = dos_error::kNotSameDevice;
      return false;
    }
    if (a.last.empty() || b.last.empty() || dosname::isDeviceName(a.last) || dosname::isDeviceName(b.last)) {
      err = dos_error::kAccessDenied;
      return false;
    }
    e = existing(a);
    if (!e) {
      err = dos_error::kFileNotFound;
      return false;
    }
    return true;
  }

  // The two folders of a move, opened beneath their drive, once the moving
  // entry is found there still (a name that leads out of the drive is not);
  // none left open when either fails.
  bool openMoveFolders(const Where& a, const Where& b, const Entry& e, int& da, int& db, uint16_t& err) {
    hostfs::Status st;
    if (!statBeneath(*a.root, a.relOf(e), st)) {
      err = dos_error::kFileNotFound;
      return false;
    }
    da = openFolder(a, err);
    if (da < 0) return false;
    db = openFolder(b, err);
    if (db < 0) {
      hostfs::close(da);
      return false;
    }
    return true;
  }

  bool replace(const std::string& from, const std::string& to, uint16_t& err) {
    Where a, b;
    Entry* e = nullptr;
    if (!locateMove(from, to, a, b, e, err)) return false;
    if (a.dv->readOnly || (e->attr & dos_attr::kDirectory)) {
      err = dos_error::kAccessDenied;
      return false;
    }
    if (!dosname::isValid83(b.last)) {
      err = dos_error::kPathNotFound;
      return false;
    }
    std::string target = b.last;
    if (Entry* old = existing(b)) {
      if (old == e) return true;
      // The old file keeps its host name; a folder or a read-only file is
      // not replaced, as DOS would not delete it.
      target = old->host;
      hostfs::Status st;
      if ((old->attr & dos_attr::kDirectory) || !statBeneath(*b.root, b.relOf(*old), st) ||
          st.kind != hostfs::Kind::File || !st.writable) {
        err = dos_error::kAccessDenied;
        return false;
      }
    }
    int da, db;
    if (!openMoveFolders(a, b, *e, da, db, err)) return false;
    bool ok = hostfs::renameReplacing(da, e->host, db, target);
    int e2 = errno;
    if (ok) {
      listings.invalidate(a.key());
      listings.invalidate(b.key());
      step("replace");
      ok = hostfs::syncFolder(db) && (a.rel == b.rel || hostfs::syncFolder(da));
      e2 = errno;
      if (ok) step("commit folder");
    }
    hostfs::close(da);
    hostfs::close(db);
    if (!ok) err = e2 == EXDEV ? dos_error::kNotSameDevice : hostError(e2, a.drive, true);
    return ok;
  }

  void step(const char* name) {
    if (owner.onDiskStep) owner.onDiskStep(name);
  }

  bool remove(const std::string& path, uint16_t& err) {
    Where w;
    if ((err = locate(path, w))) return false;
    if (dosname::isDeviceName(w.last) || w.last.empty()) {
      err = dos_error::kAccessDenied;
      return false;
    }
    Entry* e = existing(w);
    if (!e) {
      err = dos_error::kFileNotFound;
      return false;
    }
    if (w.dv->readOnly || (e->attr & dos_attr::kDirectory)) {
      err = dos_error::kAccessDenied;
      return false;
    }
    // What the name leads to now, beneath the root: a name that leads out
    // of the drive is not there; a file the host marks read-only stays.
    hostfs::Status st;
    if (!statBeneath(*w.root, w.relOf(*e), st)) {
      err = dos_error::kFileNotFound;
      return false;
    }
    if (st.kind == hostfs::Kind::Folder || !st.writable) {
      err = dos_error::kAccessDenied;
      return false;
    }
    int dir = openFolder(w, err);
    if (dir < 0) return false;
    // Only the name goes, in the folder inside the drive: a link is removed,
    // never what it leads to.
    bool removed = hostfs::removeIn(dir, e->host);
    int e2 = errno;
    hostfs::close(dir);
    if (!removed) {
      err = hostError(e2, w.drive, true);
      return false;
    }
    listings.invalidate(w.key());
    return true;
  }

  bool rename(const std::string& from, const std::string& to, uint16_t& err) {
    Where a, b;
    Entry* e = nullptr;
    if (!locateMove(from, to, a, b, e, err)) return false;
    if (a.dv->readOnly) {
      err = dos_error::kAccessDenied;
      return false;
    }
    if (!dosname::canBeGiven(b.last)) {
      err = dos_error::kPathNotFound;
      return false;
    }
    // DOS renames a folder in place but never moves one.
    if (existing(b) || ((e->attr & dos_attr::kDirectory) && a.rel != b.rel)) {
      err = dos_error::kAccessDenied;
      return false;
    }
    int da, db;
    if (!openMoveFolders(a, b, *e, da, db, err)) return false;
    bool ok = renameInFolders(da, e->host, db, b.last, a.drive, err);
    hostfs::close(da);
    hostfs::close(db);
    if (!ok) return false;
    listings.invalidate(a.key());
    listings.invalidate(b.key());
    return true;
  }

  // Moves a name from one open folder to another, never over an existing one.
  bool renameInFolders(int fromDir, const std::string& from, int toDir, const std::string& to, char drive,
                       uint16_t& err) {
    if (hostfs::renameNoReplace(fromDir, from, toDir, to)) return true;
    const int e = errno;
    // Two folders of the drive on different host file systems.
    err = e == EXDEV ? dos_error::kNotSameDevice : hostError(e, drive, true);
    return false;
  }

  int attributes(const std::string& path, uint16_t& err) {
    Where w;
    if ((err = locate(path, w))) return -1;
    if (w.last.empty()) return dos_attr::kDirectory;
    Entry* e = dosname::isDeviceName(w.last) ? nullptr : existing(w);
    if (!e) {
      err = dos_error::kFileNotFound;
      return -1;
    }
    return entryAttr(*w.dir, *e, w.dv->readOnly);
  }

  uint8_t entryAttr(const Listing& l, Entry& e, bool readOnlyDrive) const {
    uint8_t a = e.attr;
    if (a & dos_attr::kDirectory) return a;
    listings.ensureStat(l, e);
    if (e.notWritable || readOnlyDrive) a |= dos_attr::kReadOnly;
    return a;
  }

  // ---- Find first / find next ----

  // The attributes a search for `attr` passes by.
  static uint8_t excludedBy(uint8_t attr) {
    return static_cast<uint8_t>((dos_attr::kHidden | dos_attr::kSystem | dos_attr::kDirectory) & ~attr);
  }

  void fill(FindBuffer& dta, Search& s, uint32_t index) {
    Entry& e = *s.hits[index];
    bool dot = &e == &s.dots[0] || &e == &s.dots[1];
    uint8_t attr = dot ? e.attr : entryAttr(*s.listing, e, s.readOnlyDrive);
    std::fill(dta.bytes + kDtaAttr, dta.bytes + 43, 0);
    dta.bytes[kDtaAttr] = attr;
    put16(dta.bytes + kDtaTime, e.time);
    put16(dta.bytes + kDtaDate, e.date);
    put32(dta.bytes + kDtaSize, (attr & dos_attr::kDirectory) ? 0 : e.size);
    for (size_t i = 0; i < e.dos.size() && i < 12; ++i) dta.bytes[kDtaName + i] = static_cast<uint8_t>(e.dos[i]);
    put32(dta.bytes + kDtaPosition, index + 1);
  }

  // A search's spec: the folder it searches (as a path that names it) and
  // the pattern, its last component, as given.
  static void splitSpec(const std::string& raw, std::string& dirPart, std::string& pattern) {
    size_t cut = raw.find_last_of("\\/");
    if (cut == std::string::npos) cut = (raw.size() >= 2 && raw[1] == ':') ? 1 : std::string::npos;
    dirPart = cut == std::string::npos ? std::string() : raw.substr(0, cut + 1);
    pattern = cut == std::string::npos ? raw : raw.substr(cut + 1);
    if (dirPart.size() == 2 && dirPart[1] == ':') dirPart += '.';
    if (dirPart.empty()) dirPart = ".";
  }

  // The folder a search looks in, walked to.
  uint16_t searchFolder(const std::string& dirPart, Where& w) {
    parse(dirPart, w.drive, w.comps, &w.typed);
    if (uint16_t e = rootOf(w.drive, w.dv, w.root)) return e;
    return walk(w, w.comps.size());
  }

  uint16_t findFirst(const std::string& spec, uint8_t attr, FindBuffer& dta) {
    std::string raw(spec.c_str());
    if (raw.empty()) return dos_error::kFileNotFound;
    std::string dirPart, pattern;
    splitSpec(raw, dirPart, pattern);
    pattern = dosname::upper(pattern);
    if (pattern.empty()) return dos_error::kPathNotFound;
    dosname::Field pf;
    if (!dosname::patternField(pattern, pf)) return dos_error::kFileNotFound;

    Where w;
    if (uint16_t e = searchFolder(dirPart, w)) return e;

    auto s = std::make_unique<Search>();
    s->listing = w.dir;
    s->readOnlyDrive = w.dv->readOnly;
    // Volume labels (attribute 08h alone) are never found: these drives have none.
    if (attr != dos_attr::kVolume) {
      const uint8_t excluded = excludedBy(attr);
      if (!w.comps.empty() && (attr & dos_attr::kDirectory)) {
        size_t cut = w.rel.rfind('/');
        const std::string parent = cut == std::string::npos ? std::string() : w.rel.substr(0, cut);
        const char* names[2] = {".", ".."};
        for (int i = 0; i < 2; ++i) {
          Entry& d = s->dots[i];
          d.dos = names[i];
          d.field = dosname::field(d.dos);
          d.attr = dos_attr::kDirectory;
          hostfs::Status st;
          if (i == 0 ? hostfs::status(w.dir->fd, st) : statBeneath(*w.root, parent, st)) listings.fill(d, st);
          if (dosname::matches(pf, d.field)) s->hits.push_back(&d);
        }
      }
      const size_t firstEntry = s->hits.size();
      for (Entry& e : *w.dir->entries)
        if (!(e.attr & excluded) && dosname::matches(pf, e.field)) s->hits.push_back(&e);
      // Sizes and dates as they are now, for the whole search; in name
      // order, the order the entries and their names lie in memory, which
      // in a big folder costs less than any other.
      for (size_t i = firstEntry; i < s->hits.size(); ++i) listings.ensureStat(*w.dir, *s->hits[i]);
    }
    if (s->hits.empty()) return dosname::hasWildcard(pattern) ? dos_error::kNoMoreFiles : dos_error::kFileNotFound;

    while (searches.size() >= kMaxSearches) {
      auto oldest = searches.begin();
      for (auto it = searches.begin(); it != searches.end(); ++it)
        if (it->second->lastUse < oldest->second->lastUse) oldest = it;
      searches.erase(oldest);
    }
    uint32_t id = nextSearchId++;
    if (nextSearchId == 0) nextSearchId = 1;
    s->lastUse = ++uses;
    std::fill(dta.bytes, dta.bytes + 43, 0);
    dta.bytes[kDtaDrive] = static_cast<uint8_t>(w.drive);
    std::copy(pf.begin(), pf.end(), dta.bytes + kDtaPattern);
    dta.bytes[kDtaSearchAttr] = attr;
    put32(dta.bytes + kDtaSearchId, id);
    Search& ref = *s;
    searches[id] = std::move(s);
    fill(dta, ref, 0);
    return 0;
  }

  uint16_t findNext(FindBuffer& dta) {
    uint32_t id = get32(dta.bytes + kDtaSearchId);
    auto it = searches.find(id);
    if (it == searches.end()) return dos_error::kNoMoreFiles;
    Search& s = *it->second;
    uint32_t pos = get32(dta.bytes + kDtaPosition);
    if (pos >= s.hits.size()) {
      searches.erase(it);
      return dos_error::kNoMoreFiles;
    }
    s.lastUse = ++uses;
    fill(dta, s, pos);
    return 0;
  }

  // ---- Long file names ----

  uint16_t pathName(const std::string& path, bool longForm, std::string& out) {
    Where w;
    if (uint16_t e = locate(path, w)) return e;
    Entry* e = nullptr;
    if (!w.last.empty() && (dosname::isDeviceName(w.last) || !(e = existing(w)))) return dos_error::kFileNotFound;
    std::vector<std::string> parts;
    if (longForm) {
      for (size_t i = 0; i < w.rel.size();) {
        size_t j = std::min(w.rel.find('/', i), w.rel.size());
        parts.push_back(dosname::hostToCodePage(std::string_view(w.rel).substr(i, j - i)));
        i = j + 1;
      }
      if (e) parts.push_back(dosname::hostToCodePage(e->host));
    } else {
      parts = w.comps;
      if (e) parts.back() = e->dos;
    }
    out = std::string{w.drive, ':', '\\'};
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? "\\" : "") + parts[i];
    return 0;
  }

  void fillLong(LongFindRecord& rec, Search& s, uint32_t index) {
    Entry& e = *s.hits[index];
    const uint8_t attr = entryAttr(*s.listing, e, s.readOnlyDrive);
    std::fill(std::begin(rec.bytes), std::end(rec.bytes), 0);
    rec.bytes[LongFindRecord::kAttributes] = attr;
    put16(rec.bytes + LongFindRecord::kWriteTime, e.time);
    put16(rec.bytes + LongFindRecord::kWriteDate, e.date);
    put32(rec.bytes + LongFindRecord::kSize, (attr & dos_attr::kDirectory) ? 0 : e.size);
    const std::string name = dosname::hostToCodePage(e.host);
    name.copy(reinterpret_cast<char*>(rec.bytes + LongFindRecord::kLongName), LongFindRecord::kLongNameBytes - 1);
    if (name != e.dos) e.dos.copy(reinterpret_cast<char*>(rec.bytes + LongFindRecord::kShortName), 12);
  }

  uint16_t findFirstLong(const std::string& spec, uint8_t attr, LongFindRecord& rec, uint16_t& handle) {
    std::string raw(spec.c_str());
    if (raw.empty()) return dos_error::kFileNotFound;
    std::string dirPart, pattern;
    splitSpec(raw, dirPart, pattern);
    if (pattern.empty()) return dos_error::kPathNotFound;
    Where w;
    if (uint16_t e = searchFolder(dirPart, w)) return e;
    auto s = std::make_unique<Search>();
    s->listing = w.dir;
    s->readOnlyDrive = w.dv->readOnly;
    dosname::Field pf;
    const bool shortForm = dosname::patternField(dosname::upper(pattern), pf);
    const uint8_t excluded = excludedBy(attr);
    for (Entry& e : *w.dir->entries) {
      if (e.attr & excluded) continue;
      if (dosname::longNameMatches(pattern, dosname::hostToCodePage(e.host)) ||
          (shortForm && dosname::matches(pf, e.field)))
        s->hits.push_back(&e);
    }
    if (s->hits.empty()) return dosname::hasWildcard(pattern) ? dos_error::kNoMoreFiles : dos_error::kFileNotFound;
    while (longSearches.size() >= kMaxSearches) longSearches.erase(longSearches.begin());
    do handle = nextLongHandle++;
    while (handle == 0 || longSearches.count(handle));
    fillLong(rec, *s, 0);
    s->next = 1;
    longSearches[handle] = std::move(s);
    return 0;
  }

  uint16_t findNextLong(uint16_t handle, LongFindRecord& rec) {
    auto it = longSearches.find(handle);
    if (it == longSearches.end()) return dos_error::kInvalidHandle;
    Search& s = *it->second;
    if (s.next >= s.hits.size()) return dos_error::kNoMoreFiles;
    fillLong(rec, s, s.next++);
    return 0;
  }

  uint16_t findCloseLong(uint16_t handle) {
    return longSearches.erase(handle) ? dos_error::kNone : dos_error::kInvalidHandle;
  }

  // ---- Current directory ----

  uint16_t changeDir(const std::string& path) {
    Where w;
    parse(path, w.drive, w.comps, &w.typed);
    if (uint16_t e = rootOf(w.drive, w.dv, w.root)) return e;
    if (uint16_t e = walk(w, w.comps.size())) return e;
    w.dv->cwd = w.comps;
    return 0;
  }

  std::optional<std::string> hostPath(const std::string& path) {
    Where w;
    uint16_t e = locate(path, w);
    critical = -1;  // a question, not a DOS call: nobody is asked about the drive
    if (e) return std::nullopt;
    if (w.last.empty()) return w.root->real;
    if (dosname::isDeviceName(w.last)) return std::nullopt;
    Entry* entry = existing(w);
    if (!entry) return std::nullopt;
    return join(w.root->real, w.relOf(*entry));
  }

  void closeAll() {
    uint16_t err = 0;
    for (int h = kFirstFileHandle; h < kHandleCount; ++h)
      if (files[h].used) close(h, err);
    searches.clear();
    longSearches.clear();
  }
};

Dos::Dos() : impl_(std::make_unique<Impl>(*this)) {}
Dos::~Dos() = default;

void Dos::mount(char letter, const std::string& hostDir, bool readOnly) {
  letter = upperLetter(letter);
  if (letter < 'A' || letter > 'Z') return;
  Drive& d = impl_->drives[letter];
  // The folder is resolved now, once: a drive folder given as a link stays
  // the folder it led to at mount. One that is not there yet is resolved
  // when it first is.
  if (!hostfs::resolve(hostDir, d.real)) d.real.clear();
  std::error_code ec;
  d.hostDir = common::Utf8Of(std::filesystem::absolute(common::HostPath(hostDir), ec).lexically_normal());
  if (ec) d.hostDir = hostDir;
  while (d.hostDir.size() > 1 && d.hostDir.back() == '/') d.hostDir.pop_back();
  d.readOnly = readOnly;
  d.cwd.clear();
}

void Dos::setStateDir(const std::string& dir) { impl_->listings.setStateDir(dir); }

bool Dos::mounted(char letter) const { return impl_->drives.count(upperLetter(letter)) != 0; }

std::optional<std::string> Dos::hostPath(const std::string& dosPath) { return impl_->hostPath(dosPath); }

std::string Dos::canonical(const std::string& dosPath) const {
  char drive;
  std::vector<std::string> comps;
  impl_->parse(dosPath, drive, comps);
  std::string r{drive, ':', '\\'};
  for (size_t i = 0; i < comps.size(); ++i) {
    if (i) r += '\\';
    r += comps[i];
  }
  return r;
}

bool Dos::setDrive(char letter) {
  letter = upperLetter(letter);
  if (!mounted(letter)) return false;
  drive_ = letter;
  return true;
}

std::string Dos::currentDir() const {
  std::string r{drive_, ':', '\\'};
  std::vector<std::string> cwd = impl_->driveCwd(drive_);
  for (size_t i = 0; i < cwd.size(); ++i) {
    if (i) r += '\\';
    r += cwd[i];
  }
  return r;
}

uint16_t Dos::changeDir(const std::string& dosPath) {
  return impl_->guarded([&] { return impl_->changeDir(dosPath); });
}

int Dos::create(const std::string& path, uint8_t attr, uint16_t& err) {
  int h = impl_->guarded([&] { return impl_->create(path, attr, err); });
  if (h >= 0) impl_->step("create");
  return h;
}

int Dos::open(const std::string& path, OpenMode mode, uint16_t& err) {
  return impl_->guarded([&] { return impl_->open(path, mode, err); });
}

long Dos::read(int handle, void* buf, size_t n, uint16_t& err) {
  return impl_->guarded([&] { return impl_->read(handle, buf, n, err); });
}

long Dos::write(int handle, const void* buf, size_t n, uint16_t& err) {
  long r = impl_->guarded([&] { return impl_->write(handle, buf, n, err); });
  if (r >= 0 && handle >= kFirstFileHandle) impl_->step("write");
  return r;
}

long long Dos::seek(int handle, long long offset, int whence, uint16_t& err) {
  return impl_->guarded([&] { return impl_->seek(handle, offset, whence, err); });
}

bool Dos::close(int handle, uint16_t& err) { return impl_->close(handle, err); }

bool Dos::remove(const std::string& path, uint16_t& err) {
  bool ok = impl_->guarded([&] { return impl_->remove(path, err); });
  if (ok) impl_->step("remove");
  return ok;
}

bool Dos::rename(const std::string& from, const std::string& to, uint16_t& err) {
  bool ok = impl_->guarded([&] { return impl_->rename(from, to, err); });
  if (ok) impl_->step("rename");
  if (ok && onRenamed) onRenamed(canonical(to));
  return ok;
}

bool Dos::commit(int handle, uint16_t& err) {
  return impl_->guarded([&] { return impl_->commit(handle, err); });
}

bool Dos::replace(const std::string& from, const std::string& to, uint16_t& err) {
  bool ok = impl_->guarded([&] { return impl_->replace(from, to, err); });
  if (ok && onRenamed) onRenamed(canonical(to));
  return ok;
}

int Dos::attributes(const std::string& path, uint16_t& err) {
  return impl_->guarded([&] { return impl_->attributes(path, err); });
}

uint16_t Dos::findFirst(const std::string& spec, uint8_t attr, FindBuffer& dta) {
  return impl_->guarded([&] { return impl_->findFirst(spec, attr, dta); });
}

uint16_t Dos::findNext(FindBuffer& dta) { return impl_->findNext(dta); }

uint16_t Dos::shortPathName(const std::string& path, std::string& out) {
  return impl_->guarded([&] { return impl_->pathName(path, false, out); });
}

uint16_t Dos::longPathName(const std::string& path, std::string& out) {
  return impl_->guarded([&] { return impl_->pathName(path, true, out); });
}

uint16_t Dos::findFirstLong(const std::string& spec, uint8_t attr, LongFindRecord& rec, uint16_t& handle) {
  return impl_->guarded([&] { return impl_->findFirstLong(spec, attr, rec, handle); });
}

uint16_t Dos::findNextLong(uint16_t handle, LongFindRecord& rec) { return impl_->findNextLong(handle, rec); }

uint16_t Dos::findCloseLong(uint16_t handle) { return impl_->findCloseLong(handle); }

void Dos::closeAll() { impl_->closeAll(); }

}  // namespace pc
