// DOS file services over host folders.
//
// Every path operation walks the DOS path one component at a time through
// cached listings of the host folders, matching components against the 8.3
// names of the entries; a host path is only ever built from names found in
// a listing, so no DOS path can reach outside its drive's folder.
#include "pc/dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "pc/dos_names.h"
#include "pc/dos_sync.h"

namespace pc {

namespace {

// The job file table of a DOS process: 20 handles, the first five taken by
// the standard devices (CON in, CON out, CON error, AUX, PRN).
constexpr int kHandleCount = 20;
constexpr int kFirstFileHandle = 5;
// Folders whose listings are kept, and searches kept alive; a search a
// program abandons is forgotten once this many newer ones exist.
constexpr size_t kMaxListings = 64;
constexpr size_t kMaxSearches = 64;
// A listing read less than this long after its folder last changed may have
// missed a change made within the same timestamp tick of the host's file
// system; it is read again on its next use.
constexpr int64_t kRacyNs = 50'000'000;

struct Entry {
  std::string host;  // the host name
  std::string dos;   // "NAME.EXT"
  dosname::Field field;
  uint8_t attr = 0;  // directory and hidden bits, known from the listing
  // Filled on first use, so that a search stats only the entries it
  // returns, and each of them once while the folder stays unchanged.
  bool statted = false;
  bool notWritable = false;
  uint32_t size = 0;
  uint16_t time = 0, date = 0;
};

struct Listing {
  std::string hostDir;
  std::vector<Entry> entries;  // in byte order of the host names
  std::unordered_map<std::string, uint32_t> byName;
  timespec mtime{};
  dev_t dev = 0;
  ino_t ino = 0;
  bool racy = false;
  uint64_t lastUse = 0;
};

struct Drive {
  std::string hostDir;
  bool readOnly = false;
  std::vector<std::string> cwd;  // components of the current directory
};

struct OpenFile {
  bool used = false;
  bool nul = false;
  int fd = -1;
  OpenMode mode = OpenMode::Read;
  char drive = 0;
  std::string hostDir;  // the folder whose listing a write makes stale
  bool written = false;
};

struct Search {
  std::shared_ptr<Listing> listing;  // the snapshot: the listing as it was
  std::vector<Entry*> hits;
  std::array<Entry, 2> dots;  // "." and ".." of a subfolder
  bool readOnlyDrive = false;
  uint64_t lastUse = 0;
};

std::string join(const std::string& dir, const std::string& name) {
  if (!dir.empty() && dir.back() == '/') return dir + name;
  return dir + '/' + name;
}

bool insideRoot(const std::string& root, const std::string& path) {
  char buf[PATH_MAX];
  if (!realpath(path.c_str(), buf)) return false;
  std::string r(buf);
  if (root == "/" || r == root) return true;
  return r.size() > root.size() && r.compare(0, root.size(), root) == 0 && r[root.size()] == '/';
}

// Whether DOS may write the file: the owner's, group's or others' write bit
// as they apply to us; a superuser, whom the host lets write anything, is
// held to the file's write bits all the same, as DOS holds everyone to its
// read-only attribute.
bool hostWritable(const struct stat& st) {
  uid_t uid = geteuid();
  if (uid == 0) return (st.st_mode & 0222) != 0;
  if (st.st_uid == uid) return (st.st_mode & S_IWUSR) != 0;
  if (st.st_gid == getegid()) return (st.st_mode & S_IWGRP) != 0;
  return (st.st_mode & S_IWOTH) != 0;
}

void dosTime(time_t t, uint16_t& time, uint16_t& date) {
  struct tm tm;
  if (!localtime_r(&t, &tm) || tm.tm_year < 80) {
    time = 0;
    date = (1 << 5) | 1;  // 1 January 1980, the first day DOS can write
    return;
  }
  if (tm.tm_year > 207) {
    time = (23 << 11) | (59 << 5) | 29;
    date = (127 << 9) | (12 << 5) | 31;
    return;
  }
  time = static_cast<uint16_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
  date = static_cast<uint16_t>((tm.tm_year - 80) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
}

void fillStat(Entry& e, const struct stat& st) {
  e.statted = true;
  e.notWritable = !hostWritable(st);
  e.size = st.st_size > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size);
  dosTime(st.st_mtim.tv_sec, e.time, e.date);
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

std::string FindBuffer::name() const {
  std::string r;
  for (int i = kDtaName; i < 43 && bytes[i] != 0 && r.size() < 12; ++i) r.push_back(static_cast<char>(bytes[i]));
  return r;
}

struct Dos::Impl {
  explicit Impl(Dos& d) : owner(d) {}
  ~Impl() {
    for (auto& f : files)
      if (f.used && f.fd >= 0) ::close(f.fd);
  }

  Dos& owner;
  std::map<char, Drive> drives;
  std::array<OpenFile, kHandleCount> files;
  std::unordered_map<std::string, std::shared_ptr<Listing>> cache;
  std::unordered_map<uint32_t, std::unique_ptr<Search>> searches;
  uint32_t nextSearchId = 1;
  uint64_t uses = 0;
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
      case EDQUOT:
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
  // "." and ".." applied and each component cut to 8.3 as DOS cuts it.
  void parse(const std::string& path, char& drive, std::vector<std::string>& comps) const {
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
    while (i <= s.size()) {
      size_t j = s.find('\\', i);
      if (j == std::string::npos) j = s.size();
      std::string c = s.substr(i, j - i);
      i = j + 1;
      if (c.empty() || c == ".") continue;
      if (c == "..") {
        if (!comps.empty()) comps.pop_back();
        continue;
      }
      comps.push_back(dosname::truncateComponent(c));
    }
  }

  // The drive's host folder as it is now, or the critical error of a drive
  // whose folder has gone (the disk is out of the drive).
  uint16_t rootOf(char drive, Drive*& dv, std::string& root) {
    auto it = drives.find(drive);
    if (it == drives.end()) return dos_error::kInvalidDrive;
    dv = &it->second;
    char buf[PATH_MAX];
    if (!realpath(dv->hostDir.c_str(), buf)) {
      if (errno == EIO) return raiseCritical(critical_error::kReadFault, drive);
      return raiseCritical(critical_error::kDriveNotReady, drive);
    }
    struct stat st;
    if (stat(buf, &st) != 0 || !S_ISDIR(st.st_mode)) return raiseCritical(critical_error::kDriveNotReady, drive);
    root = buf;
    return 0;
  }

  void evictListings() {
    while (cache.size() > kMaxListings) {
      auto oldest = cache.begin();
      for (auto it = cache.begin(); it != cache.end(); ++it)
        if (it->second->lastUse < oldest->second->lastUse) oldest = it;
      cache.erase(oldest);
    }
  }

  void invalidate(const std::string& hostDir) {
    for (auto it = cache.begin(); it != cache.end();) {
      if (it->second->hostDir == hostDir)
        it = cache.erase(it);
      else
        ++it;
    }
  }

  // The listing of one host folder inside the drive rooted at `root`: its
  // regular files and folders with their 8.3 names. Symbolic links count as
  // what they lead to when that is inside the drive and are left out when
  // it is not; anything else (devices, pipes, sockets) is left out too.
  uint16_t listing(const std::string& root, const std::string& hostDir, char drive, std::shared_ptr<Listing>& out) {
    struct stat st;
    if (stat(hostDir.c_str(), &st) != 0) {
      if (errno == EIO) return raiseCritical(critical_error::kReadFault, drive);
      return dos_error::kPathNotFound;
    }
    if (!S_ISDIR(st.st_mode)) return dos_error::kPathNotFound;
    std::string key = root + '\n' + hostDir;
    auto it = cache.find(key);
    if (it != cache.end()) {
      Listing& l = *it->second;
      if (!l.racy && l.dev == st.st_dev && l.ino == st.st_ino && l.mtime.tv_sec == st.st_mtim.tv_sec &&
          l.mtime.tv_nsec == st.st_mtim.tv_nsec) {
        l.lastUse = ++uses;
        out = it->second;
        return 0;
      }
      cache.erase(it);
    }

    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    DIR* d = opendir(hostDir.c_str());
    if (!d) {
      if (errno == EIO) return raiseCritical(critical_error::kReadFault, drive);
      return dos_error::kPathNotFound;
    }
    int dfd = dirfd(d);
    struct Raw {
      std::string name;
      uint8_t attr;
    };
    std::vector<Raw> raw;
    errno = 0;
    while (dirent* de = readdir(d)) {
      const char* n = de->d_name;
      if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
      bool dir = false;
      if (de->d_type == DT_REG) {
      } else if (de->d_type == DT_DIR) {
        dir = true;
      } else if (de->d_type == DT_LNK || de->d_type == DT_UNKNOWN) {
        struct stat ls;
        if (fstatat(dfd, n, &ls, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISLNK(ls.st_mode)) {
          if (!insideRoot(root, join(hostDir, n)) || fstatat(dfd, n, &ls, 0) != 0) continue;
        }
        if (S_ISDIR(ls.st_mode))
          dir = true;
        else if (!S_ISREG(ls.st_mode))
          continue;
      } else {
        continue;
      }
      uint8_t attr = dir ? dos_attr::kDirectory : dos_attr::kArchive;
      if (n[0] == '.') attr |= dos_attr::kHidden;  // the host's hidden files are DOS's
      raw.push_back(Raw{n, attr});
      errno = 0;
    }
    int readErr = errno;
    closedir(d);
    if (readErr == EIO) return raiseCritical(critical_error::kReadFault, drive);

    std::sort(raw.begin(), raw.end(), [](const Raw& a, const Raw& b) { return a.name < b.name; });
    std::vector<std::string> hostNames;
    hostNames.reserve(raw.size());
    for (const Raw& r : raw) hostNames.push_back(r.name);
    std::vector<std::string> names = dosname::assignNames(hostNames);

    auto l = std::make_shared<Listing>();
    l->hostDir = hostDir;
    l->entries.reserve(raw.size());
    l->byName.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
      if (names[i].empty()) continue;
      Entry e;
      e.host = std::move(raw[i].name);
      e.field = dosname::field(names[i]);
      e.dos = std::move(names[i]);
      e.attr = raw[i].attr;
      l->byName.emplace(e.dos, static_cast<uint32_t>(l->entries.size()));
      l->entries.push_back(std::move(e));
    }
    l->mtime = st.st_mtim;
    l->dev = st.st_dev;
    l->ino = st.st_ino;
    int64_t age = (now.tv_sec - st.st_mtim.tv_sec) * 1'000'000'000ll + (now.tv_nsec - st.st_mtim.tv_nsec);
    // A time well in the future was set by hand, not by a change: any later
    // change moves it back to the present, so such a listing may be kept.
    l->racy = age < kRacyNs && age > -1'000'000'000ll;
    l->lastUse = ++uses;
    cache[key] = l;
    evictListings();
    out = std::move(l);
    return 0;
  }

  static Entry* lookup(Listing& l, const std::string& name) {
    if (!dosname::isValid83(name)) return nullptr;
    auto it = l.byName.find(name);
    return it == l.byName.end() ? nullptr : &l.entries[it->second];
  }

  static void ensureStat(const Listing& l, Entry& e) {
    if (e.statted) return;
    struct stat st;
    if (stat(join(l.hostDir, e.host).c_str(), &st) == 0)
      fillStat(e, st);
    else
      e.statted = true;  // gone since the listing: shown as it was listed
  }

  // Where a DOS path leads: the folder holding its last component, walked
  // to through the listings, and that last component.
  struct Where {
    char drive = 0;
    Drive* dv = nullptr;
    std::string root;
    std::vector<std::string> comps;  // the whole canonical path
    std::string hostDir;             // host folder of the last component
    std::shared_ptr<Listing> dir;    // its listing
    std::string last;                // empty for the root itself
  };

  uint16_t walk(Where& w, size_t count) {
    w.hostDir = w.root;
    for (size_t i = 0; i < count; ++i) {
      std::shared_ptr<Listing> l;
      if (uint16_t e = listing(w.root, w.hostDir, w.drive, l)) return e;
      Entry* e = lookup(*l, w.comps[i]);
      if (!e || !(e->attr & dos_attr::kDirectory)) return dos_error::kPathNotFound;
      w.hostDir = join(w.hostDir, e->host);
    }
    return listing(w.root, w.hostDir, w.drive, w.dir);
  }

  uint16_t locate(const std::string& path, Where& w) {
    parse(path, w.drive, w.comps);
    if (uint16_t e = rootOf(w.drive, w.dv, w.root)) return e;
    if (w.comps.empty()) return walk(w, 0);
    w.last = w.comps.back();
    return walk(w, w.comps.size() - 1);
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

  // Takes a host descriptor into a handle, as long as it is a regular file.
  int adopt(int fd, OpenMode mode, const Where& w, bool written, uint16_t& err) {
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      err = dos_error::kAccessDenied;
      return -1;
    }
    int h = freeHandle();
    files[h] = OpenFile{};
    files[h].used = true;
    files[h].fd = fd;
    files[h].mode = mode;
    files[h].drive = w.drive;
    files[h].hostDir = w.hostDir;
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
    Entry* e = lookup(*w.dir, w.last);
    if (!e) {
      err = dos_error::kFileNotFound;
      return -1;
    }
    if (e->attr & dos_attr::kDirectory) {
      err = dos_error::kAccessDenied;
      return -1;
    }
    std::string host = join(w.hostDir, e->host);
    if (mode != OpenMode::Read) {
      struct stat st;
      if (w.dv->readOnly || (stat(host.c_str(), &st) == 0 && !hostWritable(st))) {
        err = dos_error::kAccessDenied;
        return -1;
      }
    }
    if (freeHandle() < 0) {
      err = dos_error::kTooManyOpenFiles;
      return -1;
    }
    int flags = mode == OpenMode::Read ? O_RDONLY : mode == OpenMode::Write ? O_WRONLY : O_RDWR;
    // Non-blocking so that a pipe slipped in since the listing cannot hang
    // the open; adopt() refuses anything but a regular file.
    int fd = ::open(host.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
      err = hostError(errno, w.drive, mode != OpenMode::Read);
      return -1;
    }
    return adopt(fd, mode, w, false, err);
  }

  int create(const std::string& path, uint8_t attr, uint16_t& err) {
    Where w;
    if ((err = locate(path, w))) return -1;
    if (dosname::isDeviceName(w.last)) return openNul(err);
    if (w.last.empty()) {
      err = dos_error::kAccessDenied;
      return -1;
    }
    if (!dosname::isValid83(w.last)) {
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
    Entry* e = lookup(*w.dir, w.last);
    int fd;
    if (e) {
      // An existing file is emptied and keeps its host name.
      if (e->attr & dos_attr::kDirectory) {
        err = dos_error::kAccessDenied;
        return -1;
      }
      std::string host = join(w.hostDir, e->host);
      struct stat st;
      if (stat(host.c_str(), &st) == 0 && (!S_ISREG(st.st_mode) || !hostWritable(st))) {
        err = dos_error::kAccessDenied;
        return -1;
      }
      fd = ::open(host.c_str(), O_RDWR | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } else {
      // A new file is named on the host as DOS names it. O_EXCL and
      // O_NOFOLLOW: a host entry DOS cannot see (a link leading out of the
      // drive) is never written through or replaced.
      mode_t perm = (attr & dos_attr::kReadOnly) ? 0444 : 0666;
      fd = ::open(join(w.hostDir, w.last).c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                  perm);
    }
    if (fd < 0) {
      err = hostError(errno, w.drive, true);
      return -1;
    }
    invalidate(w.hostDir);
    return adopt(fd, OpenMode::ReadWrite, w, true, err);
  }

  long read(int handle, void* buf, size_t n, uint16_t& err) {
    if (handle >= 0 && handle < kFirstFileHandle) return 0;  // nothing is typed to a program's handle
    OpenFile* f = file(handle);
    if (!f) {
      err = dos_error::kInvalidHandle;
      return -1;
    }
    if (f->nul) return 0;
    if (f->mode == OpenMode::Write) {
      err = dos_error::kAccessDenied;
      return -1;
    }
    size_t done = 0;
    auto* p = static_cast<uint8_t*>(buf);
    while (done < n) {
      ssize_t r = ::read(f->fd, p + done, n - done);
      if (r < 0) {
        if (errno == EINTR) continue;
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
    OpenFile* f = file(handle);
    if (!f) {
      err = dos_error::kInvalidHandle;
      return -1;
    }
    if (f->nul) return static_cast<long>(n);
    if (f->mode == OpenMode::Read) {
      err = dos_error::kAccessDenied;
      return -1;
    }
    if (n == 0) {
      // Writing nothing sets the file's end at the file pointer.
      off_t pos = lseek(f->fd, 0, SEEK_CUR);
      if (pos < 0 || ftruncate(f->fd, pos) != 0) {
        err = hostError(errno, f->drive, true);
        return -1;
      }
      f->written = true;
      return 0;
    }
    size_t done = 0;
    auto* p = static_cast<const uint8_t*>(buf);
    while (done < n) {
      ssize_t r = ::write(f->fd, p + done, n - done);
      if (r < 0) {
        if (errno == EINTR) continue;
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
    OpenFile* f = file(handle);
    if (!f) {
      err = dos_error::kInvalidHandle;
      return -1;
    }
    if (f->nul) return 0;
    off_t base = 0;
    if (whence == 1) base = lseek(f->fd, 0, SEEK_CUR);
    if (whence == 2) {
      struct stat st;
      base = fstat(f->fd, &st) == 0 ? st.st_size : -1;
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
    off_t r = lseek(f->fd, static_cast<off_t>(base + offset), SEEK_SET);
    if (r < 0) {
      err = hostError(errno, f->drive, false);
      return -1;
    }
    return r;
  }

  bool close(int handle, uint16_t& err) {
    if (handle >= 0 && handle < kFirstFileHandle) return true;
    OpenFile* f = file(handle);
    if (!f) {
      err = dos_error::kInvalidHandle;
      return false;
    }
    if (f->fd >= 0) ::close(f->fd);
    // DOS writes a file's size and time into its folder when it is closed.
    bool written = f->written;
    if (written) invalidate(f->hostDir);
    *f = OpenFile{};
    if (written) step("close");
    return true;
  }

  bool commit(int handle, uint16_t& err) {
    if (handle >= 0 && handle < kFirstFileHandle) return true;
    OpenFile* f = file(handle);
    if (!f) {
      err = dos_error::kInvalidHandle;
      return false;
    }
    if (f->nul || f->mode == OpenMode::Read) return true;
    if (!hostsync::syncFile(f->fd)) {
      err = hostError(errno, f->drive, true);
      return false;
    }
    step("commit");
    return true;
  }

  bool replace(const std::string& from, const std::string& to, uint16_t& err) {
    Where a, b;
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
    Entry* e = lookup(*a.dir, a.last);
    if (!e) {
      err = dos_error::kFileNotFound;
      return false;
    }
    if (a.dv->readOnly || (e->attr & dos_attr::kDirectory)) {
      err = dos_error::kAccessDenied;
      return false;
    }
    if (!dosname::isValid83(b.last)) {
      err = dos_error::kPathNotFound;
      return false;
    }
    std::string src = join(a.hostDir, e->host), dst = join(b.hostDir, b.last);
    if (Entry* old = lookup(*b.dir, b.last)) {
      if (old == e) return true;
      // The old file keeps its host name; a folder or a read-only file is
      // not replaced, as DOS would not delete it.
      dst = join(b.hostDir, old->host);
      struct stat st;
      if ((old->attr & dos_attr::kDirectory) || lstat(dst.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
          !hostWritable(st)) {
        err = dos_error::kAccessDenied;
        return false;
      }
    }
    if (!hostsync::replaceEntry(src, dst)) {
      err = hostError(errno, a.drive, true);
      return false;
    }
    invalidate(a.hostDir);
    invalidate(b.hostDir);
    step("replace");
    if (!hostsync::syncFolder(b.hostDir) || (a.hostDir != b.hostDir && !hostsync::syncFolder(a.hostDir))) {
      err = hostError(errno, a.drive, true);
      return false;
    }
    step("commit folder");
    return true;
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
    Entry* e = lookup(*w.dir, w.last);
    if (!e) {
      err = dos_error::kFileNotFound;
      return false;
    }
    std::string host = join(w.hostDir, e->host);
    struct stat st;
    if (w.dv->readOnly || (e->attr & dos_attr::kDirectory) || (stat(host.c_str(), &st) == 0 && !hostWritable(st))) {
      err = dos_error::kAccessDenied;
      return false;
    }
    if (unlink(host.c_str()) != 0) {
      err = hostError(errno, w.drive, true);
      return false;
    }
    invalidate(w.hostDir);
    return true;
  }

  bool rename(const std::string& from, const std::string& to, uint16_t& err) {
    Where a, b;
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
    Entry* e = lookup(*a.dir, a.last);
    if (!e) {
      err = dos_error::kFileNotFound;
      return false;
    }
    if (a.dv->readOnly) {
      err = dos_error::kAccessDenied;
      return false;
    }
    if (!dosname::isValid83(b.last)) {
      err = dos_error::kPathNotFound;
      return false;
    }
    // DOS renames a folder in place but never moves one.
    if (lookup(*b.dir, b.last) || ((e->attr & dos_attr::kDirectory) && a.hostDir != b.hostDir)) {
      err = dos_error::kAccessDenied;
      return false;
    }
    std::string src = join(a.hostDir, e->host), dst = join(b.hostDir, b.last);
    if (renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE) != 0) {
      int e2 = errno;
      if (e2 == EINVAL || e2 == ENOSYS) {
        // A file system without the no-replace rename.
        struct stat st;
        if (lstat(dst.c_str(), &st) == 0) {
          err = dos_error::kAccessDenied;
          return false;
        }
        if (::rename(src.c_str(), dst.c_str()) != 0) {
          err = hostError(errno, a.drive, true);
          return false;
        }
      } else {
        err = hostError(e2, a.drive, true);
        return false;
      }
    }
    invalidate(a.hostDir);
    invalidate(b.hostDir);
    return true;
  }

  int attributes(const std::string& path, uint16_t& err) {
    Where w;
    if ((err = locate(path, w))) return -1;
    if (w.last.empty()) return dos_attr::kDirectory;
    Entry* e = dosname::isDeviceName(w.last) ? nullptr : lookup(*w.dir, w.last);
    if (!e) {
      err = dos_error::kFileNotFound;
      return -1;
    }
    return entryAttr(*w.dir, *e, w.dv->readOnly);
  }

  static uint8_t entryAttr(const Listing& l, Entry& e, bool readOnlyDrive) {
    uint8_t a = e.attr;
    if (a & dos_attr::kDirectory) return a;
    ensureStat(l, e);
    if (e.notWritable || readOnlyDrive) a |= dos_attr::kReadOnly;
    return a;
  }

  // ---- Find first / find next ----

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

  uint16_t findFirst(const std::string& spec, uint8_t attr, FindBuffer& dta) {
    std::string raw(spec.c_str());
    if (raw.empty()) return dos_error::kFileNotFound;
    // The last component is the pattern; what comes before it is the folder.
    size_t cut = raw.find_last_of("\\/");
    if (cut == std::string::npos) cut = (raw.size() >= 2 && raw[1] == ':') ? 1 : std::string::npos;
    std::string dirPart = cut == std::string::npos ? std::string() : raw.substr(0, cut + 1);
    std::string pattern = dosname::upper(cut == std::string::npos ? raw : raw.substr(cut + 1));
    if (pattern.empty()) return dos_error::kPathNotFound;
    dosname::Field pf;
    if (!dosname::patternField(pattern, pf)) return dos_error::kFileNotFound;

    Where w;
    if (dirPart.size() == 2 && dirPart[1] == ':') dirPart += '.';
    parse(dirPart.empty() ? std::string(".") : dirPart, w.drive, w.comps);
    if (uint16_t e = rootOf(w.drive, w.dv, w.root)) return e;
    if (uint16_t e = walk(w, w.comps.size())) return e;

    auto s = std::make_unique<Search>();
    s->listing = w.dir;
    s->readOnlyDrive = w.dv->readOnly;
    // Volume labels (attribute 08h alone) are never found: these drives have none.
    if (attr != dos_attr::kVolume) {
      const uint8_t excluded = static_cast<uint8_t>((dos_attr::kHidden | dos_attr::kSystem | dos_attr::kDirectory) & ~attr);
      if (!w.comps.empty() && (attr & dos_attr::kDirectory)) {
        std::string parent = w.hostDir.substr(0, w.hostDir.rfind('/'));
        if (w.comps.size() == 1 || parent.empty()) parent = w.root;
        const char* names[2] = {".", ".."};
        const std::string* dirs[2] = {&w.hostDir, &parent};
        for (int i = 0; i < 2; ++i) {
          Entry& d = s->dots[i];
          d.dos = names[i];
          d.field = dosname::field(d.dos);
          d.attr = dos_attr::kDirectory;
          struct stat st;
          if (stat(dirs[i]->c_str(), &st) == 0) fillStat(d, st);
          if (dosname::matches(pf, d.field)) s->hits.push_back(&d);
        }
      }
      for (Entry& e : w.dir->entries)
        if (!(e.attr & excluded) && dosname::matches(pf, e.field)) s->hits.push_back(&e);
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

  // ---- Current directory ----

  uint16_t changeDir(const std::string& path) {
    Where w;
    parse(path, w.drive, w.comps);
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
    if (w.last.empty()) return w.root;
    if (dosname::isDeviceName(w.last)) return std::nullopt;
    Entry* entry = lookup(*w.dir, w.last);
    if (!entry) return std::nullopt;
    return join(w.hostDir, entry->host);
  }

  void closeAll() {
    uint16_t err = 0;
    for (int h = kFirstFileHandle; h < kHandleCount; ++h)
      if (files[h].used) close(h, err);
    searches.clear();
  }
};

Dos::Dos() : impl_(std::make_unique<Impl>(*this)) {}
Dos::~Dos() = default;

void Dos::mount(char letter, const std::string& hostDir, bool readOnly) {
  letter = upperLetter(letter);
  if (letter < 'A' || letter > 'Z') return;
  Drive& d = impl_->drives[letter];
  d.hostDir = hostDir;
  d.readOnly = readOnly;
  d.cwd.clear();
}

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
  return ok;
}

bool Dos::commit(int handle, uint16_t& err) {
  return impl_->guarded([&] { return impl_->commit(handle, err); });
}

bool Dos::replace(const std::string& from, const std::string& to, uint16_t& err) {
  return impl_->guarded([&] { return impl_->replace(from, to, err); });
}

int Dos::attributes(const std::string& path, uint16_t& err) {
  return impl_->guarded([&] { return impl_->attributes(path, err); });
}

uint16_t Dos::findFirst(const std::string& spec, uint8_t attr, FindBuffer& dta) {
  return impl_->guarded([&] { return impl_->findFirst(spec, attr, dta); });
}

uint16_t Dos::findNext(FindBuffer& dta) { return impl_->findNext(dta); }

void Dos::closeAll() { impl_->closeAll(); }

}  // namespace pc
