// QUIB, the main module: start-up, the resumption of a play run, the main
// loop and the one orderly way out.
//
// The program does not stay in memory while a song plays: it writes a batch
// file and ends, and the batch file starts it again with a command tail that
// says where the play run stands (see playoff.cpp). So every start decides
// between a fresh start and a resumption, and everything that must survive
// in between lives in files and in that tail.
#include "flow/quib.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "catalogue/scan.h"
#include "common/text.h"
#include "dosio/dosfiles.h"
#include "dosio/strings.h"
#include "flow/playoff.h"
#include "flow/recover.h"
#include "flow/state.h"
#include "mainscreen/directory.h"
#include "mainscreen/events.h"
#include "mainscreen/layout.h"
#include "mainscreen/note.h"
#include "mainscreen/title.h"
#include "music/music.h"
#include "pc/machine.h"
#include "settings/config.h"
#include "sfx/sfx.h"
#include "toolkit/buttons.h"
#include "toolkit/display.h"
#include "toolkit/input.h"
#include "toolkit/text.h"

namespace quib {

namespace {

// The start-up check: the MOD directory must hold MOD files. The question is
// asked on the graphics screen's own text console, the way a plain console
// program prints and reads lines, before anything else is drawn there.
void CheckModDirectory(State& s) {
  for (bool typed = false;; typed = true) {
    if (IsUsableModPath(s.settings.modPath) && CountModuleFiles(s, s.settings.modPath) > 0) {
      // A path typed by long names is kept in its 8.3 form, as the Change
      // Directory dialog keeps it.
      if (typed) s.settings.modPath = KeptPathForm(s, s.settings.modPath);
      return;
    }
    s.m.print("No MOD files where found in! " + s.settings.modPath + "\r\n");
    s.m.print("Enter Full Drive and Path name :");
    // 79 characters: the longest name DOS takes.
    std::string entry = s.m.readLine(79);
    // Blanks are no part of a path: typed by the user, or the one the play
    // hand-off leaves for a player that could not start.
    STRIP(entry);
    if (entry.empty()) {
      ShutDownSound(s);
      s.m.exitProgram(0);
    }
    if (entry.back() != '\\') entry += '\\';
    s.settings.modPath = entry;
    s.settingsDirty = true;
  }
}

// The setting whose value WOWII refused, by the return code it ended the
// song before with (its own codes for a bad /H:, /I: and /B:), or null.
const char* RefusedSetting(int returnCode) {
  if (returnCode == 4) return "Frequency";
  if (returnCode == 5) return "Interrupt";
  if (returnCode == 6) return "DMA Buffer";
  return nullptr;
}

// A tail beginning with "S": the play run goes on where the batch file
// says. A tail that does not hold a play run's position (typed by hand) is
// a fresh start without the title screen. A setting the player refused
// would be refused for every song: the run ends, and the note for the main
// screen names the setting.
std::string Resume(State& s) {
  int tune = 0, cursor = 0, next = 0, count = 0;
  if (!ParseResumeTail(s.commandTail, tune, cursor, next, count) || next < 1) {
    PlayEffect(s, kEffectWelcome);
    return "";
  }
  s.cursorIndex = std::abs(cursor);  // the main screen puts its cursor back there
  s.tuneNumber = tune;
  if (const char* refused = RefusedSetting(s.m.dos.lastReturnCode))
    return std::string("WOWII refused the ") + refused + " - run ended";
  if (count >= next) {
    LoadRunSettings(s);
    ContinuePlayRun(s, next, count);
  }
  return "";
}

// `note`: said once the main screen is first shown.
void MainLoop(State& s, std::string note) {
  // Whether the main screen's frame is already on the screen: a directory
  // accepted in the dialog leaves it there.
  bool frameShown = false;
  for (;;) {
    s.fileCount = CountModuleFiles(s, s.settings.modPath);
    if (s.fileCount == 0) {
      // The directory lost its files while the program ran.
      frameShown = DirectoryDialog(s) == DirectoryOutcome::Changed || frameShown;
      continue;
    }
    ScanModDirectory(s, s.settings.modPath, s);
    s.pageNumber = 0;
    if (!frameShown) DrawMainFrame(s, RightTrimmed(s.settings.modPath));
    if (!note.empty()) ShowNote(s, note);
    note.clear();
    SetPointerPos(s, 50, 390);
    ShowPointer(s);
    SetPointerShape(s, 1);
    MusicService(s);
    const MainScreenOutcome outcome = RunMainScreen(s);
    MusicService(s);
    if (outcome == MainScreenOutcome::Quit) QuitProgram(s);
    frameShown = true;  // a rescan: the dialog left the frame on the screen
  }
}

}  // namespace

void InitTablesAndSound(State& s) {
  FillHitRects(s);
  FillTuneTable(s);
  FillClipTable(s);
  MusicInit(s, 1);  // from here on the timer interrupt is hooked
  int port = 0, irq = 0;
  VoiceInit(s, port, irq);  // 0, 0: search for the card
}

void ShutDownSound(State& s) {
  // The timer is unhooked first: MusicInit hooked it.
  MusicShutdown(s);
  VoiceStop(s);
  VoicesReset(s);
}

[[noreturn]] void QuitProgram(State& s) {
  PlayEffect(s, kEffectQuit);
  DrawPressed(s, kHitQuit);
  // The play list every play run leaves behind, and the run's settings.
  for (const std::string& name : {s.programDir + "QuibPlay.lst", s.programDir + kRunSettingsFile}) {
    if (!FileExists(s, name)) continue;
    uint16_t err = 0;
    s.m.dos.remove(name, err);
  }
  HidePointer(s);
  MusicShutdown(s);
  WaitSeconds(s, 1);
  VoiceStop(s);
  WaitSeconds(s, 1);
  VoicesReset(s);
  ResetPalette(s);
  SetTextMode(s);  // light grey on black
  StuffKeyboard(s, "Kill.exe\r");
  ClearScreen(s);
  s.m.exitProgram(0);
}

namespace {

// `ProgramDir`: the folder of the program's own file, where its settings,
// play list and data files are (empty when DOS does not give the path: they
// are then looked for in the current directory).
std::string FindProgramDir(State& s) {
  std::string buffer(80, ' ');
  int length = 0;
  GetProgramPath(s, buffer, length);
  const std::string path = buffer.substr(0, static_cast<size_t>(std::clamp(length, 0, 80)));
  int p = 0;
  RINSTR(path, "\\", p);
  return path.substr(0, static_cast<size_t>(std::max(p, 0)));
}

}  // namespace

int QuibMain(pc::Machine& m, const std::string& tail) {
  State s(m, common::TrimLeft(tail));

  // A mouse is required; without one nothing has been started yet.
  ClearScreen(s);
  if (MouseReset(s) == 0) {
    s.m.print("No mouse was found! A Mouse is required for Quib\r\n");
    s.m.exitProgram(0);
  }
  // The screen, the fonts, the tables and the sound players (from here on
  // the timer interrupt is hooked, and every way out shuts the sound down).
  SetGraphicsMode(s);
  GetRomFonts(s, s.fontRefs);
  InitTablesAndSound(s);
  // The settings beside the program's own file, after what an interrupted
  // save left behind is put right.
  s.settings.modPath = "C:\\";
  s.programDir = FindProgramDir(s);
  s.configFile = s.programDir + "QUIB.CFG";
  RecoverInterruptedSaves(s, s);
  LoadSettings(s, s.configFile);
  // A MOD directory with files in it, saved when the user had to type one.
  CheckModDirectory(s);
  ClearScreen(s);
  if (s.settingsDirty && !SaveSettings(s, s.configFile)) ShowNote(s, kNotSavedNote);
  BuildPlayerOptions(s);
  // No module read yet; the main screen starts on page 0.
  s.modTitle = {};
  s.instrumentNames = {};
  s.pageNumber = 0;
  // The title screen on a fresh start only; the effects' clips, then the
  // main screen's colours.
  if (s.commandTail.empty()) ShowTitleScreen(s);
  LoadClips(s);
  SetStartupPalette(s);
  // A play run goes on where its batch file says, or the user is welcomed.
  std::string note;
  if (!s.commandTail.empty() && s.commandTail[0] == 'S')
    note = Resume(s);
  else
    PlayEffect(s, kEffectWelcome);
  MainLoop(s, note);
  return 0;
}

}  // namespace quib
