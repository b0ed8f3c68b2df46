#include "support/dos_files.h"

#include "support/process.h"

namespace testsupport {

ScratchDir::ScratchDir(const std::string& prefix) : path(MakeTempDir(prefix + "-")) {}

ScratchDir::~ScratchDir() { RemoveTree(path); }

std::vector<std::string> DosFind(pc::Dos& dos, const std::string& spec, uint8_t attributes, uint16_t* firstError,
                                 uint16_t* lastError) {
  std::vector<std::string> names;
  pc::FindBuffer dta;
  uint16_t e = dos.findFirst(spec, attributes, dta);
  if (firstError) *firstError = e;
  while (e == 0) {
    names.push_back(dta.name());
    e = dos.findNext(dta);
  }
  if (lastError) *lastError = e;
  return names;
}

std::string DosReadAll(pc::Dos& dos, const std::string& path) {
  uint16_t e = 0;
  int h = dos.open(path, pc::OpenMode::Read, e);
  if (h < 0) return "<error " + std::to_string(e) + ">";
  std::string out;
  char buf[64];
  long n;
  while ((n = dos.read(h, buf, sizeof buf, e)) > 0) out.append(buf, static_cast<size_t>(n));
  dos.close(h, e);
  return out;
}

}  // namespace testsupport
