#include "pc/dos_aliases.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "pc/host_files.h"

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
  auto data = std::make_shared<std::string>();
  if (!hostfs::readWhole(file, *data) && data->empty()) return out;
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
    hostfs::removeFile(file);
    return;
  }
  if (!hostfs::makeFolders(stateDir_ + "/aliases")) return;
  std::string data(kMagic);
  data += folder;
  data += '\0';
  for (const GivenAlias& a : aliases) {
    data += a.alias;
    data += '\0';
    data += a.host;
    data += '\0';
  }
  hostfs::writeReplacing(file, data);
}

}  // namespace pc::dosname
