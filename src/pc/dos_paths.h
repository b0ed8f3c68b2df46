// Private to the DOS services: how a host path inside a drive is turned
// into a descriptor without ever leaving the drive's folder.
//
// A drive's root is opened once per DOS call, from the folder it was
// resolved to at mount. Everything below it is opened relative to that
// descriptor, never by a path string handed to the kernel on its own, so a
// symbolic link anywhere on the way (changed at any moment, by anyone) is
// followed only as far as it stays beneath the root. Data is then moved
// through the descriptor that was opened and checked, never by name again.
#pragma once
#include <sys/types.h>

#include <string>
#include <string_view>

namespace pc::dospath {

// How a path beneath the root is resolved: by the kernel (openat2 with
// RESOLVE_BENEATH) where it can, by our own walk where it cannot (an old
// kernel, a link given as an absolute path), or only by our own walk.
enum class Resolver { Kernel, Walk };

// A drive's root folder, open for one DOS call.
struct DriveRoot {
  int fd = -1;          // O_PATH descriptor of the folder
  std::string real;     // the folder, links resolved at mount
  std::string given;    // the folder as it was mounted, made absolute
  Resolver resolver = Resolver::Kernel;

  DriveRoot() = default;
  DriveRoot(const DriveRoot&) = delete;
  DriveRoot& operator=(const DriveRoot&) = delete;
  ~DriveRoot();
};

// Opens `rel` (host names joined by '/', "" for the root itself) beneath
// the root with `flags` (O_CLOEXEC always added). Links are followed, the
// last component's too, as long as every step stays beneath the root; an
// absolute link is taken when it names a place inside the drive by either
// of the root's names. A descriptor, or -1 with errno set: EXDEV for a path
// that would lead out of the drive, ELOOP for too many links.
// O_CREAT is not for here: a new file is made with openat() in the folder
// this opened, with O_EXCL.
int openBeneath(const DriveRoot& root, std::string_view rel, int flags, mode_t mode = 0);

// "a/b" + "c" -> "a/b/c"; "" + "c" -> "c".
std::string joinRel(std::string_view rel, std::string_view name);

}  // namespace pc::dospath
