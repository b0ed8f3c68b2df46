// Block-letter banners ($GFV): each character enlarged from the 8 x 16 font
// on a raised tile of its own.
#pragma once
#include <string_view>

namespace quib {

struct Toolkit;

void BannerDoubled(Toolkit& s, std::string_view text, int& x, int& y, int stepX, int stepY, int colour);
void BannerDots(Toolkit& s, std::string_view text, int& x, int& y, int stepX, int stepY, int colour);
void BannerTall(Toolkit& s, std::string_view text, int& x, int& y, int stepX, int stepY, int colour);

}  // namespace quib
