// The host file calls on Windows: descriptors over NT handles, every name
// opened relative to its folder's handle and never through a reparse
// point, names UTF-8 here and UTF-16 to the host.
#include "pc/host_files.h"

#include <io.h>

#include <cerrno>
#include <vector>

#include "pc/win32/win32_files.h"

namespace pc::hostfs {

using win32::handleOf;
using win32::wide;

namespace {

// The caller decides `link`, and it is tested first because a junction carries the directory
// attribute too and would otherwise pass for a folder.
void fromInfo(const BY_HANDLE_FILE_INFORMATION& info, bool link, Status& out) {
  out.kind = link ? Kind::Link : (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? Kind::Folder : Kind::File;
  // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined. High
  // 1 and low 5 give 4 294 967 301.
  out.size = static_cast<uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
  win32::unixTime(
      static_cast<long long>(info.ftLastWriteTime.dwHighDateTime) << 32 | info.ftLastWriteTime.dwLowDateTime,
      out.mtimeSec, out.mtimeNs);
  // The volume and the file index together identify a file, so two names for one file give the
  // same pair.
  out.device = info.dwVolumeSerialNumber;
  out.node = static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
  // The read-only attribute is the host's one write bit.
  out.writable = !(info.dwFileAttributes & FILE_ATTRIBUTE_READONLY);
}

// The handle stays the caller's to close, on failure too.
bool statusOf(HANDLE h, Status& out) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) {
    win32::setErrnoFromLastError();
    return false;
  }
  fromInfo(info, win32::isLink(h), out);
  return true;
}

// A null handle becomes -1 with errno left as the failed open set it; otherwise the descriptor
// takes the handle over.
int adoptOrFail(HANDLE h) { return h ? win32::adopt(h) : -1; }

// Renames the entry `from` of `fromDir` to `to` in `toDir`, by the handle of
// the entry itself (a link renamed as itself).
bool renameEntry(int fromDir, const std::string& from, int toDir, const std::string& to, bool replace) {
  // The host renames through a handle only if it was opened with the DELETE right.
  HANDLE h = win32::openRelativeFor(handleOf(fromDir), wide(from), DELETE | FILE_READ_ATTRIBUTES, 0);
  if (!h) return false;
  const std::wstring name = wide(to);
  // The structure already holds one character of the name, so this is slightly more than enough.
  // The length below is in bytes without a terminator: "AB.TXT" gives 12.
  std::vector<unsigned char> buf(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buf.data());
  info->ReplaceIfExists = replace ? TRUE : FALSE;
  // With a root folder set, the host reads the new name relative to it, so an entry can change
  // folders without a full path being looked up.
  info->RootDirectory = handleOf(toDir);
  info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
  name.copy(info->FileName, name.size());
  IO_STATUS_BLOCK io{};
  NTSTATUS st = NtSetInformationFile(h, &io, info, static_cast<ULONG>(buf.size()), FileRenameInformation);
  CloseHandle(h);
  // The native call returns its error instead of setting the last error, so `st` is what gets
  // translated, and closing the handle first cannot disturb it.
  if (st < 0) {
    win32::setErrnoFromStatus(st);
    return false;
  }
  return true;
}

}  // namespace

int openRoot(const std::string& real) {
  // CreateFileW opens a folder only with backup semantics. The reparse flag means that a link
  // given here is opened as itself, so `real` should already have been through resolve().
  HANDLE h = CreateFileW(wide(real).c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    win32::setErrnoFromLastError();
    return -1;
  }
  return win32::adopt(h);
}

bool resolve(const std::string& path, std::string& out) {
  // The folder as the host finds it now, every link on the way resolved.
  HANDLE h =
      CreateFileW(wide(path).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    win32::setErrnoFromLastError();
    return false;
  }
  const bool ok = win32::finalPath(h, out);
  CloseHandle(h);
  return ok;
}

bool status(int fd, Status& out) { return statusOf(handleOf(fd), out); }

// A link is described as itself, not as its target.
bool statusIn(int dirFd, const std::string& name, Status& out) {
  HANDLE h = win32::openRelative(handleOf(dirFd), wide(name), Access::Lookup);
  if (!h) return false;
  bool ok = statusOf(h, out);
  CloseHandle(h);
  return ok;
}

int openIn(int dirFd, const std::string& name, Access access) {
  HANDLE h = win32::openRelative(handleOf(dirFd), wide(name), access);
  // The open does not follow a link but yields the link itself, so it is turned away here, and its
  // handle closed because no descriptor owns it yet.
  if (h && win32::isLink(h)) {
    CloseHandle(h);
    errno = ELOOP;
    return -1;
  }
  return adoptOrFail(h);
}

bool makeFolderIn(int dirFd, const std::string& name) {
  // FILE_CREATE fails when the name is taken, so an existing folder gives false.
  HANDLE h = win32::openRelative(handleOf(dirFd), wide(name), Access::Folder, FILE_CREATE, FILE_ATTRIBUTE_NORMAL);
  if (!h) return false;
  CloseHandle(h);
  return true;
}

// Unlike openIn(), this takes a whole path and lets the host follow links in it.
int openForReading(const std::string& path) {
  HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    win32::setErrnoFromLastError();
    return -1;
  }
  return win32::adopt(h);
}

bool canWriteIn(const std::string& path) {
  // Whether an entry can be made there: asked by making one, hidden, that
  // goes when closed.
  const std::wstring probe = wide(path) + L"\\.quib-write-probe";
  HANDLE h = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  // A probe of that name already there, say from another process asking at the same moment, counts
  // as a yes. Other failures mean no, and errno is not set.
  if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_EXISTS;
  CloseHandle(h);
  return true;
}

int createIn(int dirFd, const std::string& name, NewFile kind) {
  // The read-only attribute binds later opens, not this one, so a new read-only file can still be
  // filled through the returned descriptor.
  const ULONG attributes = kind == NewFile::ReadOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
  return adoptOrFail(win32::openRelative(handleOf(dirFd), wide(name), Access::ReadWrite, FILE_CREATE, attributes));
}

bool removeIn(int dirFd, const std::string& name) {
  HANDLE h = win32::openRelativeFor(handleOf(dirFd), wide(name), DELETE | FILE_READ_ATTRIBUTES, 0);
  if (!h) return false;
  // This only marks the entry; it goes once its last handle is closed. The host refuses a folder
  // that still has entries.
  FILE_DISPOSITION_INFO gone{TRUE};
  const bool ok = SetFileInformationByHandle(h, FileDispositionInfo, &gone, sizeof gone);
  if (!ok) win32::setErrnoFromLastError();
  CloseHandle(h);
  return ok;
}

bool renameNoReplace(int fromDir, const std::string& from, int toDir, const std::string& to) {
  return renameEntry(fromDir, from, toDir, to, false);
}

bool renameReplacing(int fromDir, const std::string& from, int toDir, const std::string& to) {
  return renameEntry(fromDir, from, toDir, to, true);
}

long readSome(int fd, void* buf, size_t n) {
  DWORD got = 0;
  // One call moves at most 1 GiB, which fits both DWORD and the 32-bit long of Windows. Asked for
  // 3 GiB it returns 1 GiB or less, so callers loop, as readWhole() does until it gets 0.
  const DWORD ask = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n);
  if (!ReadFile(handleOf(fd), buf, ask, &got, nullptr)) {
    if (GetLastError() == ERROR_HANDLE_EOF) return 0;
    win32::setErrnoFromLastError();
    return -1;
  }
  return static_cast<long>(got);
}

long writeSome(int fd, const void* buf, size_t n) {
  DWORD put = 0;
  // Capped as in readSome(), so a large buffer may need several calls.
  const DWORD ask = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n);
  if (!WriteFile(handleOf(fd), buf, ask, &put, nullptr)) {
    win32::setErrnoFromLastError();
    return -1;
  }
  return static_cast<long>(put);
}

long long seekTo(int fd, long long to) {
  LARGE_INTEGER at, now;
  at.QuadPart = to;
  // A place past the end is accepted and does not by itself lengthen the file.
  if (!SetFilePointerEx(handleOf(fd), at, &now, FILE_BEGIN)) {
    win32::setErrnoFromLastError();
    return -1;
  }
  return now.QuadPart;
}

long long position(int fd) {
  LARGE_INTEGER zero{}, now;
  // Moving by zero from the current place reports it without changing it.
  if (!SetFilePointerEx(handleOf(fd), zero, &now, FILE_CURRENT)) {
    win32::setErrnoFromLastError();
    return -1;
  }
  return now.QuadPart;
}

// Cuts or lengthens the file without moving the descriptor's position, which may then lie past the
// end.
bool truncate(int fd, long long size) {
  FILE_END_OF_FILE_INFO end;
  end.EndOfFile.QuadPart = size;
  if (SetFileInformationByHandle(handleOf(fd), FileEndOfFileInfo, &end, sizeof end)) return true;
  win32::setErrnoFromLastError();
  return false;
}

// _close also closes the handle beneath, so a handle taken from this descriptor must not be used
// or closed afterwards.
bool close(int fd) { return _close(fd) == 0; }

// The host flushes only a handle open for writing, so a read-only descriptor fails here.
bool syncFile(int fd) {
  if (FlushFileBuffers(handleOf(fd))) return true;
  win32::setErrnoFromLastError();
  return false;
}

bool syncFolder(int dirFd) {
  // NTFS logs the folder's entries itself; a flush of the folder's handle
  // (opened for adding entries) pushes that log out now. A host that cannot
  // flush a folder counts as done, as on POSIX.
  HANDLE h = win32::openRelativeFor(handleOf(dirFd), L"", FILE_ADD_FILE, FILE_DIRECTORY_FILE);
  if (!h) return true;
  FlushFileBuffers(h);
  CloseHandle(h);
  return true;
}

}  // namespace pc::hostfs
