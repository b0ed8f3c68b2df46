#include "hostfiles/folder_link.h"

#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <string>
#include <vector>
#endif

namespace testsupport {

#if defined(_WIN32)

// A junction: an empty folder given a mount point's reparse data, its
// target spelt as the host spells it for itself ("\??\C:\...").
bool MakeFolderLink(const std::filesystem::path& at, const std::filesystem::path& to) {
  std::error_code ec;
  if (!std::filesystem::create_directory(at, ec)) return false;
  const std::wstring target = L"\\??\\" + std::filesystem::absolute(to, ec).wstring();
  const USHORT bytes = static_cast<USHORT>(target.size() * sizeof(wchar_t));
  // Tag, data length, reserved; then the substitute and print names'
  // offsets and lengths, the names themselves each ended by a NUL.
  struct Head {
    ULONG tag;
    USHORT length, reserved, substituteOffset, substituteLength, printOffset, printLength;
  } head{IO_REPARSE_TAG_MOUNT_POINT, 0, 0, 0, bytes, static_cast<USHORT>(bytes + sizeof(wchar_t)), 0};
  std::vector<unsigned char> buf(sizeof head + bytes + 2 * sizeof(wchar_t));
  head.length = static_cast<USHORT>(buf.size() - 8);
  std::memcpy(buf.data(), &head, sizeof head);
  std::memcpy(buf.data() + sizeof head, target.data(), bytes);
  HANDLE h = CreateFileW(at.wstring().c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD got = 0;
  const bool ok = DeviceIoControl(h, FSCTL_SET_REPARSE_POINT, buf.data(), static_cast<DWORD>(buf.size()), nullptr, 0,
                                  &got, nullptr);
  CloseHandle(h);
  return ok;
}

#else

bool MakeFolderLink(const std::filesystem::path& at, const std::filesystem::path& to) {
  std::error_code ec;
  std::filesystem::create_directory_symlink(to, at, ec);
  return !ec;
}

#endif

}  // namespace testsupport
