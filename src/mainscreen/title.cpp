// The title screen of a fresh start: name, version and author in block
// letters on black, the background flashing white three times with the
// title sound.
#include "mainscreen/title.h"

#include <vector>

#include "flow/state.h"
#include "pc/machine.h"
#include "sfx/sfx.h"
#include "toolkit/banner.h"
#include "toolkit/display.h"
#include "toolkit/input.h"

namespace quib {

void ShowTitleScreen(State& s) {
  // The title sound (clip 2) gets a buffer of its own, not one of the
  // effects' buffers. Without the bank it stays empty and plays nothing;
  // the letters and the flashes are shown all the same.
  std::vector<uint8_t> clip;
  uint16_t err = 0;
  const int handle = s.m.dos.open(s.programDir + "Sounds.000", pc::OpenMode::Read, err);
  if (handle >= 0) {
    ReadClip(s, handle, 2, clip);
    s.m.dos.close(handle, err);
  }

  const int32_t black = PaletteValue(0, 0, 0);
  const int32_t white = PaletteValue(63, 63, 63);

  // Drawn in the default palette: red name, white version, blue author, on
  // light grey tiles.
  int x = 125, y = 100;
  BannerTall(s, "Quib-Ma-Dunk", x, y, 31, 0, 4);
  x = 145;
  y = 190;
  BannerDots(s, "Version 1.3", x, y, 31, 0, 15);
  x = 125;
  y = 280;
  BannerDoubled(s, "By Lorn P. Vatterby", x, y, 21, 0, 1);

  // Each flash lasts only as long as starting the clip takes; the palette
  // queue of the display makes sure it is seen for a frame.
  static constexpr int kWaits[3] = {1, 1, 2};
  for (int wait : kWaits) {
    SetPaletteEntry(s, 0, white);
    VoicePlay(s, clip.data(), clip.size());
    SetPaletteEntry(s, 0, black);
    WaitSeconds(s, wait);
  }

  ClearScreen(s);
  ResetPalette(s);

  // The DSP reads the clip from this buffer by DMA; stop it before the
  // buffer goes away so it can never play freed memory.
  VoiceStop(s);
}

}  // namespace quib
