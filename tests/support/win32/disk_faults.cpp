// disk_faults.h on Windows: the notes are appended with one write per line
// as on POSIX, and the kill is TerminateProcess on the session itself, as
// sudden as SIGKILL (no destructor, no flush of the C library's buffers);
// its exit code is the one a shell gives a process SIGKILL ended, 137.
#include "support/disk_faults.h"

#include <windows.h>

#include <memory>
#include <string>

#include "pc/dos.h"

namespace testsupport {

void AttachDiskFaults(pc::Dos& dos, const std::string& traceFile, long killAfter) {
  HANDLE file = traceFile.empty() ? INVALID_HANDLE_VALUE
                                  : CreateFileA(traceFile.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  auto count = std::make_shared<long>(0);
  dos.onDiskStep = [count, killAfter, file](const char* step) {
    ++*count;
    if (file != INVALID_HANDLE_VALUE) {
      const std::string line = std::to_string(*count) + " " + step + "\n";
      DWORD written = 0;
      WriteFile(file, line.data(), DWORD(line.size()), &written, nullptr);
    }
    if (killAfter > 0 && *count == killAfter) TerminateProcess(GetCurrentProcess(), 137);
  };
}

}  // namespace testsupport
