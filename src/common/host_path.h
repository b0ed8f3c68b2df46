// Host paths are UTF-8 in every std::string of this program, on every host.
// std::filesystem reads a plain char string in the C library's multibyte
// encoding instead, which on Windows is the ANSI code page (or Latin-1 in
// the C locale): "Caf\xc3\xa9" would become "CafÃ©" there. Every path
// handed to std::filesystem, or to a stream that opens one, goes through
// HostPath (or OpenHostStream); every path read back from it through Utf8Of. On POSIX hosts both
// keep the bytes as they are, names that are no UTF-8 included.
#pragma once
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

namespace common {

inline std::filesystem::path HostPath(std::string_view utf8) {
  return std::filesystem::path(std::u8string_view(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

inline std::string Utf8Of(const std::filesystem::path& path) {
  const std::u8string s = path.u8string();
  return std::string(s.begin(), s.end());
}

// A C stream of the host file `utf8`, as std::fopen opens it: fopen reads
// its name in the ANSI code page on Windows.
inline std::FILE* OpenHostStream(const std::string& utf8, const char* mode) {
#if defined(_WIN32)
  const std::wstring wideMode(mode, mode + std::strlen(mode));
  return _wfopen(HostPath(utf8).c_str(), wideMode.c_str());
#else
  return std::fopen(utf8.c_str(), mode);
#endif
}

}  // namespace common
