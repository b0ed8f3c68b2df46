#include "host/drive_lock.h"

#include <filesystem>
#include <system_error>

#include "common/host_path.h"
#include "host/host_os.h"

namespace host {

DriveLock::~DriveLock() { os::Unlock(fd_); }

bool DriveLock::take(const std::string& driveDir, std::string& error, char letter) {
  std::error_code ec;
  std::filesystem::create_directories(common::HostPath(driveDir), ec);
  bool busy = false;
  const int token = os::LockFolder(driveDir, busy);
  if (busy) {
    error = std::string("drive ") + letter + " (" + driveDir + ") is in use by another session";
    return false;
  }
  // A folder that cannot be locked: the session says what is wrong with it.
  if (token < 0) return true;
  os::Unlock(fd_);
  fd_ = token;
  return true;
}

}  // namespace host
