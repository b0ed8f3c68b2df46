// The "Change Directory" dialog, in which the user types a new MOD
// directory.
#include "mainscreen/directory.h"

#include <string>

#include "catalogue/scan.h"
#include "dosio/dosfiles.h"
#include "dosio/strings.h"
#include "flow/state.h"
#include "mainscreen/note.h"
#include "music/music.h"
#include "settings/config.h"
#include "sfx/sfx.h"
#include "toolkit/display.h"
#include "toolkit/input.h"
#include "toolkit/text.h"

namespace quib {

namespace {

// The longest path DOS takes as a name.
constexpr size_t kMaxEntry = 79;
// The entry line shows this many characters (x 10 to 362 of the panel);
// a longer entry shows its last ones, so the end being typed is always seen.
constexpr size_t kVisibleEntry = 44;
// The message box's line holds 53 characters between its borders.
constexpr size_t kMessageWidth = 53;

// The entry line redrawn whole, for an entry longer than the line.
void RedrawEntry(State& s, const std::string& entry, int& x) {
  FillBox(s, 10, 450, 368, 465, 15);
  x = 10;
  std::string_view shown(entry);
  if (shown.size() > kVisibleEntry) shown = shown.substr(shown.size() - kVisibleEntry);
  x = Text16(s, shown, x, 450, 0);
}

void WaitKey(State& s) {
  while (GetKeyString(s).empty()) MusicService(s);
}

}  // namespace

DirectoryOutcome DirectoryDialog(State& s) {
  const ButtonRect& tune = s.hitRects[106];
  const int bx = tune.x1 - 5, by = tune.y1 - 5;
  BlockImage saved = SaveBlock(s, bx, by, tune.x2 + 50, tune.y2 + 5);
  s.tuneBoxCovered = true;  // the entry line runs across it

  FillBox(s, 1, 430, 375, 480, 15);
  DrawBevel(s, 6, 436, 369, 474, 0, 7);
  {
    int x = 50, y = 437;
    DrawText8(s, "Enter Drive and Path to MOD files", x, y, 8, 0, 4);
  }
  PlayEffect(s, kEffectOpen);

  std::string entry;
  int x = 10;
  DirectoryOutcome outcome = DirectoryOutcome::Kept;
  for (;;) {
    MusicService(s);
    int c = 0, scan = 0;
    PollKey(s, c, scan);
    if (c == 0) continue;
    if (c == 27) break;
    if (c == 8) {
      if (entry.empty()) continue;
      if (entry.size() > kVisibleEntry) {
        entry.pop_back();
        RedrawEntry(s, entry, x);
      } else {
        x -= 8;
        entry.pop_back();
        FillBox(s, x, 452, x + 8, 465, 15);
      }
      continue;
    }
    if (c == 13) {
      if (entry.empty()) break;
      if (entry.back() != '\\') entry += '\\';
      if (CountModuleFiles(s, RightTrimmed(entry)) != 0) {
        // Kept in its 8.3 form, typed by long names or not, so that
        // QUIB.CFG and every batch line hold a DOS path without blanks.
        s.settings.modPath = KeptPathForm(s, RightTrimmed(entry));
        STRIP(s.settings.modPath);
        outcome = DirectoryOutcome::Changed;
        // Saved at once; a file that cannot be written keeps its old
        // contents and the new directory is used for this run.
        if (!WriteFileAtomic(s, s.configFile, SettingsFileText(s.settings))) ShowNote(s, kNotSavedNote);
        break;
      }
      // No MOD files there.
      BlockImage box = SaveBlock(s, 100, 100, 540, 150);
      FillBox(s, 100, 100, 540, 150, 0);
      DrawBox(s, 100, 100, 540, 150, 7);
      DrawBox(s, 105, 105, 535, 145, 15);
      PlayEffect(s, kEffectRefused);
      std::string message = "No MOD files found in " + entry;
      if (message.size() > kMessageWidth) message = "No MOD files found in ..." + entry.substr(entry.size() - 28);
      Text16(s, message, 110, 117, 14);
      WaitKey(s);
      RestoreBlock(s, 100, 100, box);
      FillBox(s, 10, 450, 368, 465, 15);
      x = 10;
      entry.clear();
      PlayEffect(s, kEffectOpen);
      continue;
    }
    const std::string key(1, static_cast<char>(c));
    // Nor redirections: the directory goes into 0.bat's player line.
    if (IsControlChar(key) || IsRedirectionChar(key[0])) continue;
    if (entry.size() >= kMaxEntry) continue;
    char ch = static_cast<char>(c);
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    entry += ch;
    if (entry.size() > kVisibleEntry) {
      RedrawEntry(s, entry, x);
    } else {
      x = Text16(s, std::string(1, ch), x, 450, 0);
    }
  }

  FillBox(s, 1, 430, 375, 480, 0);
  s.tuneBoxCovered = false;
  RestoreBlockShowingTune(s, bx, by, saved);
  return outcome;
}

}  // namespace quib
