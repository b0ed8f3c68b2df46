/*
 * Gives tests a temporary folder, listings and whole-file reads through the emulated DOS calls,
 * and a background thread that keeps swapping a symbolic link. The link is made by MakeFlipLink
 * and its path handed to a LinkFlipper, which turns it while the test uses the drive.
 */
#include "support/dos_files.h"

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include <cstdio>
#include <filesystem>

#include "support/process.h"

namespace testsupport {

ScratchDir::ScratchDir(const std::string& prefix) : path(MakeTempDir(prefix + "-")) {}

ScratchDir::~ScratchDir() { RemoveTree(path); }

std::vector<std::string> DosFind(pc::Dos& dos, const std::string& spec, uint8_t attributes, uint16_t* firstError,
                                 uint16_t* lastError) {
  std::vector<std::string> names;
  pc::FindBuffer dta;
  uint16_t e = dos.findFirst(spec, attributes, dta);
  // Stored before the loop reuses e. If nothing is found, both errors are the same value and the
  // list is empty.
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
  // Reads go on until one returns 0 or less: 200 bytes take 64, 64, 64 and 8, then 0. A read that
  // fails midway ends the loop too, and the text so far is returned.
  long n;
  while ((n = dos.read(h, buf, sizeof buf, e)) > 0) out.append(buf, static_cast<size_t>(n));
  dos.close(h, e);
  return out;
}

std::string MakeFlipLink(const std::string& c, const std::string& outside) {
  std::filesystem::create_directories(c + "/in");
  std::filesystem::create_directories(outside);
  // The target is relative, so it resolves from the link's own folder, c.
  std::filesystem::create_directory_symlink("in", c + "/FLIP");
  return c + "/FLIP";
}

LinkFlipper::LinkFlipper(std::string at, std::string a, std::string b)
    : at_(std::move(at)), a_(std::move(a)), b_(std::move(b)) {
  const std::filesystem::path link(at_);
  const std::string tmp = (link.parent_path() / ("." + link.filename().string() + ".new")).string();
  thread_ = std::thread([this, tmp] {
    for (bool toB = true; !stop_.load(); toB = !toB) {
#if defined(_WIN32)
      // A link to a folder, put in place by a rename that replaces.
      std::error_code ec;
      std::filesystem::remove(tmp, ec);
      std::filesystem::create_directory_symlink(toB ? b_ : a_, tmp, ec);
      if (!ec) std::filesystem::rename(tmp, at_, ec);
      if (!ec) ++flips_;
#else
      // symlink() fails if the name exists, so a leftover goes first. Only a completed rename
      // counts as a flip.
      unlink(tmp.c_str());
      if (symlink((toB ? b_ : a_).c_str(), tmp.c_str()) == 0 && ::rename(tmp.c_str(), at_.c_str()) == 0) ++flips_;
#endif
    }
  });
}

long LinkFlipper::stop() {
  stop_ = true;
  // The joinable test allows a second call, as from the destructor after an explicit stop().
  // Joining first makes the count final.
  if (thread_.joinable()) thread_.join();
  return flips_.load();
}

}  // namespace testsupport
