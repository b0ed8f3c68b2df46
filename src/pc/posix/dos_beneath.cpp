// Confinement beneath a drive's root on POSIX hosts: the kernel's openat2
// with RESOLVE_BENEATH where it can, a walk of our own where it cannot.
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <vector>

#include "pc/dos_paths.h"

namespace pc::dospath {

namespace {

// As many links as the kernel itself follows in one path.
constexpr int kMaxLinks = 40;

// The components of `path` that name something: "" and "." dropped.
void pushComponents(std::string_view path, std::vector<std::string>& reversedTodo) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view c = path.substr(i, j - i);
    if (!c.empty() && c != ".") parts.emplace_back(c);
    i = j + 1;
  }
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) reversedTodo.push_back(std::move(*it));
}

// What is left of an absolute link's target once the root's own name is
// taken off its front, or false when it names a place outside the drive.
bool insideByName(const std::string& target, const std::string& root, std::string& rest) {
  if (root.empty()) return false;
  if (root == "/") {
    rest = target;
    return true;
  }
  if (target.compare(0, root.size(), root) != 0) return false;
  if (target.size() != root.size() && target[root.size()] != '/') return false;
  rest = target.substr(root.size());
  return true;
}

// Our own resolution, one component at a time from the root's descriptor:
// each step opens only the next name inside the folder reached so far,
// without following it; a link is read and its target walked in its place,
// and a ".." never climbs above the root.
int walkBeneath(const DriveRoot& root, std::string_view rel, int flags) {
  std::vector<std::string> todo;  // reversed: the next component at the back
  pushComponents(rel, todo);
  std::vector<int> dirs;  // folders entered below the root, owned
  auto top = [&] { return dirs.empty() ? root.fd : dirs.back(); };
  auto fail = [&](int e) {
    for (int d : dirs) close(d);
    errno = e;
    return -1;
  };
  int links = 0;
  // Reads the link open as `fd` and puts its target in its place.
  auto follow = [&](int fd) -> int {
    char buf[PATH_MAX];
    ssize_t n = readlinkat(fd, "", buf, sizeof buf - 1);
    int e = errno;
    close(fd);
    if (n < 0) return e;
    if (++links > kMaxLinks) return ELOOP;
    std::string target(buf, static_cast<size_t>(n));
    if (!target.empty() && target[0] == '/') {
      std::string rest;
      if (!insideByName(target, root.real, rest) && !insideByName(target, root.given, rest)) return EXDEV;
      for (int d : dirs) close(d);
      dirs.clear();
      pushComponents(rest, todo);
    } else {
      pushComponents(target, todo);
    }
    return 0;
  };

  while (!todo.empty()) {
    std::string c = std::move(todo.back());
    todo.pop_back();
    if (c == "..") {
      if (dirs.empty()) return fail(EXDEV);
      close(dirs.back());
      dirs.pop_back();
      continue;
    }
    const bool last = todo.empty();
    if (!last) {
      int fd = openat(top(), c.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0) return fail(errno);
      struct stat st;
      if (fstat(fd, &st) != 0) {
        int e = errno;
        close(fd);
        return fail(e);
      }
      if (S_ISLNK(st.st_mode)) {
        if (int e = follow(fd)) return fail(e);
        continue;
      }
      if (!S_ISDIR(st.st_mode)) {
        close(fd);
        return fail(ENOTDIR);
      }
      dirs.push_back(fd);
      continue;
    }
    // The last component, opened as asked but never through a link: a link
    // there fails (or, with O_PATH, opens the link itself) and is walked.
    int fd = openat(top(), c.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
    int e = errno;
    if (fd >= 0 && !(flags & O_PATH)) {
      for (int d : dirs) close(d);
      return fd;
    }
    if (fd < 0) {
      if (e != ELOOP && e != ENOTDIR) return fail(e);
      fd = openat(top(), c.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0) return fail(e);
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
      int se = errno;
      close(fd);
      return fail(se);
    }
    if (S_ISLNK(st.st_mode)) {
      if (int le = follow(fd)) return fail(le);
      continue;
    }
    if (!(flags & O_PATH)) {  // failed for a reason of its own, not a link
      close(fd);
      return fail(e);
    }
    if ((flags & O_DIRECTORY) && !S_ISDIR(st.st_mode)) {
      close(fd);
      return fail(ENOTDIR);
    }
    for (int d : dirs) close(d);
    return fd;
  }
  // The path ended on a folder already entered (the root, or a "..").
  int fd = openat(top(), ".", flags | O_CLOEXEC);
  if (fd < 0) return fail(errno);
  for (int d : dirs) close(d);
  return fd;
}

}  // namespace

namespace {

int flagsFor(hostfs::Access access) {
  switch (access) {
    case hostfs::Access::Lookup:
      return O_PATH;
    case hostfs::Access::LookupFolder:
      return O_PATH | O_DIRECTORY;
    case hostfs::Access::Folder:
      return O_RDONLY | O_DIRECTORY;
    // Non-blocking, so that a pipe slipped in since a listing cannot hang
    // the open.
    case hostfs::Access::Read:
      return O_RDONLY | O_NOCTTY | O_NONBLOCK;
    case hostfs::Access::Write:
      return O_WRONLY | O_NOCTTY | O_NONBLOCK;
    case hostfs::Access::ReadWrite:
      return O_RDWR | O_NOCTTY | O_NONBLOCK;
  }
  return O_PATH;
}

}  // namespace

int openBeneath(const DriveRoot& root, std::string_view rel, hostfs::Access access) {
  const int flags = flagsFor(access);
  if (root.resolver == Resolver::Kernel) {
    open_how how{};
    how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    std::string path = rel.empty() ? std::string(".") : std::string(rel);
    int fd = static_cast<int>(syscall(SYS_openat2, root.fd, path.c_str(), &how, sizeof how));
    if (fd >= 0) return fd;
    // EXDEV: out of the drive, or only an absolute link on the way, which
    // our walk may still find inside it. EAGAIN: the kernel saw a rename
    // race. ENOSYS, EPERM: no openat2 here (or a filter forbids it).
    if (errno != EXDEV && errno != EAGAIN && errno != ENOSYS && errno != EPERM) return -1;
  }
  return walkBeneath(root, rel, flags);
}

}  // namespace pc::dospath
