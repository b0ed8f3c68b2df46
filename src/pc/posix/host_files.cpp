// The host file calls on POSIX hosts (Linux).
#include "pc/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace pc::hostfs {

namespace {

// Who we are to the host, asked once: whether we may write a file follows
// from its owner, group and mode bits.
struct HostIds {
  uid_t uid = geteuid();
  gid_t gid = getegid();
};

// The owner's, group's or others' write bit as they apply to us; a
// superuser, whom the host lets write anything, is held to the file's write
// bits all the same, as DOS holds everyone to its read-only attribute.
bool writableByUs(const struct stat& st) {
  // Initialised at the first call, then kept for the life of the process.
  static const HostIds ids;
  if (ids.uid == 0) return (st.st_mode & 0222) != 0;
  // The first class that matches decides alone: a file of ours with mode 0464 is not writable,
  // though its group may write.
  if (st.st_uid == ids.uid) return (st.st_mode & S_IWUSR) != 0;
  if (st.st_gid == ids.gid) return (st.st_mode & S_IWGRP) != 0;
  return (st.st_mode & S_IWOTH) != 0;
}

Kind kindOf(mode_t m) {
  if (S_ISREG(m)) return Kind::File;
  if (S_ISDIR(m)) return Kind::Folder;
  if (S_ISLNK(m)) return Kind::Link;
  return Kind::Other;
}

// Device and node together identify a file on the host, whatever name it was reached by.
void fromStat(const struct stat& st, Status& out) {
  out.kind = kindOf(st.st_mode);
  out.size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
  out.mtimeSec = st.st_mtim.tv_sec;
  out.mtimeNs = st.st_mtim.tv_nsec;
  out.device = st.st_dev;
  out.node = st.st_ino;
  out.writable = writableByUs(st);
}

// DT_UNKNOWN comes from file systems that keep no type in their folder entries; such a name needs
// a statusIn() call to learn its kind.
Kind kindOf(unsigned char type) {
  switch (type) {
    case DT_REG:
      return Kind::File;
    case DT_DIR:
      return Kind::Folder;
    case DT_LNK:
      return Kind::Link;
    case DT_UNKNOWN:
      return Kind::Unknown;
    default:
      return Kind::Other;
  }
}

}  // namespace

// O_PATH gives a descriptor that serves as a base for the calls taking a dirFd but cannot itself
// be read or synced, which is why listFolder() and syncFolder() reopen the folder.
int openRoot(const std::string& real) { return ::open(real.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); }

// realpath() needs the whole path to exist; on failure `out` is left as it was.
bool resolve(const std::string& path, std::string& out) {
  char buf[PATH_MAX];
  if (!realpath(path.c_str(), buf)) return false;
  out = buf;
  return true;
}

bool status(int fd, Status& out) {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  fromStat(st, out);
  return true;
}

// A link is reported as Kind::Link, with its own status and not its target's.
bool statusIn(int dirFd, const std::string& name, Status& out) {
  struct stat st;
  if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  fromStat(st, out);
  return true;
}

// O_EXCL makes an existing name fail, even a dangling link. The mode, cut down by the umask,
// governs later opens only, so a ReadOnly file can still be filled through the descriptor returned
// here.
int createIn(int dirFd, const std::string& name, NewFile kind) {
  const mode_t perm = kind == NewFile::ReadOnly ? 0444 : kind == NewFile::OursToWrite ? 0644 : 0666;
  return openat(dirFd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, perm);
}

// Access::Folder is the case left by the initial flags. O_NOFOLLOW makes a link at `name` fail,
// except with Lookup, where O_PATH opens the link itself for readLink().
int openIn(int dirFd, const std::string& name, Access access) {
  int flags = O_RDONLY | O_DIRECTORY;
  if (access == Access::Read) flags = O_RDONLY;
  if (access == Access::Write) flags = O_WRONLY;
  if (access == Access::ReadWrite) flags = O_RDWR;
  if (access == Access::Lookup) flags = O_PATH;
  if (access == Access::LookupFolder) flags = O_PATH | O_DIRECTORY;
  return openat(dirFd, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
}

bool makeFolderIn(int dirFd, const std::string& name) { return mkdirat(dirFd, name.c_str(), 0777) == 0; }

int openForReading(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }

// Asks the kernel instead of reading mode bits, so a read-only mount also answers false.
bool canWriteIn(const std::string& path) { return access(path.c_str(), W_OK) == 0; }

// With flags 0 a folder is refused, and a link is removed without touching its target.
bool removeIn(int dirFd, const std::string& name) { return unlinkat(dirFd, name.c_str(), 0) == 0; }

bool renameNoReplace(int fromDir, const std::string& from, int toDir, const std::string& to) {
  if (renameat2(fromDir, from.c_str(), toDir, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // Only these two errors mean that the flag or the call is unsupported; others, such as EEXIST,
  // are the real answer.
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the no-replace rename: a hard link does not
  // replace either. A folder (or a file system without hard links) is
  // renamed once the name is seen free.
  if (linkat(fromDir, from.c_str(), toDir, to.c_str(), 0) == 0) {
    // The new name exists before the old one goes, so an interruption here leaves the file with
    // two names, not none.
    unlinkat(fromDir, from.c_str(), 0);
    return true;
  }
  if (errno == EEXIST) return false;
  struct stat st;
  if (fstatat(toDir, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    // The successful fstatat() sets no error, so a taken name is reported here as the other two
    // ways report it.
    errno = EEXIST;
    return false;
  }
  return renameat(fromDir, from.c_str(), toDir, to.c_str()) == 0;
}

bool renameReplacing(int fromDir, const std::string& from, int toDir, const std::string& to) {
  return ::renameat(fromDir, from.c_str(), toDir, to.c_str()) == 0;
}

// Returns the bytes read, possibly fewer than `n`, 0 at the end of the file or -1 with errno set.
// A signal that interrupts the call before any data only repeats it.
long readSome(int fd, void* buf, size_t n) {
  for (;;) {
    ssize_t r = ::read(fd, buf, n);
    if (r >= 0 || errno != EINTR) return static_cast<long>(r);
  }
}

// May write less than `n`; the caller must continue from there, as writeReplacing() does.
long writeSome(int fd, const void* buf, size_t n) {
  for (;;) {
    ssize_t r = ::write(fd, buf, n);
    if (r >= 0 || errno != EINTR) return static_cast<long>(r);
  }
}

long long seekTo(int fd, long long to) { return lseek(fd, static_cast<off_t>(to), SEEK_SET); }

long long position(int fd) { return lseek(fd, 0, SEEK_CUR); }

// Growing a file fills the new part with zeros; the file position does not move.
bool truncate(int fd, long long size) { return ftruncate(fd, static_cast<off_t>(size)) == 0; }

bool close(int fd) { return ::close(fd) == 0; }

bool syncFile(int fd) {
  while (fsync(fd) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

bool syncFolder(int dirFd) {
  int fd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = syncFile(fd);
  // Some file systems cannot sync a folder at all; their renames are as
  // durable as they get.
  if (!ok && (errno == EINVAL || errno == EROFS)) ok = true;
  // close() may overwrite errno, which the caller needs to see from the sync.
  int saved = errno;
  ::close(fd);
  errno = saved;
  return ok;
}

// Passes a null status for each entry, so callers must be ready to fetch it themselves.
int listFolderWithStatus(int dirFd, const std::function<void(const char* name, Kind kind, const Status* st)>& each) {
  return listFolder(dirFd, [&each](const char* name, Kind kind) { each(name, kind, nullptr); });
}

// Returns 0 or an errno value, not -1.
int listFolder(int dirFd, const std::function<void(const char* name, Kind kind)>& each) {
  // A descriptor of its own (the folder's may be one for lookups only), read
  // from its start.
  int readFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // On success the DIR owns readFd and closedir() closes it; if fdopendir() fails, it is still
  // ours to close.
  DIR* d = readFd < 0 ? nullptr : fdopendir(readFd);
  if (!d) {
    int e = errno;
    if (readFd >= 0) ::close(readFd);
    return e;
  }
  // readdir() returns null both at the end and on an error, and only errno tells them apart. It is
  // cleared again after each entry because the callback may have set it.
  errno = 0;
  while (dirent* de = readdir(d)) {
    const char* n = de->d_name;
    if (!(n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))) each(n, kindOf(de->d_type));
    errno = 0;
  }
  int readErr = errno;
  closedir(d);
  return readErr == EIO ? EIO : 0;
}

// The empty name makes readlinkat() read the link that `fd` itself is open on. It adds no
// terminating zero, so the length comes from `n`.
bool readLink(int fd, std::string& target) {
  char buf[PATH_MAX];
  ssize_t n = readlinkat(fd, "", buf, sizeof buf - 1);
  if (n < 0) return false;
  target.assign(buf, static_cast<size_t>(n));
  return true;
}

bool localTime(time_t t, struct tm& out) { return localtime_r(&t, &out) != nullptr; }

void now(time_t& sec, long& ns) {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  sec = ts.tv_sec;
  ns = ts.tv_nsec;
}

// Appends to `out`, so what it held before stays in front. After a read error the part already
// read remains there and the result is false.
bool readWhole(const std::string& path, std::string& out) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  char buf[65536];
  long n;
  while ((n = readSome(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  ::close(fd);
  return n == 0;
}

// Writes a file beside the target and renames it over, so a reader opening `path` finds the old
// contents or the new, not a half-written mix.
bool writeReplacing(const std::string& path, const std::string& data) {
  std::string tmp = path + ".new";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  bool ok = true;
  for (size_t done = 0; ok && done < data.size();) {
    long n = writeSome(fd, data.data() + done, data.size() - done);
    // Taking 0 as a failure keeps the loop from spinning without progress.
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  // close() stands first so that it runs even after a failed write; it can also report a write
  // error of its own.
  ok = ::close(fd) == 0 && ok;
  if (ok && ::rename(tmp.c_str(), path.c_str()) == 0) return true;
  unlink(tmp.c_str());
  return false;
}

bool removeFile(const std::string& path) { return unlink(path.c_str()) == 0; }

// Creates each prefix in turn: "/a/b" makes "/a" at i = 2 and "/a/b" at i = 4. Starting at 1 skips
// the empty prefix before a leading slash, and EEXIST lets it pass through folders already there.
bool makeFolders(const std::string& path) {
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    std::string part = path.substr(0, i);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

}  // namespace pc::hostfs
