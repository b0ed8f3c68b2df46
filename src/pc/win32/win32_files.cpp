/*
 * Opens host files through the NT call that takes a folder's handle and a name, and turns handles,
 * names, times and errors into the forms POSIX-style code works with. An Access value becomes a
 * mask of rights and a kind option, both go to NtCreateFile, and a failing status comes back as a
 * null handle with errno set. A handle opened this way can then be given to adopt for a
 * descriptor, or asked for its path or whether it is a link. Nothing is kept between calls except
 * errno.
 */
#include "pc/win32/win32_files.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>

namespace pc::hostfs::win32 {

namespace {

// The POSIX number of a Windows error, in the few classes the DOS layer
// tells apart.
int errnoOf(DWORD e) {
  switch (e) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE:
      return ENOENT;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_PRIVILEGE_NOT_HELD:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_CANT_RESOLVE_FILENAME:
      return ELOOP;
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_IO_DEVICE:
    case ERROR_SECTOR_NOT_FOUND:
      return EIO;
    // Any code not listed ends here, so EINVAL may also stand for an error nobody has sorted yet.
    default:
      return EINVAL;
  }
}

// Every mask holds SYNCHRONIZE, which synchronous NT handles require, and the right to read
// attributes, which isLink's query relies on.
ACCESS_MASK accessMask(Access access) {
  constexpr ACCESS_MASK kLook = FILE_READ_ATTRIBUTES | SYNCHRONIZE;
  switch (access) {
    case Access::Lookup:
      return kLook;
    case Access::LookupFolder:
    case Access::Folder:
      return kLook | FILE_LIST_DIRECTORY | FILE_TRAVERSE;
    case Access::Read:
      return kLook | FILE_READ_DATA;
    case Access::Write:
      return kLook | FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_ATTRIBUTES;
    case Access::ReadWrite:
      return kLook | FILE_READ_DATA | FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_ATTRIBUTES;
  }
  // Reached only by a value outside the enumerators above; it gets the fewest rights.
  return kLook;
}

// The kind is checked by the open itself: FILE_DIRECTORY_FILE fails on a file,
// FILE_NON_DIRECTORY_FILE on a folder. Lookup passes neither and so takes both.
ULONG kindOption(Access access) {
  if (access == Access::Folder || access == Access::LookupFolder) return FILE_DIRECTORY_FILE;
  if (access == Access::Lookup) return 0;
  return FILE_NON_DIRECTORY_FILE;
}

}  // namespace

HANDLE handleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// Takes ownership of the handle in either outcome: on failure it is closed here, so the caller
// must not close it again.
int adopt(HANDLE h) {
  // Binary mode keeps the C runtime from translating line ends or stopping at Ctrl-Z.
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY | _O_NOINHERIT);
  if (fd < 0) {
    CloseHandle(h);
    errno = EMFILE;
  }
  return fd;
}

void unixTime(long long ticks, time_t& sec, long& ns) {
  constexpr long long kEpochTicks = 116444736000000000ll;  // 100 ns ticks from 1601 to 1970
  // For example, 15,000,000 ticks past the epoch give 1 second, and the 5,000,000 left over give
  // 500,000,000 ns.
  sec = static_cast<time_t>((ticks - kEpochTicks) / 10'000'000);
  ns = static_cast<long>((ticks - kEpochTicks) % 10'000'000) * 100;
}

std::wstring wide(std::string_view utf8) {
  // The conversion call reports an error for a length of zero, so an empty name is answered before
  // it.
  if (utf8.empty()) return std::wstring();
  // The first call only measures. The length is passed explicitly, so the view needs no terminator
  // and none is counted in the result.
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string narrow(std::wstring_view utf16) {
  if (utf16.empty()) return std::string();
  const int size = static_cast<int>(utf16.size());
  const int n = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, out.data(), n, nullptr, nullptr);
  return out;
}

// Call this straight after the failing call, before another Windows call can replace the thread's
// last error.
void setErrnoFromLastError() { errno = errnoOf(GetLastError()); }

void setErrnoFromStatus(NTSTATUS status) { errno = errnoOf(RtlNtStatusToDosError(status)); }

HANDLE openRelativeFor(HANDLE dir, std::wstring_view name, ACCESS_MASK access, ULONG options, ULONG disposition,
                       ULONG attributes) {
  UNICODE_STRING us;
  us.Buffer = const_cast<PWSTR>(name.data());
  // The NT string counts bytes, not characters, and needs no terminator: a name of 6 characters
  // has length 12.
  us.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  us.MaximumLength = us.Length;
  OBJECT_ATTRIBUTES oa;
  InitializeObjectAttributes(&oa, &us, OBJ_CASE_INSENSITIVE, dir, nullptr);
  IO_STATUS_BLOCK io{};
  HANDLE h = nullptr;
  // Every other opener may read, write, rename and delete it meanwhile, as
  // on POSIX hosts; and no reparse point is ever followed by the host.
  const ULONG share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  // SYNCHRONIZE is added again for callers that pass a raw mask, since the synchronous option is
  // refused without it.
  NTSTATUS st = NtCreateFile(&h, access | SYNCHRONIZE, &oa, &io, nullptr, attributes, share, disposition,
                             options | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
  // Negative statuses are warnings and errors. The reason is in the status itself; the native call
  // doesn't report through GetLastError.
  if (st < 0) {
    setErrnoFromStatus(st);
    return nullptr;
  }
  return h;
}

HANDLE openRelativeFor(HANDLE dir, std::wstring_view name, ACCESS_MASK access, ULONG options) {
  return openRelativeFor(dir, name, access, options, FILE_OPEN, FILE_ATTRIBUTE_NORMAL);
}

HANDLE openRelative(HANDLE dir, std::wstring_view name, Access access, ULONG disposition, ULONG attributes) {
  return openRelativeFor(dir, name, accessMask(access), kindOption(access), disposition, attributes);
}

bool finalPath(HANDLE h, std::string& out) {
  std::wstring buf(MAX_PATH, L'\0');
  DWORD n = GetFinalPathNameByHandleW(h, buf.data(), static_cast<DWORD>(buf.size()), FILE_NAME_NORMALIZED);
  // On success the result is the length without the terminator, otherwise the size needed with it.
  // A path of 300 characters first gives 301, and the second call then gives 300.
  if (n >= buf.size()) {
    buf.resize(n + 1);
    n = GetFinalPathNameByHandleW(h, buf.data(), static_cast<DWORD>(buf.size()), FILE_NAME_NORMALIZED);
  }
  if (n == 0 || n >= buf.size()) {
    setErrnoFromLastError();
    return false;
  }
  // The longer UNC prefix has to be tested first, as the short one matches it too. Cutting at 7 of
  // its 8 characters keeps the last backslash, which makes up the leading pair with the one put
  // before it.
  buf.resize(n);
  // "\\?\C:\x" is "C:\x" to everyone else; "\\?\UNC\server\x" is "\\server\x".
  if (buf.rfind(L"\\\\?\\UNC\\", 0) == 0)
    buf = L"\\" + buf.substr(7);
  else if (buf.rfind(L"\\\\?\\", 0) == 0)
    buf = buf.substr(4);
  out = narrow(buf);
  return true;
}

// Needs a handle opened without following reparse points, or it would describe the target. A
// failed query counts as no link and leaves errno alone.
bool isLink(HANDLE h) {
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag)) return false;
  // The attribute alone is not enough: reparse points also mark files that don't stand for another
  // name.
  return (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(tag.ReparseTag);
}

}  // namespace pc::hostfs::win32
