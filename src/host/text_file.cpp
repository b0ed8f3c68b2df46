#include "host/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace host {

namespace {

bool ReadFd(int fd, const std::string& name, std::string& text, std::string& error) {
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = "cannot read " + name + ": " + std::strerror(errno);
      return false;
    }
    if (n == 0) return true;
    if (text.size() + static_cast<size_t>(n) > kMaxTextFile) {
      error = name + " is larger than " + std::to_string(kMaxTextFile >> 20) + " MiB: not a script";
      return false;
    }
    text.append(buf, static_cast<size_t>(n));
  }
}

}  // namespace

bool ReadTextFile(const std::string& path, std::string& text, std::string& error) {
  text.clear();
  if (path == "-") return ReadFd(STDIN_FILENO, "standard input", text, error);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st;
  bool ok = false;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    error = "cannot read " + path + ": " + std::strerror(EISDIR);
  } else {
    ok = ReadFd(fd, path, text, error);
  }
  ::close(fd);
  return ok;
}

std::string Printable(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

}  // namespace host
