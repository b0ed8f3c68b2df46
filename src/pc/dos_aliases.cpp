#include "pc/dos_aliases.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace pc::dosname {

namespace {

constexpr std::string_view kMagic = "quib aliases 1\n";

// FNV-1a: a short, stable file name for a folder's path.
uint64_t hashOf(const std::string& s) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

bool makeDirs(const std::string& path) {
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    std::string part = path.substr(0, i);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

bool writeAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::string AliasStore::fileOf(const std::string& folder) const {
  if (stateDir_.empty()) return std::string();
  char name[17];
  snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hashOf(folder)));
  return stateDir_ + "/aliases/" + name;
}

const GivenAliases& AliasStore::given(const std::string& folder) {
  auto it = folders_.find(folder);
  if (it == folders_.end()) it = folders_.emplace(folder, load(folder)).first;
  return it->second.aliases;
}

void AliasStore::update(const std::string& folder, GivenAliases now, std::shared_ptr<const void> owner) {
  Folder& kept = folders_[folder];
  // Only a state file needs to know whether anything changed.
  if (!stateDir_.empty() && kept.aliases != now) save(folder, now);
  kept.aliases = std::move(now);
  kept.owner = std::move(owner);
}

AliasStore::Folder AliasStore::load(const std::string& folder) const {
  Folder out;
  std::string file = fileOf(folder);
  if (file.empty()) return out;
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return out;
  auto data = std::make_shared<std::string>();
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    data->append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  std::string_view v(*data);
  if (v.substr(0, kMagic.size()) != kMagic) return out;
  v.remove_prefix(kMagic.size());
  auto next = [&](std::string_view& field) {
    size_t z = v.find('\0');
    if (z == std::string_view::npos) return false;
    field = v.substr(0, z);
    v.remove_prefix(z + 1);
    return true;
  };
  std::string_view owner, alias, host;
  if (!next(owner) || owner != folder) return out;  // another folder's, by a clash of hashes
  while (next(alias) && next(host)) out.aliases.push_back(GivenAlias{host, alias});
  std::sort(out.aliases.begin(), out.aliases.end(),
            [](const GivenAlias& a, const GivenAlias& b) { return a.host < b.host; });
  out.owner = std::move(data);
  return out;
}

// Written beside the old file and renamed over it, so that a run stopped
// half way leaves the old aliases or the new ones, never a mixture.
void AliasStore::save(const std::string& folder, const GivenAliases& aliases) const {
  std::string file = fileOf(folder);
  if (file.empty()) return;
  if (aliases.empty()) {
    unlink(file.c_str());
    return;
  }
  if (!makeDirs(stateDir_ + "/aliases")) return;
  std::string data(kMagic);
  data += folder;
  data += '\0';
  for (const GivenAlias& a : aliases) {
    data += a.alias;
    data += '\0';
    data += a.host;
    data += '\0';
  }
  std::string tmp = file + ".new";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  bool ok = writeAll(fd, data);
  ok = ::close(fd) == 0 && ok;
  if (!ok || ::rename(tmp.c_str(), file.c_str()) != 0) unlink(tmp.c_str());
}

}  // namespace pc::dosname
