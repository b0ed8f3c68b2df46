#include "host/data_repair.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace host {

namespace {

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

int64_t DataFileBytesNeeded(const std::string& name) {
  if (SameName(name, "Music.000")) return 705932;
  if (SameName(name, "Sounds.000")) return 91175;
  return 0;
}

void RepairDataFiles(const std::string& shippedDir, const std::string& quibDir) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(quibDir, ec)) {
    const std::string name = e.path().filename().string();
    const int64_t needed = DataFileBytesNeeded(name);
    if (needed == 0 || !e.is_regular_file(ec)) continue;
    const auto size = static_cast<int64_t>(e.file_size(ec));
    if (ec || size >= needed) continue;
    fs::path shipped;
    for (const auto& s : fs::directory_iterator(shippedDir, ec))
      if (SameName(s.path().filename().string(), name)) shipped = s.path();
    std::error_code sc;
    if (shipped.empty() || static_cast<int64_t>(fs::file_size(shipped, sc)) < needed) continue;
    // Copied beside it under a hidden name, then renamed over it.
    const fs::path temp = e.path().parent_path() / ("." + name + ".new");
    std::error_code rc;
    fs::copy_file(shipped, temp, fs::copy_options::overwrite_existing, rc);
    if (!rc) fs::rename(temp, e.path(), rc);
    if (rc) {
      fs::remove(temp, sc);
      std::fprintf(stderr, "quib: %s is damaged (%lld bytes) and cannot be put back: %s\n", e.path().c_str(),
                   static_cast<long long>(size), rc.message().c_str());
    } else {
      std::fprintf(stderr, "quib: %s was damaged (%lld bytes of %lld); put back from %s\n", e.path().c_str(),
                   static_cast<long long>(size), static_cast<long long>(needed), shipped.c_str());
    }
  }
}

}  // namespace host
