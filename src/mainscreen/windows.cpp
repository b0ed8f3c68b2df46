// The Help, About and File Information windows. Each saves the screen it
// covers, draws itself with an "Ok" button, holds the pointer on that
// button, waits for any key or click and puts the screen back exactly.
#include "mainscreen/windows.h"

#include <algorithm>
#include <string>

#include "dosio/strings.h"
#include "flow/state.h"
#include "music/music.h"
#include "pc/machine.h"
#include "sfx/sfx.h"
#include "toolkit/buttons.h"
#include "toolkit/display.h"
#include "toolkit/input.h"
#include "toolkit/text.h"

namespace quib {

namespace {

struct WindowLayout {
  ButtonRect area;    // saved and covered
  ButtonRect border;  // inner border
  int okX, okY;       // the "Ok" button
  int pointerX, pointerY;
  ButtonRect hold;    // the pointer's limits while the window is open
  int button;         // HitRects entry of the button that opened it
  bool serviceFirst;  // music serviced before opening and before the wait
};

constexpr WindowLayout kAbout{{100, 100, 540, 350}, {105, 105, 535, 345}, 475,  315, 500, 334,
                              {480, 320, 500, 333}, kHitNameBox,          false};
constexpr WindowLayout kHelp{
    {100, 100, 540, 350}, {105, 105, 535, 345}, 475, 315, 500, 334, {480, 320, 500, 333}, kHitHelp, true};
constexpr WindowLayout kFileInfo{{100, 75, 540, 350},  {105, 80, 535, 345}, 295, 318, 320, 325,
                                 {300, 322, 320, 337}, kHitTitle,           true};

void Text8(State& s, int x, int y, int colour, std::string_view text) { DrawText8(s, text, x, y, 8, 0, colour); }

// Steps 1-5 of every window: the screen under it saved, the button that
// opened it pressed, the empty window drawn.
BlockImage OpenWindow(State& s, const WindowLayout& w) {
  if (w.serviceFirst) MusicService(s);
  PlayEffect(s, kEffectOpen);
  BlockImage saved = SaveBlock(s, w.area.x1, w.area.y1, w.area.x2, w.area.y2);
  DrawPressed(s, w.button);
  FillBox(s, w.area.x1, w.area.y1, w.area.x2, w.area.y2, 0);
  DrawBox(s, w.area.x1, w.area.y1, w.area.x2, w.area.y2, 7);
  DrawBox(s, w.border.x1, w.border.y1, w.border.x2, w.border.y2, 15);
  return saved;
}

// Steps 7-13: the pointer held on "Ok" while the window waits, then the
// window closed and the screen under it put back.
void WaitAndClose(State& s, const WindowLayout& w, const BlockImage& saved, bool serviceBeforeWait) {
  ShowPointer(s);
  SetPointerPos(s, w.pointerX, w.pointerY);
  LimitPointer(s, w.hold.x1, w.hold.y1, w.hold.x2, w.hold.y2);
  if (serviceBeforeWait) MusicService(s);
  WaitForAnyInput(s);
  MusicService(s);
  PlayEffect(s, kEffectClose);
  LimitPointer(s, 1, 1, 640, 480);
  DrawReleased(s, w.button);
  HidePointer(s);
  RestoreBlock(s, w.area.x1, w.area.y1, saved);
}

// The support board's two numbers (fictional ones, in the 555 exchange).
constexpr const char* kBoardLine = "(612)-555-0142 or (612)-555-0187  **  2400-14400 **";

}  // namespace

void WaitForAnyInput(State& s) {
  int left = 0, right = 0;
  for (;;) {
    const std::string k = GetKeyString(s);
    if (!k.empty() || left != 0 || right != 0) return;
    MusicService(s);
    GetPresses(s, left, right);
  }
}

void ShowAboutWindow(State& s) {
  const BlockImage saved = OpenWindow(s, kAbout);
  MusicService(s);
  PlayEffect(s, kEffectWelcome);
  struct Line {
    int x, y, colour;
    const char* text;
  };
  static constexpr Line kLines[] = {
      {145, 110, 7, ""},
      {110, 135, 14, ""},
      {110, 150, 14, ""},
      {110, 165, 14, "continue to use WowII then please register it."},
      {110, 195, 14, "Support for Quib-Ma-Dunk, if there should be a need"},
      {110, 210, 14, "can be received from the PULSAR BBS.  Call anytime"},
      {110, 225, 14, kBoardLine},
      {110, 240, 14, "The PULSAR BBS is a totally FREE BBS.  No Fees!"},
      {110, 255, 14, "No Dues!  You pay nothing for access and we have"},
      {110, 270, 14, "around 5 Gigabyte on line.  Stop by, browse around,"},
      {110, 285, 14, "and let me know what you think about Quib-Ma-Dunk."},
      {110, 300, 14, "I'm always looking for ways to improve Quib!"},
  };
  for (const Line& l : kLines) Text16(s, l.text, l.x, l.y, l.colour);
  PlaceButton(s, kAbout.okX, kAbout.okY, "Ok");
  WaitAndClose(s, kAbout, saved, true);
}

void ShowHelpWindow(State& s) {
  const BlockImage saved = OpenWindow(s, kHelp);
  const std::string arrows =
      std::string("(") + '\x1B' + " " + '\x1A' + ")" + " - Moves the display window over to the next";
  struct Line {
    int x, y;
    std::string_view text;
  };
  const Line lines[] = {
      {110, 110, "TITLE - Tagging the Title box will show you some of"},
      {175, 125, "the information about the selected MOD file."},
      {110, 150, arrows},
      {175, 165, "set of MOD files if there are more."},
      {110, 185, "PLAY SONG - Plays the tagged MOD file(s)."},
      {110, 205, "CHANGE DIRECTORY - Change to a different directory."},
      {110, 225, "SETUP - Change the settings required for WOWII."},
      {110, 245, "HELP - You're reading it."},
      {110, 265, "QUIB - Shows current version and support information."},
      {110, 285, "NEW BACKGROUND TUNE - Change background tune 1-38"},
      {110, 305, "QUIT - Exit Quib-Ma-Dunk."},
  };
  for (const Line& l : lines) Text16(s, l.text, l.x, l.y, 14);
  PlaceButton(s, kHelp.okX, kHelp.okY, "Ok");
  WaitAndClose(s, kHelp, saved, true);
}

void ShowFileInfoWindow(State& s, int x, int y) {
  const BlockImage saved = OpenWindow(s, kFileInfo);
  Text16(s, "File Information", 245, 85, 7);
  Text16(s, "Title: " + s.modTitle[1], 110, 105, 14);
  // Kilobytes of 1 024 bytes, to the nearest.
  const long kilobytes = (static_cast<long>(s.modFileSize) + 512) / 1024;
  Text16(s, "Size:" + NumberText(kilobytes) + "k", 410, 105, 14);
  Text16(s, "Patterns:" + NumberText(s.patternCount), 110, 125, 14);
  Text16(s, "Instruments:" + NumberText(s.instrumentCount), 410, 125, 14);
  Text8(s, 112, 145, 7, "List of instruments -");
  PlaceButton(s, kFileInfo.okX, kFileInfo.okY, "Ok");
  MusicService(s);
  // Names are drawn byte for byte, NULs and control bytes as their glyphs.
  const int instruments = std::clamp(s.instrumentCount, 0, 31);
  for (int i = 1; i <= instruments; ++i) {
    const std::string number = (i < 10 ? " " : "") + std::to_string(i);
    const std::string line = number + ") " + s.instrumentNames[i];
    if (i <= 15)
      Text8(s, 110, 165 + 10 * (i - 1), 10, line);
    else
      Text8(s, 320, 145 + 10 * (i - 16), 10, line);
  }
  WaitAndClose(s, kFileInfo, saved, false);
  SetPointerPos(s, x, y);
}

}  // namespace quib
