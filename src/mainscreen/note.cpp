#include "mainscreen/note.h"

#include "flow/state.h"
#include "music/music.h"
#include "toolkit/display.h"
#include "toolkit/input.h"
#include "toolkit/text.h"

namespace quib {

void DrawNotePanel(Toolkit& s) {
  FillBox(s, 0, 400, 350, 480, 15);
  DrawBevel(s, 5, 405, 345, 475, 0, 7);
}

void ShowNote(State& s, std::string_view message) {
  HidePointer(s);
  BlockImage saved = SaveBlock(s, 0, 400, 350, 479);
  // The panel lies over the tune box: a tune started meanwhile is drawn
  // there once the panel has gone.
  s.tuneBoxCovered = true;
  DrawNotePanel(s);
  Text16(s, message, 7, 435, 11);
  WaitSeconds(s, 2);
  s.tuneBoxCovered = false;
  RestoreBlockShowingTune(s, 0, 400, saved);
  ShowPointer(s);
}

}  // namespace quib
