#include "pc/dos_paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "pc/dos.h"
#include "pc/dos_codepage.h"

namespace pc::dospath {

namespace {

// As many links as the kernel itself follows in one path.
constexpr int kMaxLinks = 40;

// The components of `path` that name something: "" and "." dropped.
void pushComponents(std::string_view path, std::vector<std::string>& reversedTodo) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view c = path.substr(i, j - i);
    if (!c.empty() && c != ".") parts.emplace_back(c);
    i = j + 1;
  }
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) reversedTodo.push_back(std::move(*it));
}

// What is left of an absolute link's target once the root's own name is
// taken off its front, or false when it names a place outside the drive.
bool insideByName(const std::string& target, const std::string& root, std::string& rest) {
  if (root.empty()) return false;
  if (root == "/") {
    rest = target;
    return true;
  }
  if (target.compare(0, root.size(), root) != 0) return false;
  if (target.size() != root.size() && target[root.size()] != '/') return false;
  rest = target.substr(root.size());
  return true;
}

// Our own resolution, one component at a time from the root's descriptor:
// each step opens only the next name inside the folder reached so far,
// without following it; a link is read and its target walked in its place,
// and a ".." never climbs above the root.
int walkBeneath(const DriveRoot& root, std::string_view rel, int flags, mode_t mode) {
  std::vector<std::string> todo;  // reversed: the next component at the back
  pushComponents(rel, todo);
  std::vector<int> dirs;  // folders entered below the root, owned
  auto top = [&] { return dirs.empty() ? root.fd : dirs.back(); };
  auto fail = [&](int e) {
    for (int d : dirs) close(d);
    errno = e;
    return -1;
  };
  int links = 0;
  // Reads the link open as `fd` and puts its target in its place.
  auto follow = [&](int fd) -> int {
    char buf[PATH_MAX];
    ssize_t n = readlinkat(fd, "", buf, sizeof buf - 1);
    int e = errno;
    close(fd);
    if (n < 0) return e;
    if (++links > kMaxLinks) return ELOOP;
    std::string target(buf, static_cast<size_t>(n));
    if (!target.empty() && target[0] == '/') {
      std::string rest;
      if (!insideByName(target, root.real, rest) && !insideByName(target, root.given, rest)) return EXDEV;
      for (int d : dirs) close(d);
      dirs.clear();
      pushComponents(rest, todo);
    } else {
      pushComponents(target, todo);
    }
    return 0;
  };

  while (!todo.empty()) {
    std::string c = std::move(todo.back());
    todo.pop_back();
    if (c == "..") {
      if (dirs.empty()) return fail(EXDEV);
      close(dirs.back());
      dirs.pop_back();
      continue;
    }
    const bool last = todo.empty();
    if (!last) {
      int fd = openat(top(), c.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0) return fail(errno);
      struct stat st;
      if (fstat(fd, &st) != 0) {
        int e = errno;
        close(fd);
        return fail(e);
      }
      if (S_ISLNK(st.st_mode)) {
        if (int e = follow(fd)) return fail(e);
        continue;
      }
      if (!S_ISDIR(st.st_mode)) {
        close(fd);
        return fail(ENOTDIR);
      }
      dirs.push_back(fd);
      continue;
    }
    // The last component, opened as asked but never through a link: a link
    // there fails (or, with O_PATH, opens the link itself) and is walked.
    int fd = openat(top(), c.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
    int e = errno;
    if (fd >= 0 && !(flags & O_PATH)) {
      for (int d : dirs) close(d);
      return fd;
    }
    if (fd < 0) {
      if (e != ELOOP && e != ENOTDIR) return fail(e);
      fd = openat(top(), c.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0) return fail(e);
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
      int se = errno;
      close(fd);
      return fail(se);
    }
    if (S_ISLNK(st.st_mode)) {
      if (int le = follow(fd)) return fail(le);
      continue;
    }
    if (!(flags & O_PATH)) {  // failed for a reason of its own, not a link
      close(fd);
      return fail(e);
    }
    if ((flags & O_DIRECTORY) && !S_ISDIR(st.st_mode)) {
      close(fd);
      return fail(ENOTDIR);
    }
    for (int d : dirs) close(d);
    return fd;
  }
  // The path ended on a folder already entered (the root, or a "..").
  int fd = openat(top(), ".", flags | O_CLOEXEC, mode);
  if (fd < 0) return fail(errno);
  for (int d : dirs) close(d);
  return fd;
}

}  // namespace

DriveRoot::~DriveRoot() {
  if (fd >= 0) close(fd);
}

std::string joinRel(std::string_view rel, std::string_view name) {
  std::string r(rel);
  if (!r.empty()) r += '/';
  r += name;
  return r;
}

int openBeneath(const DriveRoot& root, std::string_view rel, int flags, mode_t mode) {
  if (root.resolver == Resolver::Kernel) {
    open_how how{};
    how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
    how.mode = (flags & (O_CREAT | O_TMPFILE)) ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    std::string path = rel.empty() ? std::string(".") : std::string(rel);
    int fd = static_cast<int>(syscall(SYS_openat2, root.fd, path.c_str(), &how, sizeof how));
    if (fd >= 0) return fd;
    // EXDEV: out of the drive, or only an absolute link on the way, which
    // our walk may still find inside it. EAGAIN: the kernel saw a rename
    // race. ENOSYS, EPERM: no openat2 here (or a filter forbids it).
    if (errno != EXDEV && errno != EAGAIN && errno != ENOSYS && errno != EPERM) return -1;
  }
  return walkBeneath(root, rel, flags, mode);
}

}  // namespace pc::dospath

namespace pc::dospath {

namespace {

// Folders whose listings are kept.
constexpr size_t kMaxListings = 64;
// A listing read less than this long after its folder last changed may have
// missed a change made within the same timestamp tick of the host's file
// system; it is read again on its next use.
constexpr int64_t kRacyNs = 50'000'000;

}  // namespace

// Time zones and their changes fall on quarter hours of UTC, so within one
// quarter hour only the minutes and seconds move: the files of a folder,
// mostly written at about the same time, ask the C library once per quarter
// hour instead of once per file.
bool LocalClock::localTime(time_t t, struct tm& out) const {
  const time_t start = t - ((t % 900) + 900) % 900;
  if (start != start_) {
    if (!localtime_r(&start, &tm_)) return false;
    start_ = start;
  }
  out = tm_;
  int s = out.tm_sec + static_cast<int>(t - start);
  out.tm_sec = s % 60;
  out.tm_min += s / 60;
  if (out.tm_min < 60) return true;
  return localtime_r(&t, &out) != nullptr;  // an offset of odd seconds, long ago
}

namespace {

void dosTime(const LocalClock& clock, time_t t, uint16_t& time, uint16_t& date) {
  struct tm tm;
  if (!clock.localTime(t, tm) || tm.tm_year < 80) {
    time = 0;
    date = (1 << 5) | 1;  // 1 January 1980, the first day DOS can write
    return;
  }
  if (tm.tm_year > 207) {
    time = (23 << 11) | (59 << 5) | 29;
    date = (127 << 9) | (12 << 5) | 31;
    return;
  }
  time = static_cast<uint16_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
  date = static_cast<uint16_t>((tm.tm_year - 80) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
}

}  // namespace

bool statBeneath(const DriveRoot& root, std::string_view rel, struct stat& st) {
  int fd = openBeneath(root, rel, O_PATH);
  if (fd < 0) return false;
  bool ok = fstat(fd, &st) == 0;
  close(fd);
  return ok;
}

bool hostWritable(const struct stat& st, const HostIds& ids) {
  if (ids.uid == 0) return (st.st_mode & 0222) != 0;
  if (st.st_uid == ids.uid) return (st.st_mode & S_IWUSR) != 0;
  if (st.st_gid == ids.gid) return (st.st_mode & S_IWGRP) != 0;
  return (st.st_mode & S_IWOTH) != 0;
}

void ListingCache::fill(Entry& e, const struct stat& st) const {
  e.statted = true;
  e.notWritable = !hostWritable(st, ids_);
  e.size = st.st_size > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size);
  dosTime(clock_, st.st_mtim.tv_sec, e.time, e.date);
}

Listing::~Listing() {
  if (fd >= 0) close(fd);
}

void ListingCache::evict() {
  while (cache_.size() > kMaxListings) {
    auto oldest = cache_.begin();
    for (auto it = cache_.begin(); it != cache_.end(); ++it)
      if (it->second->lastUse < oldest->second->lastUse) oldest = it;
    cache_.erase(oldest);
  }
}

namespace {

// A host name being sorted: 16 of its bytes from some depth on, as two
// big-endian numbers (zero past its end), decide most comparisons without
// touching the name itself.
struct NameKey {
  uint64_t hi, lo;
  const char* name;
  uint32_t size;
  uint32_t at;  // its place in the folder's own order
};

uint64_t bigEndian(const NameKey& k, size_t from) {
  if (from + 8 <= k.size) {
    uint64_t v;
    memcpy(&v, k.name + from, 8);
    return __builtin_bswap64(v);
  }
  uint64_t v = 0;
  for (size_t i = from; i < from + 8; ++i) v = v << 8 | (i < k.size ? static_cast<unsigned char>(k.name[i]) : 0u);
  return v;
}

// Byte order, 16 bytes at a time: the keys are sorted by the 16 bytes from
// `depth`, then each run that agrees on them by the next 16. Names hold no
// NUL, so the zero padding puts a name before every longer one it begins,
// and names that agree on the bytes so far and all end within them are the
// same name (a folder read while it changed can list one twice).
void sortFrom(NameKey* first, NameKey* last, size_t depth) {
  for (NameKey* k = first; k != last; ++k) {
    k->hi = bigEndian(*k, depth);
    k->lo = bigEndian(*k, depth + 8);
  }
  std::sort(first, last, [](const NameKey& a, const NameKey& b) { return a.hi != b.hi ? a.hi < b.hi : a.lo < b.lo; });
  for (NameKey* run = first; run != last;) {
    NameKey* end = run + 1;
    bool longer = run->size > depth + 16;
    for (; end != last && end->hi == run->hi && end->lo == run->lo; ++end) longer |= end->size > depth + 16;
    if (end - run > 1 && longer) sortFrom(run, end, depth + 16);
    run = end;
  }
}

void sortByName(std::vector<NameKey>& keys) { sortFrom(keys.data(), keys.data() + keys.size(), 0); }

}  // namespace

// A folder's host names as read, each ended by its NUL in one buffer rather
// than one allocation per name.
struct RawEntry {
  uint32_t at, size;
  uint8_t attr;
  bool link;
};
struct RawFolder {
  std::string pool;
  std::vector<RawEntry> entries;
};

namespace {

// Whether an entry of the folder `fd` is one DOS sees, and as what:
// regular files and folders; symbolic links count as what they lead to when
// that is inside the drive and are left out when it is not; anything else
// (devices, pipes, sockets) is left out.
bool classify(const DriveRoot& root, const std::string& rel, int fd, const dirent& de, bool& dir, bool& link) {
  dir = link = false;
  if (de.d_type == DT_REG) return true;
  if (de.d_type == DT_DIR) return dir = true;
  if (de.d_type != DT_LNK && de.d_type != DT_UNKNOWN) return false;
  struct stat ls;
  if (fstatat(fd, de.d_name, &ls, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (S_ISLNK(ls.st_mode)) {
    link = true;
    if (!statBeneath(root, joinRel(rel, de.d_name), ls)) return false;
  }
  dir = S_ISDIR(ls.st_mode);
  return dir || S_ISREG(ls.st_mode);
}

// The entries DOS sees of the open folder `fd`: 0, or EIO / ENOENT.
int readFolder(const DriveRoot& root, const std::string& rel, int fd, RawFolder& out) {
  int readFd = dup(fd);
  DIR* d = readFd < 0 ? nullptr : fdopendir(readFd);
  if (!d) {
    int e = errno;
    if (readFd >= 0) close(readFd);
    return e == EIO ? EIO : ENOENT;
  }
  errno = 0;
  while (dirent* de = readdir(d)) {
    const char* n = de->d_name;
    bool dir, link;
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    if (!classify(root, rel, fd, *de, dir, link)) continue;
    uint8_t attr = dir ? dos_attr::kDirectory : dos_attr::kArchive;
    if (n[0] == '.') attr |= dos_attr::kHidden;  // the host's hidden files are DOS's
    const size_t size = strlen(n);
    out.entries.push_back(RawEntry{static_cast<uint32_t>(out.pool.size()), static_cast<uint32_t>(size), attr, link});
    out.pool.append(n, size + 1);
    errno = 0;
  }
  int readErr = errno;
  closedir(d);
  return readErr == EIO ? EIO : 0;
}

// The raw entries' places, in byte order of their host names.
std::vector<NameKey> sortedOrder(const RawFolder& raw) {
  std::vector<NameKey> order;
  order.reserve(raw.entries.size());
  for (uint32_t i = 0; i < raw.entries.size(); ++i) {
    const RawEntry& r = raw.entries[i];
    order.push_back(NameKey{0, 0, raw.pool.data() + r.at, r.size, i});
  }
  sortByName(order);
  return order;
}

// The entries of the sorted names that were given a DOS name, made in name
// order so that they lie in memory in the order a search goes through them.
void makeEntries(const RawFolder& raw, const std::vector<NameKey>& order, const std::vector<std::string_view>& hosts,
                 std::vector<std::string>& names, std::vector<Entry>& entries) {
  entries.reserve(order.size());
  for (size_t i = 0; i < order.size(); ++i) {
    // The names lie in the folder's order: the next ones are asked for
    // while this one is copied.
    if (i + 16 < order.size()) __builtin_prefetch(hosts[i + 16].data());
    if (names[i].empty()) continue;
    const RawEntry& r = raw.entries[order[i].at];
    Entry& e = entries.emplace_back();
    e.host = hosts[i];
    e.field = dosname::field(names[i]);
    e.dos = std::move(names[i]);
    e.attr = r.attr;
    e.link = r.link;
  }
}

// The index of the entries by DOS name: the one the names were given with
// when every name got one (the entries then stand where the names did).
void indexEntries(Listing& l, dosname::NameIndex&& byName, size_t nameCount) {
  std::vector<Entry>& entries = *l.entries;
  if (entries.size() == nameCount) {
    l.byName = std::move(byName);
    return;
  }
  l.byName.reset(entries.size());
  auto dosOf = [&entries](uint32_t i) -> const std::string& { return entries[i].dos; };
  for (uint32_t i = 0; i < entries.size(); ++i) l.byName.insert(i, dosOf);
}

// A listing read less than kRacyNs after its folder last changed; a time
// well in the future was set by hand, not by a change: any later change
// moves it back to the present, so such a listing may be kept.
bool racyAt(const timespec& now, const timespec& mtime) {
  int64_t age = (now.tv_sec - mtime.tv_sec) * 1'000'000'000ll + (now.tv_nsec - mtime.tv_nsec);
  return age < kRacyNs && age > -1'000'000'000ll;
}

bool sameFolder(const Listing& l, const struct stat& st) {
  return l.dev == st.st_dev && l.ino == st.st_ino && l.mtime.tv_sec == st.st_mtim.tv_sec &&
         l.mtime.tv_nsec == st.st_mtim.tv_nsec;
}

}  // namespace

int ListingCache::openFolder(const DriveRoot& root, const std::string& rel, struct stat& st) {
  int fd = openBeneath(root, rel, O_RDONLY | O_DIRECTORY);
  if (fd < 0) return errno == EIO ? -EIO : -ENOENT;
  if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) {
    close(fd);
    return -ENOTDIR;
  }
  return fd;
}

std::shared_ptr<Listing> ListingCache::kept(const std::string& k, const std::shared_ptr<const DriveRoot>& root,
                                            const struct stat& st) {
  auto it = cache_.find(k);
  if (it == cache_.end()) return nullptr;
  if (it->second->racy || !sameFolder(*it->second, st)) {
    cache_.erase(it);
    return nullptr;
  }
  it->second->root = root;
  it->second->lastUse = ++uses_;
  return it->second;
}

void ListingCache::keepAliases(const std::string& folder, const Listing& l) {
  // The views are of the entries, which the store keeps.
  dosname::GivenAliases givenNow;
  givenNow.reserve(l.entries->size());
  for (const Entry& e : *l.entries)
    if (dosname::isAlias(e.host, e.dos)) givenNow.push_back(dosname::GivenAlias{e.host, e.dos});
  std::shared_ptr<const void> owner;
  if (!givenNow.empty()) owner = l.entries;
  aliases_.update(folder, std::move(givenNow), std::move(owner));
}

void ListingCache::name(const std::string& folder, const RawFolder& raw, Listing& l) {
  const std::vector<NameKey> order = sortedOrder(raw);
  std::vector<std::string_view> hosts;
  hosts.reserve(order.size());
  for (const NameKey& o : order) hosts.push_back(std::string_view(o.name, o.size));
  // The aliases given before keep their host names.
  dosname::NameIndex byName;
  std::vector<std::string> names = dosname::assignNames(hosts, &aliases_.given(folder), &byName);
  const size_t nameCount = names.size();
  makeEntries(raw, order, hosts, names, *l.entries);
  indexEntries(l, std::move(byName), nameCount);
  keepAliases(folder, l);
}

int ListingCache::get(const std::shared_ptr<const DriveRoot>& root, const std::string& rel,
                      std::shared_ptr<Listing>& out) {
  struct stat st;
  int fd = openFolder(*root, rel, st);
  if (fd < 0) return -fd;
  std::string k = key(*root, rel);
  if ((out = kept(k, root, st))) {
    close(fd);
    return 0;
  }
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  RawFolder raw;
  if (int e = readFolder(*root, rel, fd, raw)) {
    close(fd);
    return e;
  }
  auto l = std::make_shared<Listing>();
  l->root = root;
  l->rel = rel;
  l->fd = fd;
  name(rel.empty() ? root->real : root->real + '/' + rel, raw, *l);
  l->mtime = st.st_mtim;
  l->dev = st.st_dev;
  l->ino = st.st_ino;
  l->racy = racyAt(now, st.st_mtim);
  l->lastUse = ++uses_;
  cache_[k] = l;
  evict();
  out = std::move(l);
  return 0;
}

int ListingCache::walk(const std::shared_ptr<const DriveRoot>& root, const std::vector<std::string>& comps,
                       size_t count, std::string& rel, std::shared_ptr<Listing>& out,
                       const std::vector<std::string>* typed, std::vector<std::string>* found) {
  rel.clear();
  for (size_t i = 0; i < count; ++i) {
    std::shared_ptr<Listing> l;
    if (int e = get(root, rel, l)) return e;
    Entry* e = typed ? find(*l, comps[i], (*typed)[i]) : lookup(*l, comps[i]);
    if (!e || !(e->attr & dos_attr::kDirectory)) return ENOENT;
    rel = joinRel(rel, e->host);
    if (found) (*found)[i] = e->dos;
  }
  return get(root, rel, out);
}

Entry* ListingCache::lookup(Listing& l, const std::string& name) {
  if (!dosname::isValid83(name)) return nullptr;
  std::vector<Entry>& entries = *l.entries;
  uint32_t i = l.byName.find(name, [&entries](uint32_t k) -> const std::string& { return entries[k].dos; });
  return i == dosname::NameIndex::kNone ? nullptr : &entries[i];
}

Entry* ListingCache::lookupLong(Listing& l, std::string_view longName) {
  if (longName.empty()) return nullptr;
  for (Entry& e : *l.entries)
    if (e.host.size() >= longName.size() && dosname::sameNameAnyCase(dosname::hostToCodePage(e.host), longName))
      return &e;
  return nullptr;
}

Entry* ListingCache::find(Listing& l, const std::string& dosName, std::string_view typed) {
  if (Entry* e = lookup(l, dosName)) return e;
  return typed == dosName ? nullptr : lookupLong(l, typed);
}

// A plain entry is looked at in the folder that was listed, without
// following anything; a link (or a plain name that has become one) is
// followed beneath the root.
void ListingCache::ensureStat(const Listing& l, Entry& e) const {
  if (e.statted) return;
  struct stat st;
  bool ok = !e.link && fstatat(l.fd, e.host.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISLNK(st.st_mode);
  if (!ok) ok = statBeneath(*l.root, joinRel(l.rel, e.host), st);
  if (ok)
    fill(e, st);
  else
    e.statted = true;  // gone since the listing: shown as it was listed
}

}  // namespace pc::dospath
