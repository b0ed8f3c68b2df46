// Placeholder until this part is written; delete this file when it is.
#include <cstdlib>

#include "flow/state.h"
#include "pc/machine.h"
#include "flow/playoff.h"

namespace quib {

void PlayTagged(State& s, int& cursor, int& tune, int& songIndex, int& songCount, int& fileCount, int& highestPage) {}
bool ParseResumeTail(const std::string& tail, int& tune, int& cursor, int& next, int& count) { return {}; }
std::string PlayerCommandLine(const State& s, const std::string& song) { return {}; }

}  // namespace quib
