// Placeholder until this part is written; delete this file when it is.
#include <cstdlib>

#include "flow/state.h"
#include "pc/machine.h"
#include "toolkit/banner.h"

namespace quib {

void BannerDoubled(State& s, std::string_view text, int& x, int& y, int stepX, int stepY, int colour) {}
void BannerDots(State& s, std::string_view text, int& x, int& y, int stepX, int stepY, int colour) {}
void BannerTall(State& s, std::string_view text, int& x, int& y, int stepX, int stepY, int colour) {}

}  // namespace quib
