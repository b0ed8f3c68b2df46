// One session per drive folder. A session holds an flock on the folder of
// its drive C for as long as it runs; a second launcher on the same folder
// finds it taken and gives up, so two sessions never write each other's
// play list and batch file. The lock goes with the process that holds it,
// however that ends, so a session that crashed never blocks the next one.
#pragma once
#include <string>

namespace host {

class DriveLock {
 public:
  DriveLock() = default;
  ~DriveLock();
  DriveLock(const DriveLock&) = delete;
  DriveLock& operator=(const DriveLock&) = delete;

  // Takes the lock of `driveDir` (drive `letter`), creating the folder when
  // it is not there yet. False with a message when another session holds it
  // (as any of its writable drives). A folder that
  // cannot be locked at all (a file system without locks) is used unlocked.
  bool take(const std::string& driveDir, std::string& error, char letter = 'C');

 private:
  int fd_ = -1;
};

}  // namespace host
