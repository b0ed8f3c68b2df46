// The play hand-off. The program does not play the tagged files itself and
// does not stay in memory while they play: it writes the play list and a
// three-line batch file for one song, leaves "0" and Enter in the keyboard
// buffer for the command interpreter and ends. The batch file runs the
// player and then starts the program again with a command tail that says
// where the play run stands; the restarted program pauses, writes the batch
// file for the next song and ends again.
#include "flow/playoff.h"

#include <optional>
#include <string>
#include <vector>

#include "catalogue/formats.h"
#include "catalogue/scan.h"
#include "common/text.h"
#include "dosio/dosfiles.h"
#include "dosio/strings.h"
#include "flow/quib.h"
#include "flow/recover.h"
#include "flow/state.h"
#include "mainscreen/note.h"
#include "music/music.h"
#include "pc/machine.h"
#include "settings/config.h"
#include "sfx/sfx.h"
#include "toolkit/display.h"
#include "toolkit/input.h"
#include "toolkit/text.h"

namespace quib {

namespace {

constexpr char kPlayList[] = "QuibPlay.Lst";
constexpr char kBatchFile[] = "0.bat";
// Far more than seven lines of settings ever take.
constexpr size_t kMaxRunSettingsBytes = 8 * 1024;

// "0.bat" in the current directory, where the command interpreter finds it.
std::string BatchFileName(MachineRef& s) {
  std::string dir = s.m.dos.currentDir();
  if (dir.empty() || dir.back() != '\\') dir += '\\';
  return dir + kBatchFile;
}

enum class PauseOutcome { Abort, Jump, Go };

PauseOutcome Pause(State& s, const std::string& song, const std::string& current, const std::string& count) {
  DrawNotePanel(s);
  s.tuneBoxShown = false;  // the panel lies over it until it is erased
  Text16(s, "Pausing.... 4 Seconds", 7, 410, 0);
  Text16(s, "Press ESC to Abort or J to Jump to next song", 7, 435, 11, 7);
  // A module of another format than MOD is named with its own extension.
  const std::string file = IsModName(song) ? song + ".Mod" : song;
  Text16(s, "Next Song: " + file + "   Song (" + current + " of " + count + ")", 7, 460, 0);
  for (int k = 1; k <= 4; ++k) {
    int ascii = 0, scan = 0;
    PollKey(s, ascii, scan);
    if (ascii == 27 && scan == 1) {
      FillBox(s, 0, 400, 350, 480, 0);
      return PauseOutcome::Abort;
    }
    if (scan == 0x24 && (ascii == 'j' || ascii == 'J')) return PauseOutcome::Jump;
    FillBox(s, 100, 410, 110, 422, 15);
    Text16(s, std::to_string(4 - k), 102, 410, 0);
    WaitSeconds(s, 1);
  }
  return PauseOutcome::Go;
}

// One part of a resume tail: a decimal number, blanks around it allowed,
// within the 16-bit range the numbers are kept in.
bool TailNumber(std::string_view part, int& value) {
  const std::string text = common::Trim(part);
  size_t i = 0;
  const size_t n = text.size();
  if (i >= n) return false;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  if (i >= n) return false;
  long v = 0;
  for (; i < n; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
    if (v > 32768) return false;
  }
  if (negative) v = -v;
  if (v < -32768 || v > 32767) return false;
  value = static_cast<int>(v);
  return true;
}

// The song is handed over: the program ends and the batch file runs.
[[noreturn]] void HandOverSong(State& s) {
  HidePointer(s);
  MusicShutdown(s);
  WaitSeconds(s, 2);
  VoiceStop(s);
  VoicesReset(s);
  SetTextMode(s);  // light grey on black
  ClearScreen(s);
  StuffKeyboard(s, "0\r ");
  s.m.exitProgram(0);
}

}  // namespace

bool ParseResumeTail(const std::string& tail, int& tune, int& cursor, int& next, int& count) {
  // Taken apart from the right: count, next, cursor, tune. What stands
  // before the first number (the "S") is never read.
  std::string rest = tail;
  int values[4] = {0, 0, 0, 0};
  for (int i = 3; i >= 0; --i) {
    int p = 0;
    RINSTR(rest, ".", p);
    if (p <= 0) return false;
    if (!TailNumber(std::string_view(rest).substr(static_cast<size_t>(p)), values[i])) return false;
    rest = rest.substr(0, static_cast<size_t>(p - 1));
  }
  tune = values[0];
  cursor = values[1];
  next = values[2];
  count = values[3];
  return true;
}

std::optional<std::string> PlayerCommandLine(const SettingsState& s, const std::string& song) {
  // The interpreter would take a redirection or pipe in the data for its
  // own (and create the file it names), and a line end or Ctrl-Z would end
  // the line or the batch file: the only ones the line holds are its own.
  auto plain = [](const std::string& data) {
    for (char c : data)
      if (IsRedirectionChar(c) || IsControlChar(std::string_view(&c, 1))) return false;
    return true;
  };
  if (!plain(s.settings.modPath) || !plain(song) || !plain(s.playerOptions)) return std::nullopt;
  // A MOD file by its base, a module of another format by its whole name.
  const std::string extension = IsModName(song) ? ".MOD " : " ";
  return "Wowii " + RightTrimmed(s.settings.modPath + song) + extension + s.playerOptions + " >nul";
}

void WriteRunSettings(State& s) {
  const std::string name = s.programDir + kRunSettingsFile;
  if (WriteFileAtomic(s, name, SettingsFileText(s.settings))) return;
  // A record of an earlier run must not stand for this one.
  uint16_t err = 0;
  if (FileExists(s, name)) s.m.dos.remove(name, err);
}

void LoadRunSettings(State& s) {
  const std::string name = s.programDir + kRunSettingsFile;
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(s, name, 0, kMaxRunSettingsBytes + 1, bytes) || bytes.size() > kMaxRunSettingsBytes ||
      !CompleteSettingsText(std::string(bytes.begin(), bytes.end())))
    return;
  LoadSettings(s, name);
  BuildPlayerOptions(s);
}

void StartPlayRun(State& s) {
  std::string text;
  int count = 0;
  for (const std::string& name : TaggedNames(s)) {
    ++count;
    text += name + "\r\n";
  }
  const bool written = WriteFileAtomic(s, s.programDir + kPlayList, text);
  if (count == 0) return;  // nothing tagged
  if (!written) {
    ShowNote(s, "Cannot write QuibPlay.Lst - play run ended");
    return;
  }
  WriteRunSettings(s);
  PlayEffect(s, kEffectPlaySong);
  ContinuePlayRun(s, 1, count);
}

void ContinuePlayRun(State& s, int next, int count) {
  // A run that cannot go on (the play list has gone or is short, the batch
  // file cannot be written) ends with a note in the panel's place.
  for (int current = next; current <= count; ++current) {
    std::vector<std::string> names;
    if (!ReadFields(s, s.programDir + kPlayList, static_cast<size_t>(current), names) ||
        names.size() < static_cast<size_t>(current)) {
      ShowNote(s, "Play list is missing - play run ended");
      return;
    }
    const std::string song = names.back();
    const std::string countText = std::to_string(count);
    const std::optional<std::string> playerLine = PlayerCommandLine(s, song);
    if (!playerLine) {
      ShowNote(s, "Cannot play that name - play run ended");
      return;
    }
    const std::string batch = "Echo off\r\n" + *playerLine + "\r\n" + "Quib S." + std::to_string(s.tuneNumber) + "." +
                              std::to_string(s.cursorIndex) + "." + std::to_string(current + 1) + "." + countText +
                              "\r\n";
    if (!WriteFileAtomic(s, BatchFileName(s), batch)) {
      ShowNote(s, "Cannot write 0.bat - play run ended");
      return;
    }
    // The first song of a run has no pause; J skips the song announced.
    if (current > 1) {
      const PauseOutcome outcome = Pause(s, song, std::to_string(current), countText);
      if (outcome == PauseOutcome::Abort) return;
      if (outcome == PauseOutcome::Jump) continue;
    }
    HandOverSong(s);
  }
  FillBox(s, 0, 400, 350, 480, 0);  // erases a pause panel
}

}  // namespace quib
