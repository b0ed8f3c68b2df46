// The host system on POSIX hosts (Linux, XDG folders).
#include "host/host_os.h"

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "host/screenshot_file.h"

namespace host::os {

// Drops argv[0], the program's name; argc must be at least 1.
std::vector<std::string> Arguments(int argc, char** argv) { return std::vector<std::string>(argv + 1, argv + argc); }

// An unset variable and an empty one both come back as "".
std::string Environment(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// The descriptor returned is the lock: flock ties it to the open folder, so it holds until Unlock
// closes the descriptor or the process ends. `busy` tells a folder locked elsewhere from one that
// cannot be opened or locked.
int LockFolder(const std::string& dir, bool& busy) {
  busy = false;
  // The lock is on the folder itself, so that nothing is added to it: a new
  // folder stays empty for the seeding, and no file of ours shows on C:.
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // errno is read before the close, which could overwrite it.
    busy = errno == EWOULDBLOCK;
    ::close(fd);
    return -1;
  }
  return fd;
}

void Unlock(int token) {
  if (token >= 0) ::close(token);
}

bool CanWrite(const std::string& dir) { return ::access(dir.c_str(), W_OK) == 0; }

// Reading gives the names in a folder, but reaching the entries takes the execute permission too.
bool CanList(const std::string& dir) { return ::access(dir.c_str(), R_OK | X_OK) == 0; }

// A path that cannot be resolved, such as one that does not exist, comes back unchanged.
std::string Resolved(const std::string& path) {
  char buf[PATH_MAX];
  return ::realpath(path.c_str(), buf) ? std::string(buf) : path;
}

std::string ExecutablePath() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.string();
}

int ProcessId() { return static_cast<int>(getpid()); }

bool LocalTime(std::time_t t, std::tm& out) { return localtime_r(&t, &out) != nullptr; }

void MonotonicNow(long long& sec, long& ns) {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  sec = t.tv_sec;
  ns = t.tv_nsec;
}

// With neither value given the result is relative to the current folder: "./.local/share".
std::string DataHome(const std::string& xdgDataHome, const std::string& home) {
  if (!xdgDataHome.empty()) return xdgDataHome;
  return (home.empty() ? std::string(".") : home) + "/.local/share";
}

std::string StateHome(const std::string& xdgStateHome, const std::string& home) {
  if (!xdgStateHome.empty()) return xdgStateHome;
  return (home.empty() ? std::string(".") : home) + "/.local/state";
}

std::string PicturesFolder() {
  return PicturesDir(std::getenv("XDG_PICTURES_DIR"), std::getenv("HOME"), std::getenv("XDG_CONFIG_HOME"));
}

std::string AccountHome() {
  // getpwuid returns storage that later calls may overwrite, so the folder is copied into the
  // result at once.
  const passwd* account = getpwuid(getuid());
  return account && account->pw_dir ? account->pw_dir : "/";
}

bool RenameReplacing(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

bool CreateNewFile(const std::string& path) {
  // O_EXCL makes the test and the creation one step: an existing file fails with EEXIST, which
  // ReserveShotFile looks for in errno to try its next number.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

namespace {

void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void QuietSoundLibraries() { snd_lib_error_set_handler(&QuietAlsa); }

bool WaitReadable(int fd, uint64_t us) {
  pollfd x{fd, POLLIN, 0};
  if (us == 0) return poll(&x, 1, 0) > 0;
  // Whole seconds and the rest in nanoseconds: 2500000 us becomes 2 s and 500000000 ns.
  const timespec t{time_t(us / 1000000), long(us % 1000000) * 1000};
  // Positive also on a hang-up or error, so true does not promise data. A timeout or an
  // interrupting signal gives false.
  return ppoll(&x, 1, &t, nullptr) > 0;
}

}  // namespace host::os
