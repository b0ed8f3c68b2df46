#include "support/disk_faults.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <memory>

#include "pc/dos.h"

namespace testsupport {

void AttachDiskFaults(pc::Dos& dos, const std::string& traceFile, long killAfter) {
  int fd = traceFile.empty() ? -1 : ::open(traceFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  auto count = std::make_shared<long>(0);
  dos.onDiskStep = [count, killAfter, fd](const char* step) {
    ++*count;
    if (fd >= 0) {
      // One write per line, so that a line is whole even when the next
      // step kills the session.
      const std::string line = std::to_string(*count) + " " + step + "\n";
      ssize_t r = ::write(fd, line.data(), line.size());
      (void)r;
    }
    if (killAfter > 0 && *count == killAfter) ::raise(SIGKILL);
  };
}

}  // namespace testsupport
