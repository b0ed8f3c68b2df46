// The MOD directory: scanning it.
#pragma once
#include <string>
#include <vector>

namespace quib {

struct State;

// The MOD catalogue of the last scan (entries 1..fileCount).
struct CatalogueState {
  int fileCount = 0;
  std::vector<std::string> dosNameList;
  std::vector<std::string> modList;
  std::vector<std::string> tagList;
};

void ScanModDirectory(State& s);

}  // namespace quib
