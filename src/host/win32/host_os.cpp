// The host system on Windows: known folders, a lock file per drive folder,
// no window system connection to wait on.
#include "host/host_os.h"

#include <windows.h>
// After windows.h, which they need.
#include <io.h>
#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "pc/host_files.h"
#include "pc/win32/win32_files.h"

namespace host::os {

namespace {

using pc::hostfs::win32::narrow;
using pc::hostfs::win32::wide;

std::string Env(const wchar_t* name) {
  const wchar_t* v = _wgetenv(name);
  return v ? narrow(v) : std::string();
}

std::string KnownFolder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  std::string out;
  if (SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path) == S_OK) out = narrow(path);
  CoTaskMemFree(path);
  return out;
}

// %LOCALAPPDATA%: the user's folder for what stays on this machine.
std::string LocalAppData() {
  std::string dir = Env(L"LOCALAPPDATA");
  if (dir.empty()) dir = KnownFolder(FOLDERID_LocalAppData);
  return dir.empty() ? std::string(".") : dir;
}

// FNV-1a: a short, stable name for a folder's lock.
unsigned long long HashOf(const std::string& s) {
  unsigned long long h = 1469598103934665603ull;
  for (unsigned char c : s) {
    h ^= (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;  // the host's names know no case
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace

std::vector<std::string> Arguments(int, char**) {
  int n = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &n);
  std::vector<std::string> out;
  for (int i = 1; words && i < n; ++i) out.push_back(narrow(words[i]));
  LocalFree(words);
  return out;
}

std::string Environment(const char* name) { return Env(wide(name).c_str()); }

// A folder cannot be locked on Windows, and a file in it would show on the
// drive: the lock is a file of our state folder named after the folder,
// opened by one process alone and gone when it closes.
int LockFolder(const std::string& dir, bool& busy) {
  busy = false;
  const std::string locks = LocalAppData() + "\\quib\\locks";
  if (!pc::hostfs::makeFolders(locks)) return -1;
  char name[32];
  std::snprintf(name, sizeof name, "\\%016llx", HashOf(Resolved(dir)));
  HANDLE h = CreateFileW(wide(locks + name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    busy = e == ERROR_SHARING_VIOLATION || e == ERROR_ACCESS_DENIED;
    return -1;
  }
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), 0);
  if (fd < 0) CloseHandle(h);
  return fd;
}

void Unlock(int token) {
  if (token >= 0) _close(token);
}

bool CanWrite(const std::string& dir) { return pc::hostfs::canWriteIn(dir); }

bool CanList(const std::string& dir) {
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW(wide(dir + "\\*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return false;
  FindClose(h);
  return true;
}

std::string Resolved(const std::string& path) {
  std::string out;
  return pc::hostfs::resolve(path, out) ? out : path;
}

std::string ExecutablePath() {
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return std::string();
    if (n < buf.size()) return narrow(std::wstring_view(buf).substr(0, n));
    buf.resize(buf.size() * 2);
  }
}

int ProcessId() { return static_cast<int>(GetCurrentProcessId()); }

bool LocalTime(std::time_t t, std::tm& out) { return localtime_s(&out, &t) == 0; }

void MonotonicNow(long long& sec, long& ns) {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  sec = c.QuadPart / f.QuadPart;
  ns = static_cast<long>((c.QuadPart % f.QuadPart) * 1'000'000'000ll / f.QuadPart);
}

std::string DataHome(const std::string& xdgDataHome, const std::string&) {
  return xdgDataHome.empty() ? LocalAppData() : xdgDataHome;
}

std::string StateHome(const std::string& xdgStateHome, const std::string&) {
  return xdgStateHome.empty() ? LocalAppData() : xdgStateHome;
}

std::string PicturesFolder() {
  std::string dir = KnownFolder(FOLDERID_Pictures);
  if (dir.empty()) dir = AccountHome();
  return dir;
}

std::string AccountHome() {
  std::string dir = Env(L"USERPROFILE");
  if (dir.empty()) dir = KnownFolder(FOLDERID_Profile);
  return dir.empty() ? std::string(".") : dir;
}

bool RenameReplacing(const std::string& from, const std::string& to) {
  return MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool CreateNewFile(const std::string& path) {
  HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    return true;
  }
  const DWORD e = GetLastError();
  errno = (e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS) ? EEXIST : e == ERROR_ACCESS_DENIED ? EACCES : ENOENT;
  return false;
}

// SDL's sound on Windows (WASAPI, DirectSound) prints nothing of its own.
void QuietSoundLibraries() {}

// The window is never on X here: nothing to wait on but the time.
bool WaitReadable(int, uint64_t us) {
  Sleep(static_cast<DWORD>(us / 1000));
  return false;
}

}  // namespace host::os
