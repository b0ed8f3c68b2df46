// Private to the DOS services: how a host path inside a drive is turned
// into a descriptor without ever leaving the drive's folder, and the
// listings of the host folders that DOS names are looked up in.
//
// A drive's root is opened once per DOS call, from the folder it was
// resolved to at mount. Everything below it is opened relative to that
// descriptor, never by a path string handed to the kernel on its own, so a
// symbolic link anywhere on the way (changed at any moment, by anyone) is
// followed only as far as it stays beneath the root. Data is then moved
// through the descriptor that was opened and checked, never by name again.
#pragma once
#include <time.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pc/dos_aliases.h"
#include "pc/dos_names.h"
#include "pc/host_files.h"

namespace pc::dospath {

// How a path beneath the root is resolved: by the kernel (openat2 with
// RESOLVE_BENEATH) where it can, by our own walk where it cannot (an old
// kernel, a link given as an absolute path), or only by our own walk. A
// host without such a kernel call always walks.
enum class Resolver { Kernel, Walk };

// A drive's root folder, open for one DOS call.
struct DriveRoot {
  int fd = -1;        // the folder, opened for lookups (hostfs::openRoot)
  std::string real;   // the folder, links resolved at mount
  std::string given;  // the folder as it was mounted, made absolute
  Resolver resolver = Resolver::Kernel;

  DriveRoot() = default;
  DriveRoot(const DriveRoot&) = delete;
  DriveRoot& operator=(const DriveRoot&) = delete;
  ~DriveRoot();
};

// Opens `rel` (host names joined by '/', "" for the root itself) beneath
// the root for `access`. Links are followed, the last component's too, as
// long as every step stays beneath the root; an absolute link is taken when
// it names a place inside the drive by either of the root's names. A
// descriptor, or -1 with errno set: EXDEV for a path that would lead out of
// the drive, ELOOP for too many links, ENOTDIR for a folder's access to
// something else. Creating is not for here: a new file is made with
// hostfs::createIn() in the folder this opened.
// Each kind of host has its own (host_files_*.cpp's neighbours).
int openBeneath(const DriveRoot& root, std::string_view rel, hostfs::Access access);

// "a/b" + "c" -> "a/b/c"; "" + "c" -> "c".
std::string joinRel(std::string_view rel, std::string_view name);

// What `rel` leads to beneath the root, links followed: false when it leads
// out of the drive or nowhere.
bool statBeneath(const DriveRoot& root, std::string_view rel, hostfs::Status& st);

// One entry of a folder as DOS sees it.
struct Entry {
  std::string host;  // the host name
  std::string dos;   // "NAME.EXT"
  dosname::Field field;
  uint8_t attr = 0;   // directory and hidden bits, known from the listing
  bool link = false;  // a symbolic link that stayed inside the drive when listed
  // Filled from the listing where the host's listing says them (Windows),
  // else on first use, so that a search stats only the entries it returns,
  // and each of them once while the folder stays unchanged.
  bool statted = false;
  bool notWritable = false;
  uint32_t size = 0;
  uint16_t time = 0, date = 0;
};

// The local time of a host time, asked of the C library as seldom as it
// can be.
class LocalClock {
 public:
  bool localTime(time_t t, struct tm& out) const;

 private:
  mutable time_t start_ = -1;
  mutable struct tm tm_ {};
};

// A host folder's entries with their 8.3 names, as they were when it was
// read.
struct Listing {
  std::shared_ptr<const DriveRoot> root;
  std::string rel;  // the folder beneath the root, host names joined by '/'
  int fd = -1;      // the folder as it was listed, for the stats of its entries
  // In byte order of the host names; shared with the aliases kept for the
  // folder, which view its names.
  std::shared_ptr<std::vector<Entry>> entries = std::make_shared<std::vector<Entry>>();
  dosname::NameIndex byName;  // positions in `entries` by DOS name
  time_t mtimeSec = 0;
  long mtimeNs = 0;
  uint64_t device = 0, node = 0;
  bool racy = false;
  uint64_t lastUse = 0;

  Listing() = default;
  Listing(const Listing&) = delete;
  Listing& operator=(const Listing&) = delete;
  ~Listing();
};

struct RawFolder;

// The listings of the folders DOS has looked at, each kept while its folder
// is unchanged (the same folder, the same modification time), at most a few
// dozen of them. A listing is only ever read from a folder opened beneath
// the drive's root, and each use opens the folder anew to see whether the
// kept listing still stands for it.
class ListingCache {
 public:
  // The listing of the folder `rel` beneath the root: 0, or the errno of a
  // folder that cannot be listed (EIO: the disk failed; anything else: no
  // such folder inside the drive).
  int get(const std::shared_ptr<const DriveRoot>& root, const std::string& rel, std::shared_ptr<Listing>& out);

  // From the root through the folders named by the first `count` DOS names
  // of `comps`: the host folder reached, beneath the root, and its listing.
  // 0, ENOENT when a name is not a folder there, or get()'s errno. With
  // `typed` (the components as typed, before they were cut to 8.3), a
  // folder no 8.3 name matches is looked for by its long name, and `found`
  // (which may be `comps` itself) gets the DOS name of each folder passed.
  int walk(const std::shared_ptr<const DriveRoot>& root, const std::vector<std::string>& comps, size_t count,
           std::string& rel, std::shared_ptr<Listing>& out, const std::vector<std::string>* typed = nullptr,
           std::vector<std::string>* found = nullptr);

  // The entry of a valid 8.3 name, or null.
  static Entry* lookup(Listing& l, const std::string& dosName);
  // The entry whose host name, as a DOS program reads it (code page 437),
  // is `longName` in any letter case, or null. The first in host name
  // order when several are.
  static Entry* lookupLong(Listing& l, std::string_view longName);
  // By its 8.3 name `dosName`, else by the long name `typed`.
  static Entry* find(Listing& l, const std::string& dosName, std::string_view typed);

  // Size, time and write permission of an entry, read the first time they
  // are asked for.
  void ensureStat(const Listing& l, Entry& e) const;
  // The same from a host stat made elsewhere.
  void fill(Entry& e, const hostfs::Status& st) const;

  // Forgets a folder's listing (we changed the folder ourselves).
  void invalidate(const std::string& key) { cache_.erase(key); }
  static std::string key(const DriveRoot& root, const std::string& rel) { return root.real + '\n' + rel; }

  // Where the aliases given are kept from run to run ("" for this run only).
  void setStateDir(const std::string& dir) {
    aliases_.setStateDir(dir);
    cache_.clear();
  }

 private:
  // The folder opened beneath the root, its stat in `st`: a descriptor, or
  // minus the errno get() gives.
  static int openFolder(const DriveRoot& root, const std::string& rel, hostfs::Status& st);
  // The kept listing under `k` while it still stands for the folder `st`;
  // one that does not is forgotten.
  std::shared_ptr<Listing> kept(const std::string& k, const std::shared_ptr<const DriveRoot>& root,
                                const hostfs::Status& st);
  // The entries of the host folder `folder` (its absolute host path) read
  // into `raw`, sorted and given their DOS names, into `l`.
  void name(const std::string& folder, const RawFolder& raw, Listing& l);
  // The aliases the listing's names are now, kept for the next time.
  void keepAliases(const std::string& folder, const Listing& l);
  void evict();

  LocalClock clock_;
  dosname::AliasStore aliases_;
  std::unordered_map<std::string, std::shared_ptr<Listing>> cache_;
  uint64_t uses_ = 0;
};

}  // namespace pc::dospath
