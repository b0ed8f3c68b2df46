#include "host/test_faults.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "pc/dos.h"

namespace host {

void AttachTestFaults(pc::Dos& dos) {
  const char* trace = std::getenv("QUIB_TEST_DISK_STEPS");
  const char* kill = std::getenv("QUIB_TEST_KILL_AFTER_STEP");
  if ((!trace || !*trace) && (!kill || !*kill)) return;
  long killAt = kill && *kill ? std::strtol(kill, nullptr, 10) : 0;
  int fd = trace && *trace ? ::open(trace, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
  auto count = std::make_shared<long>(0);
  dos.onDiskStep = [count, killAt, fd](const char* step) {
    ++*count;
    if (fd >= 0) {
      // One write per line, so that a line is whole even when the next
      // step kills the session.
      std::string line = std::to_string(*count) + " " + step + "\n";
      ssize_t r = ::write(fd, line.data(), line.size());
      (void)r;
    }
    if (killAt > 0 && *count == killAt) ::raise(SIGKILL);
  };
}

}  // namespace host
