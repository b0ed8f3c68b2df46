#include "pc/dos_sync.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

namespace pc::hostsync {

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
  int saved = errno;
  ::close(fd);
  errno = saved;
  return ok;
}

bool replaceEntry(int fromDir, const std::string& from, int toDir, const std::string& to) {
  return ::renameat(fromDir, from.c_str(), toDir, to.c_str()) == 0;
}

}  // namespace pc::hostsync
