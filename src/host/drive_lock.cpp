#include "host/drive_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace host {

DriveLock::~DriveLock() {
  if (fd_ >= 0) ::close(fd_);
}

bool DriveLock::take(const std::string& driveDir, std::string& error, char letter) {
  std::error_code ec;
  std::filesystem::create_directories(driveDir, ec);
  // The lock is on the folder itself, so that nothing is added to it: a new
  // folder stays empty for the seeding, and no file of ours shows on C:.
  int fd = ::open(driveDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return true;  // the session says what is wrong with the folder
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int e = errno;
    ::close(fd);
    if (e == EWOULDBLOCK) {
      error = std::string("drive ") + letter + " (" + driveDir + ") is in use by another session";
      return false;
    }
    return true;
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  return true;
}

}  // namespace host
