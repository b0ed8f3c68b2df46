// Windows: folder listings, link targets, time, and the DOS layer's own small
// state files.
#include <io.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "pc/host_files.h"
#include "pc/win32/win32_files.h"

namespace pc::hostfs {

using win32::handleOf;
using win32::wide;

namespace {

// The reparse data of a symbolic link or a junction, as the host gives it.
struct LinkData {
  ULONG tag;
  USHORT dataLength, reserved;
  USHORT substituteOffset, substituteLength, printOffset, printLength;
  // A symbolic link has a flags word here; a junction goes on with names.
};
constexpr ULONG kRelativeLink = 1;  // SYMLINK_FLAG_RELATIVE

// Every reparse point is looked at as a link may be (followed beneath the
// root): what it stands for the listing does not say.
Kind kindOf(const FILE_ID_BOTH_DIR_INFO& e) {
  if (e.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return Kind::Link;
  return (e.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? Kind::Folder : Kind::File;
}

void statusOf(const FILE_ID_BOTH_DIR_INFO& e, DWORD volume, Status& out) {
  out.kind = kindOf(e);
  out.size = static_cast<uint64_t>(e.EndOfFile.QuadPart);
  win32::unixTime(e.LastWriteTime.QuadPart, out.mtimeSec, out.mtimeNs);
  out.device = volume;
  out.node = static_cast<uint64_t>(e.FileId.QuadPart);
  out.writable = !(e.FileAttributes & FILE_ATTRIBUTE_READONLY);
}

// "\??\C:\x" (how the host spells a target for itself) is "C:\x".
std::wstring withoutNtPrefix(std::wstring t) {
  if (t.rfind(L"\\??\\UNC\\", 0) == 0) return L"\\" + t.substr(7);
  if (t.rfind(L"\\??\\", 0) == 0) return t.substr(4);
  return t;
}

}  // namespace

int listFolder(int dirFd, const std::function<void(const char* name, Kind kind)>& each) {
  return listFolderWithStatus(dirFd, [&each](const char* name, Kind kind, const Status*) { each(name, kind); });
}

// The listing has what status() would ask of each entry, but for the
// volume, which is the folder's: asking each entry itself (opened, asked,
// closed) made a big folder's first search cost a second per 30 000 files
// on Windows, and a minute under Wine.
int listFolderWithStatus(int dirFd, const std::function<void(const char* name, Kind kind, const Status* st)>& each) {
  BY_HANDLE_FILE_INFORMATION folder;
  if (!GetFileInformationByHandle(handleOf(dirFd), &folder)) {
    win32::setErrnoFromLastError();
    return errno;
  }
  std::vector<unsigned char> buf(64 * 1024);
  FILE_INFO_BY_HANDLE_CLASS cls = FileIdBothDirectoryRestartInfo;
  for (;;) {
    if (!GetFileInformationByHandleEx(handleOf(dirFd), cls, buf.data(), static_cast<DWORD>(buf.size()))) {
      const DWORD e = GetLastError();
      if (e == ERROR_NO_MORE_FILES) return 0;
      win32::setErrnoFromLastError();
      return cls == FileIdBothDirectoryRestartInfo || errno == EIO ? errno : 0;
    }
    cls = FileIdBothDirectoryInfo;
    for (size_t at = 0;;) {
      const auto* e = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buf.data() + at);
      const std::wstring_view name(e->FileName, e->FileNameLength / sizeof(wchar_t));
      if (name != L"." && name != L"..") {
        const Kind kind = kindOf(*e);
        Status st;
        if (kind != Kind::Link) statusOf(*e, folder.dwVolumeSerialNumber, st);
        each(win32::narrow(name).c_str(), kind, kind == Kind::Link ? nullptr : &st);
      }
      if (e->NextEntryOffset == 0) break;
      at += e->NextEntryOffset;
    }
  }
}

bool readLink(int fd, std::string& target) {
  std::vector<unsigned char> buf(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
  DWORD got = 0;
  if (!DeviceIoControl(handleOf(fd), FSCTL_GET_REPARSE_POINT, nullptr, 0, buf.data(), static_cast<DWORD>(buf.size()),
                       &got, nullptr)) {
    win32::setErrnoFromLastError();
    return false;
  }
  LinkData head;
  std::memcpy(&head, buf.data(), sizeof head);
  size_t names = sizeof head;
  bool relative = false;
  if (head.tag == IO_REPARSE_TAG_SYMLINK) {
    ULONG flags;
    std::memcpy(&flags, buf.data() + names, sizeof flags);
    relative = (flags & kRelativeLink) != 0;
    names += sizeof flags;
  } else if (head.tag != IO_REPARSE_TAG_MOUNT_POINT) {
    errno = EINVAL;
    return false;
  }
  const size_t from = names + head.substituteOffset;
  if (from + head.substituteLength > got) {
    errno = EINVAL;
    return false;
  }
  std::wstring t(head.substituteLength / sizeof(wchar_t), L'\0');
  std::memcpy(t.data(), buf.data() + from, head.substituteLength);
  if (!relative) t = withoutNtPrefix(std::move(t));
  target = win32::narrow(t);
  return true;
}

bool localTime(time_t t, struct tm& out) { return localtime_s(&out, &t) == 0; }

void now(time_t& sec, long& ns) {
  FILETIME ft;
  GetSystemTimePreciseAsFileTime(&ft);
  const long long ticks = (static_cast<long long>(ft.dwHighDateTime) << 32 | ft.dwLowDateTime) - 116444736000000000ll;
  sec = static_cast<time_t>(ticks / 10'000'000);
  ns = static_cast<long>(ticks % 10'000'000) * 100;
}

bool readWhole(const std::string& path, std::string& out) {
  int fd = openForReading(path);
  if (fd < 0) return false;
  char buf[65536];
  long n;
  while ((n = readSome(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  close(fd);
  return n == 0;
}

bool writeReplacing(const std::string& path, const std::string& data) {
  const std::wstring file = wide(path), tmp = wide(path + ".new");
  HANDLE h = CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD put = 0;
  bool ok = WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &put, nullptr) && put == data.size();
  ok = CloseHandle(h) && ok;
  if (ok && MoveFileExW(tmp.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  DeleteFileW(tmp.c_str());
  return false;
}

bool removeFile(const std::string& path) { return DeleteFileW(wide(path).c_str()) != 0; }

bool makeFolders(const std::string& path) {
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/' && path[i] != '\\') continue;
    const std::string part = path.substr(0, i);
    if (part.size() == 2 && part[1] == ':') continue;  // the drive itself
    if (!CreateDirectoryW(wide(part).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
  return true;
}

}  // namespace pc::hostfs
