// What the tests and benchmarks of the DOS file services share: a scratch
// folder for the drives' host folders, and a program's listings and reads
// written out.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "pc/dos.h"

namespace testsupport {

// A new empty folder under the system's temporary folder, removed with
// everything in it at the end of the scope.
struct ScratchDir {
  std::string path;
  explicit ScratchDir(const std::string& prefix = "quib-dos");
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};

// The names find first / find next report for `spec`, in their order. The
// error find first returned and the one that ended the listing go to
// `firstError` and `lastError` when given.
std::vector<std::string> DosFind(pc::Dos& dos, const std::string& spec, uint8_t attributes,
                                 uint16_t* firstError = nullptr, uint16_t* lastError = nullptr);

// The whole file read through a DOS handle, or "<error N>" when it does not
// open.
std::string DosReadAll(pc::Dos& dos, const std::string& path);

}  // namespace testsupport
