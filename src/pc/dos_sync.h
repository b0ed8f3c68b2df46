// Durable writes on the host folders of the drives: a file the DOS layer
// has committed, and a rename it has made, are on the disk before the call
// returns, so that a session killed (or a machine losing power) right
// afterwards finds either the old file or the new one, whole.
#pragma once
#include <string>

namespace pc::hostsync {

// fsync of an open file; false with errno set.
bool syncFile(int fd);
// fsync of the folder open as `dirFd` (an O_PATH descriptor will do), which
// makes the entries created or renamed in it durable; false with errno set.
bool syncFolder(int dirFd);
// Renames `from` in folder `fromDir` to `to` in folder `toDir` in one step:
// an existing `to` is replaced, and at no moment is there neither. False
// with errno set.
bool replaceEntry(int fromDir, const std::string& from, int toDir, const std::string& to);

}  // namespace pc::hostsync
