// process.h on Windows: the tests run there themselves (under Wine in the
// Windows suite), so the programs they start need no emulator; a process is
// started with CreateProcessW, its command line quoted as the C runtime
// splits it again.
#include "support/process.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "common/host_path.h"

namespace testsupport {

namespace {

std::wstring Wide(const std::string& s) {
  if (s.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0);
  std::wstring w(size_t(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), w.data(), n);
  return w;
}

// One argument as the C runtime's command-line splitter reads it back:
// quoted when it has spaces or quotes, backslashes doubled before a quote.
std::wstring Quoted(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  size_t slashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++slashes;
      continue;
    }
    out.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
    slashes = 0;
    out += c;
  }
  out.append(slashes * 2, L'\\');
  return out + L"\"";
}

// The environment of this process with `env`'s entries in place of those of
// the same name (Windows' names know no case), those without a value left
// out, as CreateProcessW takes it.
std::wstring EnvironmentBlock(const std::vector<std::string>& env) {
  std::vector<std::wstring> given;
  for (const auto& e : env) given.push_back(Wide(e));
  auto name = [](const std::wstring& entry) { return entry.substr(0, entry.find(L'=', 1)); };
  std::wstring block;
  wchar_t* all = GetEnvironmentStringsW();
  for (const wchar_t* e = all; *e; e += wcslen(e) + 1) {
    bool replaced = false;
    for (const auto& g : given) replaced = replaced || _wcsicmp(name(e).c_str(), name(g).c_str()) == 0;
    if (!replaced) block.append(e).push_back(L'\0');
  }
  FreeEnvironmentStringsW(all);
  for (const auto& g : given)
    if (g.find(L'=', 1) != std::wstring::npos) block.append(g).push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

HANDLE Inheritable(HANDLE h) {
  HANDLE copy = nullptr;
  DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS);
  return copy;
}

}  // namespace

std::vector<std::string> Emulator() { return {}; }

std::vector<std::string> WithEmulator(const std::vector<std::string>& argv) { return argv; }

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& logFile) {
  if (argv.empty()) return -1;
  std::wstring line;
  for (size_t i = 0; i < argv.size(); ++i) {
    std::wstring a = Wide(argv[i]);
    if (i == 0) std::replace(a.begin(), a.end(), L'/', L'\\');
    line += (i ? L" " : L"") + Quoted(a);
  }
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE in = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr);
  HANDLE out = logFile.empty() ? Inheritable(GetStdHandle(STD_OUTPUT_HANDLE))
                               : CreateFileW(Wide(logFile).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                             &sa, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  HANDLE err = logFile.empty() ? Inheritable(GetStdHandle(STD_ERROR_HANDLE)) : Inheritable(out);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = in;
  si.hStdOutput = out;
  si.hStdError = err;
  PROCESS_INFORMATION pi{};
  std::wstring block = EnvironmentBlock(env);
  const BOOL ok = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT, block.data(),
                                 nullptr, &si, &pi);
  for (HANDLE h : {in, out, err})
    if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  if (!ok) return -1;
  CloseHandle(pi.hThread);
  // The process handle stays open: the process's exit code then stays to be
  // read by WaitFor, and its id is not given to another process meanwhile.
  return pid_t(pi.dwProcessId);
}

int WaitFor(pid_t pid, int timeoutMs) {
  HANDLE h = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE, DWORD(pid));
  if (!h) return -1;
  DWORD code = 0;
  const bool ended = WaitForSingleObject(h, DWORD(timeoutMs)) == WAIT_OBJECT_0 && GetExitCodeProcess(h, &code);
  if (!ended) {
    TerminateProcess(h, 1);
    WaitForSingleObject(h, 5000);
  }
  CloseHandle(h);
  return ended ? int(code) : -1;
}

void Kill(pid_t pid) {
  HANDLE h = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, DWORD(pid));
  if (!h) return;
  TerminateProcess(h, 1);
  WaitForSingleObject(h, 5000);
  CloseHandle(h);
}

std::string FindProgram(const std::string& name) {
  wchar_t found[MAX_PATH];
  const DWORD n = SearchPathW(nullptr, Wide(name).c_str(), L".exe", MAX_PATH, found, nullptr);
  return n > 0 && n < MAX_PATH ? common::Utf8Of(found) : std::string();
}

std::string MakeTempDir(const std::string& prefix) {
  std::random_device seed;
  std::mt19937_64 rng(seed());
  for (int tries = 0; tries < 100; ++tries) {
    const auto dir = std::filesystem::temp_directory_path() / (prefix + std::to_string(rng() % 1000000000));
    std::error_code ec;
    if (std::filesystem::create_directory(dir, ec)) return common::Utf8Of(dir);
  }
  return "";
}

}  // namespace testsupport
