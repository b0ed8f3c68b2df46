// The MOD directory: the file list built from it before each showing of the
// main screen.
#include "catalogue/scan.h"

#include <algorithm>
#include <string>

#include "catalogue/formats.h"
#include "common/text.h"
#include "dosio/dosfiles.h"
#include "dosio/strings.h"

namespace quib {

bool IsTagged(const CatalogueState& c, int index) { return c.tagged.count(index) != 0; }

void SetTagged(CatalogueState& c, int index, bool tagged) {
  if (!tagged)
    c.tagged.erase(index);
  else if (index >= 1 && index <= c.fileCount)
    c.tagged.insert(index);
}

std::vector<std::string> TaggedNames(const CatalogueState& c) {
  std::vector<std::string> names;
  for (int index : c.tagged) names.push_back(c.modList[static_cast<size_t>(index)]);
  return names;
}

std::vector<std::string> ListModuleFiles(MachineRef& dos, std::string_view modPath) {
  std::vector<std::string> modules;
  int error = 0;
  ListMatchingFiles(dos, RightTrimmed(modPath) + "*.*", 0, IsModuleFile, modules, error);
  return modules;
}

int CountModuleFiles(MachineRef& dos, std::string_view modPath) {
  return static_cast<int>(ListModuleFiles(dos, modPath).size());
}

void ScanModDirectory(MachineRef& dos, std::string_view modPath, CatalogueState& c) {
  std::vector<std::string> found = ListModuleFiles(dos, modPath);
  // Files that appeared since the count are left for the next scan; files
  // deleted since then are not listed.
  const size_t n = std::min(found.size(), static_cast<size_t>(std::max(c.fileCount, 0)));
  c.dosNameList.assign(n + 1, std::string());
  c.modList.assign(n + 1, std::string());
  for (size_t i = 1; i <= n; ++i) {
    c.dosNameList[i] = std::move(found[i - 1]);
    c.modList[i] = ListName(c.dosNameList[i]);
  }
  c.fileCount = static_cast<int>(n);
  if (c.fileCount > 0) SORTST(c.modList, c.fileCount, 0);

  // A new list: no file is tagged.
  c.tagged.clear();
}

}  // namespace quib
