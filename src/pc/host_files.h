// The host's file calls the DOS layer makes, by what they do rather than by
// the host's own names, so that the layer reads the same on every host and
// only host_files_*.cpp (one per kind of host, chosen when the program is
// built) knows how the host spells them.
//
// A descriptor is an int on every host: a file descriptor on POSIX, a C
// runtime descriptor over the host's handle on Windows. Calls that fail
// return false or -1 with errno set, to the POSIX numbers on every host, so
// that one table turns them into DOS errors.
#pragma once
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace pc::hostfs {

// What a descriptor is opened for. Lookup is neither reading nor writing:
// enough to find the thing, ask its status and open what lies beneath it.
enum class Access { Lookup, LookupFolder, Folder, Read, Write, ReadWrite };

enum class Kind : uint8_t { File, Folder, Link, Other, Unknown };

// What a host entry is, as far as the DOS layer asks.
struct Status {
  Kind kind = Kind::Other;
  uint64_t size = 0;
  time_t mtimeSec = 0;
  long mtimeNs = 0;
  uint64_t device = 0, node = 0;  // together: which entry it is
  bool writable = false;          // whether its write bits let us write it
};

// The folder `real` (links already resolved), opened for lookups beneath it,
// never through a link in its last component. -1 with errno set.
int openRoot(const std::string& real);
// `path` made absolute with every link resolved; false with errno set.
bool resolve(const std::string& path, std::string& out);

bool status(int fd, Status& out);
// The entry `name` of the folder `dirFd` itself, a link not followed.
bool statusIn(int dirFd, const std::string& name, Status& out);

// Who may write a new file: anyone the host lets (DOS's files), nobody (a
// file made read-only), or we alone, others reading (the program's files).
enum class NewFile { Writable, ReadOnly, OursToWrite };

// A new regular file `name` in the folder `dirFd`, open for reading and
// writing; never one that exists, and never through a link. -1 with errno.
int createIn(int dirFd, const std::string& name, NewFile kind);
// The entry `name` of the folder `dirFd` for `access`, never through a link.
int openIn(int dirFd, const std::string& name, Access access);
// A new folder `name` in the folder `dirFd`; EEXIST when the name is taken.
bool makeFolderIn(int dirFd, const std::string& name);
// A file by its host path, for reading: one of ours, never a drive's.
int openForReading(const std::string& path);
// Whether we may make entries in the folder `path`.
bool canWriteIn(const std::string& path);
// Removes the name `name` of the folder `dirFd` (a link itself, never what it
// leads to).
bool removeIn(int dirFd, const std::string& name);
// Moves `from` in `fromDir` to `to` in `toDir`; EEXIST when `to` exists.
bool renameNoReplace(int fromDir, const std::string& from, int toDir, const std::string& to);
// The same, an existing `to` replaced in one step: at no moment is there
// neither.
bool renameReplacing(int fromDir, const std::string& from, int toDir, const std::string& to);

// Reads or writes at most `n` bytes at the file pointer: the count, 0 at the
// end, -1 with errno set (never EINTR).
long readSome(int fd, void* buf, size_t n);
long writeSome(int fd, const void* buf, size_t n);
// The file pointer, moved to `to` or asked; -1 with errno set.
long long seekTo(int fd, long long to);
long long position(int fd);
bool truncate(int fd, long long size);
// False when the host reports that data written could not be kept.
bool close(int fd);

// The file's data on the disk; false with errno set.
bool syncFile(int fd);
// The folder's entries (made or renamed in it) on the disk; a file system
// that cannot sync a folder counts as done.
bool syncFolder(int dirFd);

// Calls `each` with every entry of the open folder `dirFd` but "." and "..",
// in the folder's own order, with what the listing says it is (Unknown when
// it does not say). 0, or the errno of a folder that could not be opened
// for reading; a failure part way ends the listing there, and is EIO when
// the disk failed.
int listFolder(int dirFd, const std::function<void(const char* name, Kind kind)>& each);
// The same, with the entry's status where the listing carries it (Windows'
// listings have sizes, times and attributes; POSIX's do not), as status()
// of the entry would say; null where it does not, and for every link.
int listFolderWithStatus(int dirFd, const std::function<void(const char* name, Kind kind, const Status* st)>& each);

// Reads the link open as `fd` (opened for Lookup): its target. False with
// errno set; EINVAL when it is no link.
bool readLink(int fd, std::string& target);

// The local time of a host time.
bool localTime(time_t t, struct tm& out);
// The host's time now.
void now(time_t& sec, long& ns);

// Whole small files by their host path (the DOS layer's own state, never a
// drive's): read, or written beside and renamed over the old one.
bool readWhole(const std::string& path, std::string& out);
bool writeReplacing(const std::string& path, const std::string& data);
bool removeFile(const std::string& path);
// `path` and every folder above it, made for this user only.
bool makeFolders(const std::string& path);

}  // namespace pc::hostfs
