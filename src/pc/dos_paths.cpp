#include "pc/dos_paths.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <vector>

#include "pc/dos.h"
#include "pc/dos_codepage.h"

namespace pc::dospath {

DriveRoot::~DriveRoot() {
  if (fd >= 0) hostfs::close(fd);
}

std::string joinRel(std::string_view rel, std::string_view name) {
  std::string r(rel);
  if (!r.empty()) r += '/';
  r += name;
  return r;
}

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
    if (!hostfs::localTime(start, tm_)) return false;
    start_ = start;
  }
  out = tm_;
  int s = out.tm_sec + static_cast<int>(t - start);
  out.tm_sec = s % 60;
  out.tm_min += s / 60;
  if (out.tm_min < 60) return true;
  return hostfs::localTime(t, out);  // an offset of odd seconds, long ago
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

bool statBeneath(const DriveRoot& root, std::string_view rel, hostfs::Status& st) {
  int fd = openBeneath(root, rel, hostfs::Access::Lookup);
  if (fd < 0) return false;
  bool ok = hostfs::status(fd, st);
  hostfs::close(fd);
  return ok;
}

void ListingCache::fill(Entry& e, const hostfs::Status& st) const {
  e.statted = true;
  e.notWritable = !st.writable;
  e.size = st.size > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(st.size);
  dosTime(clock_, st.mtimeSec, e.time, e.date);
}

Listing::~Listing() {
  if (fd >= 0) hostfs::close(fd);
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
    // The first byte the most significant, whichever way the host loads.
    return std::endian::native == std::endian::little ? __builtin_bswap64(v) : v;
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
  int32_t listed;  // its status as the listing gave it, in RawFolder::listed; -1 when it gave none
};
struct RawFolder {
  std::string pool;
  std::vector<RawEntry> entries;
  std::vector<hostfs::Status> listed;
};

namespace {

// Whether an entry of the folder `fd` is one DOS sees, and as what:
// regular files and folders; symbolic links count as what they lead to when
// that is inside the drive and are left out when it is not; anything else
// (devices, pipes, sockets) is left out.
bool classify(const DriveRoot& root, const std::string& rel, int fd, const char* name, hostfs::Kind kind, bool& dir,
              bool& link) {
  dir = link = false;
  if (kind == hostfs::Kind::File) return true;
  if (kind == hostfs::Kind::Folder) return dir = true;
  if (kind != hostfs::Kind::Link && kind != hostfs::Kind::Unknown) return false;
  hostfs::Status ls;
  if (kind == hostfs::Kind::Unknown && !hostfs::statusIn(fd, name, ls)) return false;
  if (kind == hostfs::Kind::Link || ls.kind == hostfs::Kind::Link) {
    link = true;
    if (!statBeneath(root, joinRel(rel, name), ls)) return false;
  }
  dir = ls.kind == hostfs::Kind::Folder;
  return dir || ls.kind == hostfs::Kind::File;
}

// The entries DOS sees of the open folder `fd`: 0, or EIO / ENOENT.
int readFolder(const DriveRoot& root, const std::string& rel, int fd, RawFolder& out) {
  int e = hostfs::listFolderWithStatus(fd, [&](const char* n, hostfs::Kind kind, const hostfs::Status* st) {
    bool dir, link;
    if (!classify(root, rel, fd, n, kind, dir, link)) return;
    uint8_t attr = dir ? dos_attr::kDirectory : dos_attr::kArchive;
    if (n[0] == '.') attr |= dos_attr::kHidden;  // the host's hidden files are DOS's
    const size_t size = strlen(n);
    int32_t listed = -1;
    if (st && !link) {
      listed = static_cast<int32_t>(out.listed.size());
      out.listed.push_back(*st);
    }
    out.entries.push_back(
        RawEntry{static_cast<uint32_t>(out.pool.size()), static_cast<uint32_t>(size), attr, link, listed});
    out.pool.append(n, size + 1);
  });
  if (e == 0 || e == EIO) return e;
  return ENOENT;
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
// order so that they lie in memory in the order a search goes through them;
// those whose status the listing gave are filled from it by `fill`.
void makeEntries(const RawFolder& raw, const std::vector<NameKey>& order, const std::vector<std::string_view>& hosts,
                 std::vector<std::string>& names, std::vector<Entry>& entries,
                 const std::function<void(Entry&, const hostfs::Status&)>& fill) {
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
    if (r.listed >= 0) fill(e, raw.listed[static_cast<size_t>(r.listed)]);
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
bool racyAt(time_t nowSec, long nowNs, const hostfs::Status& st) {
  int64_t age = static_cast<int64_t>(nowSec - st.mtimeSec) * 1'000'000'000ll + (nowNs - st.mtimeNs);
  return age < kRacyNs && age > -1'000'000'000ll;
}

bool sameFolder(const Listing& l, const hostfs::Status& st) {
  return l.device == st.device && l.node == st.node && l.mtimeSec == st.mtimeSec && l.mtimeNs == st.mtimeNs;
}

}  // namespace

int ListingCache::openFolder(const DriveRoot& root, const std::string& rel, hostfs::Status& st) {
  int fd = openBeneath(root, rel, hostfs::Access::Folder);
  if (fd < 0) return errno == EIO ? -EIO : -ENOENT;
  if (!hostfs::status(fd, st) || st.kind != hostfs::Kind::Folder) {
    hostfs::close(fd);
    return -ENOTDIR;
  }
  return fd;
}

std::shared_ptr<Listing> ListingCache::kept(const std::string& k, const std::shared_ptr<const DriveRoot>& root,
                                            const hostfs::Status& st) {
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
  makeEntries(raw, order, hosts, names, *l.entries, [this](Entry& e, const hostfs::Status& st) { fill(e, st); });
  indexEntries(l, std::move(byName), nameCount);
  keepAliases(folder, l);
}

int ListingCache::get(const std::shared_ptr<const DriveRoot>& root, const std::string& rel,
                      std::shared_ptr<Listing>& out) {
  hostfs::Status st;
  int fd = openFolder(*root, rel, st);
  if (fd < 0) return -fd;
  std::string k = key(*root, rel);
  if ((out = kept(k, root, st))) {
    hostfs::close(fd);
    return 0;
  }
  time_t nowSec;
  long nowNs;
  hostfs::now(nowSec, nowNs);
  RawFolder raw;
  if (int e = readFolder(*root, rel, fd, raw)) {
    hostfs::close(fd);
    return e;
  }
  auto l = std::make_shared<Listing>();
  l->root = root;
  l->rel = rel;
  l->fd = fd;
  name(rel.empty() ? root->real : root->real + '/' + rel, raw, *l);
  l->mtimeSec = st.mtimeSec;
  l->mtimeNs = st.mtimeNs;
  l->device = st.device;
  l->node = st.node;
  l->racy = racyAt(nowSec, nowNs, st);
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
  hostfs::Status st;
  bool ok = !e.link && hostfs::statusIn(l.fd, e.host, st) && st.kind != hostfs::Kind::Link;
  if (!ok) ok = statBeneath(*l.root, joinRel(l.rel, e.host), st);
  if (ok)
    fill(e, st);
  else
    e.statted = true;  // gone since the listing: shown as it was listed
}

}  // namespace pc::dospath
