// The settings dialog ("Setup"), its one-line field editor and the "Current
// Settings" panel of the main screen.
#include "settings/dialog.h"

#include <cctype>
#include <cstdlib>
#include <string>

#include "dosio/strings.h"
#include "flow/state.h"
#include "mainscreen/note.h"
#include "music/music.h"
#include "settings/config.h"
#include "toolkit/buttons.h"
#include "toolkit/display.h"
#include "toolkit/input.h"
#include "toolkit/text.h"

namespace quib {

namespace {

// The field editor stops taking characters when the next one would pass
// this x: the cursor cell stays inside the dialog's inner border (535).
constexpr int kFieldRightLimit = 526;

// The renderer does not clip, and a glyph past the right edge of the screen
// would land at the left of the next pixel row. Values read from a file can
// be of any length, so a line shows only the characters whose cells end
// before `right`.
std::string_view Fitting(std::string_view text, int x, int step, int right) {
  size_t n = 0;
  while (n < text.size() && x + static_cast<int>(n) * step + 8 <= right) ++n;
  return text.substr(0, n);
}

void Line16(State& s, const std::string& text, int x, int y, int colour) {
  Text16(s, Fitting(text, x, 8, 535), x, y, colour);
}

void Line8(State& s, const std::string& text, int x, int y, int step, int colour) {
  DrawText8(s, Fitting(text, x, step, 635), x, y, step, 0, colour);
}

// A setting's line: the label, then the value on a cleared stretch of the
// line (a value just trimmed is shorter than the text it is drawn over).
void SettingLine(State& s, const std::string& label, const std::string& value, int y) {
  const int valueX = 110 + 8 * static_cast<int>(label.size());
  FillBox(s, valueX, y, 534, y + 15, 0);
  Line16(s, label + value, 110, y, 7);
}

void DrawSettingLines(State& s, std::string& editResult) {
  editResult.clear();
  const Settings& t = s.settings;
  SettingLine(s, "Frequency: ", t.frequency, 140);
  SettingLine(s, "Interrupt (IRQ): ", t.interrupt, 160);
  SettingLine(s, "DMA Buffer: ", t.dmaBuffer, 180);
  SettingLine(s, "Sound Blaster type:", t.sbType, 200);
  SettingLine(s, "Sound Blaster PRO output filter is: ", t.sbProFilter, 220);
  SettingLine(s, "Spectrum Analyzer is: ", t.spectrumAnalyzer, 240);
}

// The value of the number an entry starts with, read the way BASIC's VAL
// reads one: blanks are passed over, a sign, digits, a fraction and an
// exponent are taken; 0 when no number is there.
double NumericValue(const std::string& text) {
  std::string number;
  size_t i = 0;
  auto skip = [&]() {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
  };
  auto digits = [&]() {
    for (skip(); i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); skip()) number += text[i++];
  };
  skip();
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
  digits();
  if (i < text.size() && text[i] == '.') {
    number += text[i++];
    digits();
  }
  bool mantissa = number.find_first_of("0123456789") != std::string::npos;
  if (!mantissa) return 0;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    std::string exponent = "e";
    ++i;
    skip();
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) exponent += text[i++];
    size_t before = exponent.size();
    for (skip(); i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && exponent.size() < 6; skip())
      exponent += text[i++];
    if (exponent.size() > before) number += exponent;
  }
  return std::strtod(number.c_str(), nullptr);
}

}  // namespace

void EditField(State& s, std::string& text, int y, int& x) {
  for (;;) {
    MusicService(s);
    Text16(s, "_", x, y, 10);
    int c = 0, scan = 0;
    PollKey(s, c, scan);
    if (c == 0) continue;  // no key, or a function or cursor key
    if (c == 13) break;
    if (c == 8) {
      if (!text.empty()) {
        x -= 8;
        text.pop_back();
        FillBox(s, x, y, x + 8, y + 16, 0);
      }
      continue;
    }
    const std::string key(1, static_cast<char>(c));
    if (IsControlChar(key) || IsRedirectionChar(key[0])) continue;
    if (x + 8 > kFieldRightLimit) continue;  // the line is full
    text += key;
    Text16(s, key, x, y, 10);
    MusicService(s);
    x += 8;
  }
  FillBox(s, 110, y, 534, y + 19, 0);
}

void ChangeSettings(State& s, std::string_view configFile) {
  Settings& t = s.settings;
  std::string edit;

  HidePointer(s);
  BlockImage saved = SaveBlock(s, 100, 100, 540, 350);
  DrawPressed(s, kHitSetup);
  FillBox(s, 100, 100, 540, 350, 0);
  DrawBox(s, 100, 100, 540, 350, 7);
  DrawBox(s, 105, 105, 535, 345, 15);
  Text16(s, "Change Settings", 250, 110, 6);
  Text16(s, "Hit enter to leave field unchanged", 175, 310, 6);
  DrawSettingLines(s, edit);

  // Fields 1-3 are kept as typed, trimmed once the lines show them.
  struct TextField {
    std::string* value;
    int x, y;
  };
  for (const TextField& f :
       {TextField{&t.frequency, 250, 140}, TextField{&t.interrupt, 275, 160}, TextField{&t.dmaBuffer, 260, 180}}) {
    int x = f.x;
    EditField(s, edit, f.y, x);
    if (!edit.empty()) *f.value = edit;
    DrawSettingLines(s, edit);
    STRIP(*f.value);
  }

  // 4: the card type.
  Text16(s, "0=SB 1=SB PRO", 335, 200, 14);
  {
    int x = 317;
    EditField(s, edit, 200, x);
    if (!edit.empty()) t.sbType = NumericValue(edit) == 0 ? "SB" : "SB PRO";
    STRIP(t.sbType);
    DrawSettingLines(s, edit);
  }

  // 5: the output filter, which only the SB Pro has.
  if (t.sbType == "SB") {
    FillBox(s, 110, 220, 534, 239, 0);
    t.sbProFilter = "N/A";
    DrawSettingLines(s, edit);
  } else {
    Text16(s, "0=Off 1=On", 450, 220, 14);
    int x = 435;
    EditField(s, edit, 220, x);
    if (!edit.empty()) t.sbProFilter = NumericValue(edit) == 0 ? "Off" : "On";
    DrawSettingLines(s, edit);
  }

  // 6: the spectrum analyser.
  Text16(s, "0=Off 1=On", 335, 240, 14);
  {
    int x = 320;
    EditField(s, edit, 240, x);
    if (!edit.empty()) t.spectrumAnalyzer = NumericValue(edit) == 0 ? "Off" : "On";
    DrawSettingLines(s, edit);
  }

  BuildPlayerOptions(s);
  // The values stay in use for this run whether or not they reach the file.
  if (!SaveSettings(s, configFile)) ShowNote(s, kNotSavedNote);

  Text16(s, "Hit any key to continue", 220, 325, 7);
  while (GetKeyString(s).empty()) MusicService(s);

  RestoreBlock(s, 100, 100, saved);
  DrawReleased(s, kHitSetup);
  MusicService(s);
  DrawSettingsPanel(s);
  ShowPointer(s);
}

void DrawSettingsPanel(State& s, bool serviceMusic) {
  FillBox(s, 420, 360, 640, 480, 9);
  // Raised outer bevel; its right and bottom edges lie just off the screen.
  DrawBevel(s, 420, 360, 640, 480, 7, 0);
  // Sunken inner bevel.
  DrawBevel(s, 425, 365, 635, 475, 0, 7);
  if (serviceMusic) MusicService(s);
  const Settings& t = s.settings;
  Line8(s, "Current Settings", 475, 370, 8, 14);
  Line8(s, "Frequency: " + t.frequency, 430, 390, 8, 7);
  Line8(s, "Interrupt: " + t.interrupt, 430, 405, 8, 7);
  Line8(s, "DMA Buffer: " + t.dmaBuffer, 430, 420, 8, 7);
  Line8(s, "SB Type: " + t.sbType, 430, 435, 8, 7);
  Line8(s, "SB Pro output filter is: " + t.sbProFilter, 430, 450, 7, 7);
  Line8(s, "Spectrum Analyzer is: " + t.spectrumAnalyzer, 430, 465, 8, 7);
}

}  // namespace quib
