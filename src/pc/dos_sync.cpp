#include "pc/dos_sync.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace pc::hostsync {

bool syncFile(int fd) {
  while (fsync(fd) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

bool syncFolder(const std::string& hostDir) {
  int fd = ::open(hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = syncFile(fd);
  // Some file systems cannot sync a folder at all; their renames are as
  // durable as they get.
  if (!ok && (errno == EINVAL || errno == EROFS)) ok = true;
  int saved = errno;
  ::close(fd);
  errno = saved;
  return ok;
}

bool replaceEntry(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }

}  // namespace pc::hostsync
