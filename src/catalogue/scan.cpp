// The MOD directory: the file list built from it before each showing of the
// main screen.
#include "catalogue/scan.h"

#include <algorithm>
#include <string>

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

void ScanModDirectory(MachineRef& dos, std::string_view modPath, CatalogueState& c) {
  const std::string spec = RightTrimmed(modPath) + "*.mod";
  const size_t n = static_cast<size_t>(std::max(c.fileCount, 0));
  c.dosNameList.assign(n + 1, std::string());
  c.modList.assign(n + 1, std::string());
  int error = 0;
  ListFiles(dos, spec, 0, c.dosNameList, 1, error);

  // Files deleted between the count and the listing leave their slots
  // empty; the list is closed up so that it holds only files that are there.
  size_t listed = 0;
  for (size_t i = 1; i <= n; ++i) {
    const std::string& dosName = c.dosNameList[i];
    size_t p = dosName.find(".MOD");
    if (common::Trim(dosName).empty() || p == std::string::npos) continue;
    ++listed;
    c.modList[listed] = common::Trim(std::string_view(dosName).substr(0, p));
  }
  if (listed < n) {
    c.fileCount = static_cast<int>(listed);
    c.modList.resize(listed + 1);
  }
  if (c.fileCount > 0) SORTST(c.modList, c.fileCount, 0);

  // A new list: no file is tagged.
  c.tagged.clear();
}

}  // namespace quib
