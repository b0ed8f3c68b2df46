#include "host/screenshot_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace host {

namespace {

bool IsFolder(const std::string& path) {
  struct stat st{};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string PicturesDir(const char* xdgPictures, const char* home) {
  if (xdgPictures && IsFolder(xdgPictures)) return xdgPictures;
  if (home && *home && IsFolder(std::string(home) + "/Pictures")) return std::string(home) + "/Pictures";
  return ".";
}

bool ReserveShotFile(const std::string& dir, std::time_t when, std::string& path, std::string& error) {
  std::tm t{};
  localtime_r(&when, &t);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &t);
  // O_EXCL: a name another session took a moment ago is never reused.
  for (int n = 1; n < 10000; ++n) {
    const std::string name = dir + "/quib-" + stamp + "-" + std::to_string(n) + ".png";
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      close(fd);
      path = name;
      return true;
    }
    if (errno != EEXIST) {
      error = std::strerror(errno);
      return false;
    }
  }
  error = "every name is taken";
  return false;
}

}  // namespace host
