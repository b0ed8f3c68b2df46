// What the tests and benchmarks of the DOS file services share: a scratch
// folder for the drives' host folders, and a program's listings and reads
// written out.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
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

// A drive folder `c` holding a folder "in" and the link FLIP to it, and a
// folder `outside` beside the drive, for a LinkFlipper to turn FLIP between
// "in" and `outside`. Returns the link's path.
std::string MakeFlipLink(const std::string& c, const std::string& outside);

// A thread that turns the symbolic link `at` over and over, first to `b`,
// then to `a`, and so on, each time in one step as `mv -T` does: a new link
// beside it (".NAME.new") renamed over it. It runs until stop() or the end
// of the scope.
class LinkFlipper {
 public:
  LinkFlipper(std::string at, std::string a, std::string b);
  ~LinkFlipper() { stop(); }
  LinkFlipper(const LinkFlipper&) = delete;
  LinkFlipper& operator=(const LinkFlipper&) = delete;
  // How many times the link has been turned so far.
  long flips() const { return flips_.load(); }
  // Stops the thread; how many times it turned the link.
  long stop();

 private:
  std::string at_, a_, b_;
  std::atomic<bool> stop_{false};
  std::atomic<long> flips_{0};
  std::thread thread_;
};

}  // namespace testsupport
