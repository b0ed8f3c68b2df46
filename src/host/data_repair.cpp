/*
 * Finds a data file's least size by its name, letter case ignored.
 */
#include "host/data_repair.h"

#include <cctype>

namespace host {

namespace {

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  // The casts matter: toupper is undefined for a negative char, which bytes above 127 can be.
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

}  // namespace host
