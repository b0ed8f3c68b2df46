// The MOD directory: scanning it and the dialog that chooses it.
#pragma once
#include <string>

namespace quib {

struct State;

void ScanModDirectory(State& s);
void DirectoryDialog(State& s, std::string& path, int& changed, int& frameDrawn);

}  // namespace quib
