// Durable writes on the host folders of the drives: a file the DOS layer
// has committed, and a rename it has made, are on the disk before the call
// returns, so that a session killed (or a machine losing power) right
// afterwards finds either the old file or the new one, whole.
#pragma once
#include <string>

namespace pc::hostsync {

// fsync of an open file; false with errno set.
bool syncFile(int fd);
// fsync of a folder, which makes the entries created or renamed in it
// durable; false with errno set.
bool syncFolder(const std::string& hostDir);
// Renames `from` to `to` in one step: an existing `to` is replaced, and at
// no moment is there neither. False with errno set.
bool replaceEntry(const std::string& from, const std::string& to);

}  // namespace pc::hostsync
