/*
 * Reads a file or standard input whole into memory, up to a size limit, and escapes text for
 * display. ReadTextFile chooses and opens the source, then ReadFd loops on the descriptor until
 * end of file; both leave their reason for failing in `error`.
 */
#include "host/text_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "pc/host_files.h"

namespace host {

namespace {

bool ReadFd(int fd, const std::string& name, std::string& text, std::string& error) {
  char buf[65536];
  for (;;) {
    const long n = pc::hostfs::readSome(fd, buf, sizeof buf);
    if (n < 0) {
      error = "cannot read " + name + ": " + std::strerror(errno);
      return false;
    }
    if (n == 0) return true;
    // Checked before appending, so `text` never exceeds the limit; a file of exactly 4 MiB passes.
    // After a failure `text` still holds what was read before it.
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
  // Descriptor 0 was not opened here, so it is not closed here.
  if (path == "-") return ReadFd(0, "standard input", text, error);
  int fd = pc::hostfs::openForReading(path);
  if (fd < 0) {
    error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  pc::hostfs::Status st;
  bool ok = false;
  // When the status cannot be had, the read goes ahead and reports its own error.
  if (pc::hostfs::status(fd, st) && st.kind == pc::hostfs::Kind::Folder) {
    error = "cannot read " + path + ": " + std::strerror(EISDIR);
  } else {
    ok = ReadFd(fd, path, text, error);
  }
  pc::hostfs::close(fd);
  return ok;
}

std::string Printable(std::string_view text) {
  std::string out;
  // Unsigned, so that UTF-8 bytes from 0x80 up do not compare as negative and get escaped.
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
