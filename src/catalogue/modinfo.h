// The MOD file information reader.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace quib {

struct State;

// What ReadModInfo found in the MOD file read last.
struct ModInfoState {
  std::array<std::string, 2> modTitle;
  std::array<std::string, 32> instrumentNames;
  int32_t modFileSize = 0;
  int instrumentCount = 0;
  int patternCount = 0;
};

void ReadModInfo(State& s, int index, int& beyond, int count);
// The window's title (interrupt 2Fh function 168Eh) says which file was
// tagged last, by its long name: `index` as ReadModInfo takes it.
void ShowTaggedInWindowTitle(State& s, int index);

}  // namespace quib
