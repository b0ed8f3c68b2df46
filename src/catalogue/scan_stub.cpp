// Placeholder until this part is written; delete this file when it is.
#include <cstdlib>

#include "flow/state.h"
#include "pc/machine.h"
#include "catalogue/scan.h"

namespace quib {

void ScanModDirectory(State& s) {}
void DirectoryDialog(State& s, std::string& path, int& changed, int& frameDrawn) {}

}  // namespace quib
