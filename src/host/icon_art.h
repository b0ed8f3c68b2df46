// The program's icon: the first letter of the title as the title screen sets
// it, a lettered block on the screen's dark blue. The same picture at every
// size, for the desktop's icon theme (tools/icongen) and the window.
#pragma once
#include <cstdint>
#include <vector>

namespace host {

// The sizes the icon is drawn at: a multiple of 16 pixels each.
constexpr int kIconSizes[] = {16, 32, 48, 64, 128, 256};

// The icon at `size` x `size` (a multiple of 16), 0x00RRGGBB row by row,
// drawn from `glyph`, the 16 rows of a character of the 8 x 16 font (bit 7
// the leftmost pixel). An empty result for any other size.
std::vector<uint32_t> IconPixels(int size, const uint8_t* glyph);

// The letter the icon shows.
constexpr char kIconLetter = 'Q';

}  // namespace host
