// Confinement beneath a drive's root on Windows: a walk of our own from the
// root's handle, one name at a time, each opened relative to the folder
// reached so far and never through a reparse point. A symbolic link or a
// junction is read and its target walked in its place; one that leads out
// of the drive, or a ".." above the root, is refused.
#include <cerrno>
#include <string>
#include <vector>

#include "pc/dos_paths.h"
#include "pc/win32/win32_files.h"

namespace pc::dospath {

namespace {

// As many links as a POSIX kernel follows in one path.
constexpr int kMaxLinks = 40;

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// The components of `path` that name something: "" and "." dropped.
void pushComponents(std::string_view path, std::vector<std::string>& reversedTodo) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= path.size()) {
    size_t j = i;
    while (j < path.size() && !isSeparator(path[j])) ++j;
    std::string_view c = path.substr(i, j - i);
    if (!c.empty() && c != ".") parts.emplace_back(c);
    i = j + 1;
  }
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) reversedTodo.push_back(std::move(*it));
}

char folded(char c) {
  if (c == '/') return '\\';
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// What is left of an absolute target once the root's own name is taken off
// its front (letter case aside, as the host compares names), or false when
// it names a place outside the drive.
bool insideByName(const std::string& target, const std::string& root, std::string& rest) {
  if (root.empty() || target.size() < root.size()) return false;
  for (size_t i = 0; i < root.size(); ++i)
    if (folded(target[i]) != folded(root[i])) return false;
  if (target.size() != root.size() && !isSeparator(target[root.size()]) && !isSeparator(root.back())) return false;
  rest = target.substr(root.size());
  return true;
}

bool isAbsolute(const std::string& t) { return (t.size() >= 2 && t[1] == ':') || (!t.empty() && isSeparator(t[0])); }

class Walk {
 public:
  Walk(const DriveRoot& root, std::string_view rel) : root_(root) { pushComponents(rel, todo_); }
  ~Walk() {
    for (HANDLE d : dirs_) CloseHandle(d);
  }
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;

  int run(hostfs::Access access) {
    while (!todo_.empty()) {
      std::string c = std::move(todo_.back());
      todo_.pop_back();
      if (c == "..") {
        if (dirs_.empty()) return fail(EXDEV);
        CloseHandle(dirs_.back());
        dirs_.pop_back();
        continue;
      }
      int r = todo_.empty() ? last(c, access) : enter(c);
      if (r != kGoOn) return r;
    }
    // The path ended on a folder already entered (the root, or a "..").
    HANDLE h = hostfs::win32::openRelative(top(), L"", access);
    return h ? confined(h) : -1;
  }

 private:
  static constexpr int kGoOn = -2;

  HANDLE top() const { return dirs_.empty() ? hostfs::win32::handleOf(root_.fd) : dirs_.back(); }

  int fail(int e) {
    errno = e;
    return -1;
  }

  // A folder on the way: entered, or a link followed in its place.
  int enter(const std::string& c) { return open(c, hostfs::Access::LookupFolder, true); }

  // The last name, opened as asked but never through a link: a link there
  // is opened as itself, then read and walked.
  int last(const std::string& c, hostfs::Access access) { return open(c, access, false); }

  int open(const std::string& c, hostfs::Access access, bool onTheWay) {
    const std::wstring name = hostfs::win32::wide(c);
    HANDLE h = hostfs::win32::openRelative(top(), name, access);
    const int e = errno;
    if (!h) {
      // A link to a folder opened as a file, or the other way round.
      h = hostfs::win32::openRelative(top(), name, hostfs::Access::Lookup);
      if (!h) return fail(e);
      if (hostfs::win32::isLink(h)) return follow(h);
      CloseHandle(h);
      return fail(e);
    }
    if (hostfs::win32::isLink(h)) return follow(h);
    if (!onTheWay) return confined(h);
    dirs_.push_back(h);
    return kGoOn;
  }

  // What was opened, where the host says it reached it in the end: beneath
  // the root by its name. This holds where a host follows a link without
  // saying so (Wine's drives, whose Unix links it resolves itself).
  int confined(HANDLE h) {
    std::string reached, rest;
    if (hostfs::win32::finalPath(h, reached) && !insideByName(reached, root_.real, rest)) {
      CloseHandle(h);
      return fail(EXDEV);
    }
    return hostfs::win32::adopt(h);
  }

  // Reads the link open as `h` and puts its target in its place.
  int follow(HANDLE h) {
    int fd = hostfs::win32::adopt(h);
    if (fd < 0) return -1;
    std::string target;
    const bool read = hostfs::readLink(fd, target);
    const int e = errno;
    hostfs::close(fd);
    if (!read) return fail(e);
    if (++links_ > kMaxLinks) return fail(ELOOP);
    if (isAbsolute(target)) {
      std::string rest;
      if (!insideByName(target, root_.real, rest) && !insideByName(target, root_.given, rest)) return fail(EXDEV);
      for (HANDLE d : dirs_) CloseHandle(d);
      dirs_.clear();
      pushComponents(rest, todo_);
    } else {
      pushComponents(target, todo_);
    }
    return kGoOn;
  }

  const DriveRoot& root_;
  std::vector<std::string> todo_;  // reversed: the next component at the back
  std::vector<HANDLE> dirs_;       // folders entered below the root, owned
  int links_ = 0;
};

}  // namespace

int openBeneath(const DriveRoot& root, std::string_view rel, hostfs::Access access) {
  Walk walk(root, rel);
  return walk.run(access);
}

}  // namespace pc::dospath
