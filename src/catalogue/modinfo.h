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

// Reads the header of file `index` of the catalogue's list and shows its
// title in the main screen's title field; false, reading nothing, when the
// list has no such file (a cell without a file). For a MOD file the
// header's values; for another format the library's (ReadOtherModuleInfo).
bool ReadModInfo(State& s, int index);
// The values of a module of another format than MOD, read through DOS and
// taken from the player's library: title, song length as patterns, the
// instruments' names (the samples' where it has no instruments), at most
// 31. A file the library refuses gives an empty title and no names.
void ReadOtherModuleInfo(State& s, const std::string& name);
// The title of the file read last in the main screen's title field.
void DrawModTitle(State& s);
// The window's title (interrupt 2Fh function 168Eh) says which file was
// tagged last, by its long name: `index` as ReadModInfo takes it.
void ShowTaggedInWindowTitle(State& s, int index);

}  // namespace quib
