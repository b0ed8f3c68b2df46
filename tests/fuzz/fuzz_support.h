// What the fuzz targets share: a scratch folder per process, files in it,
// and a headless host that ends the session at a fixed emulated time so that
// every input's run is bounded.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pc/machine.h"

namespace fuzz {

// A fresh empty folder under $TMPDIR, made once per process and emptied on
// every call.
const std::string& ScratchDir(const std::string& tag);
void EmptyFolder(const std::string& dir);
// Host paths in UTF-8, as the program's (common/host_path.h).
void WriteHostFile(const std::string& path, const std::string& bytes);
// The same, false when the host cannot make a file of that name (Windows
// refuses many that POSIX hosts take).
bool TryWriteHostFile(const std::string& path, const std::string& bytes);
std::string ReadHostFile(const std::string& path);

// Headless host: nothing to deliver, and the session ends (SessionEnd from
// the next poll) once the clock has passed `end` microseconds or after
// `maxPumps` polls, whichever comes first.
class DeadlineHost : public pc::Host {
 public:
  DeadlineHost(uint64_t end, uint64_t maxPumps) : end_(end), maxPumps_(maxPumps) {}
  bool pump(pc::Machine& m) override { return ++pumps_ <= maxPumps_ && m.clock.now() < end_; }
  uint64_t nextDue() const override { return end_; }
  uint64_t pumps() const { return pumps_; }

 private:
  uint64_t end_, maxPumps_, pumps_ = 0;
};

// A failed check: print what and where, then abort so libFuzzer keeps the
// input as a crash.
[[noreturn]] void Fail(const char* what, const std::string& detail);
#define FUZZ_CHECK(cond, detail)                \
  do {                                          \
    if (!(cond)) ::fuzz::Fail(#cond, (detail)); \
  } while (0)

}  // namespace fuzz
