/*
 * Shows a brief message in a panel over the screen, then puts back the pixels it covered.
 */
#include "toolkit/note.h"

#include "flow/state.h"
#include "toolkit/display.h"
#include "toolkit/input.h"
#include "toolkit/text.h"

namespace quib {

void DrawNotePanel(State& s) {
  FillBox(s, 0, 400, 350, 480, 15);
  DrawBevel(s, 5, 405, 345, 475, 0, 7);
}

void ShowNote(State& s, std::string_view message) {
  // Hidden before the save, so that the pointer's image is not restored with the block.
  HidePointer(s);
  BlockImage saved = SaveBlock(s, 0, 400, 350, 479);
  DrawNotePanel(s);
  // Variables because DrawTextFont advances both by reference.
  int x = 7, y = 435;
  DrawTextFont(s, s.fontRefs.gfxSeg, s.fontRefs.gfxOff, message, x, y, 8, 0, 11);
  WaitSeconds(s, 2);
  RestoreBlock(s, 0, 400, saved);
  ShowPointer(s);
}

}  // namespace quib
