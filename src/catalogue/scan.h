// The MOD directory: scanning it, and which of its files are tagged.
#pragma once
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/machine_ref.h"

namespace quib {

// The MOD catalogue of the last scan (entries 1..fileCount).
struct CatalogueState {
  int fileCount = 0;
  std::vector<std::string> dosNameList;
  std::vector<std::string> modList;
  // The tagged files, by their index in modList: the one record of what is
  // tagged. The main screen draws its marks from it and the play list is
  // made from it, so a cell's look and what is played cannot disagree; a
  // scan empties it with the list it belongs to.
  std::set<int> tagged;
};

bool IsTagged(const CatalogueState& c, int index);
// Tags or untags file `index`; an index outside 1..fileCount is never
// tagged.
void SetTagged(CatalogueState& c, int index, bool tagged);
// The tagged files' names in list order (the order of the main screen).
std::vector<std::string> TaggedNames(const CatalogueState& c);

// The module files of `modPath` (every extension the player reads, see
// formats.h): their DOS names as 12-byte slots, in directory order.
std::vector<std::string> ListModuleFiles(MachineRef& dos, std::string_view modPath);
int CountModuleFiles(MachineRef& dos, std::string_view modPath);

// The module files of `modPath`, at most `fileCount` of them as counted
// before (files gone since then are left out): their DOS names in directory
// order, their list names (formats.h) sorted, none tagged.
void ScanModDirectory(MachineRef& dos, std::string_view modPath, CatalogueState& catalogue);

}  // namespace quib
