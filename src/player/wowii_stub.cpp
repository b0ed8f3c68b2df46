// Placeholder until the player is written; delete this file when it is.
#include "player/wowii.h"

namespace player {
int WowiiMain(pc::Machine&, const std::string&) { return 1; }
}  // namespace player
