// QUIB.CFG and the player's option string.
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "common/machine_ref.h"

namespace quib {

struct Settings {
  std::string modPath = "C:\\";
  std::string frequency = "22000";
  std::string interrupt = "7";
  std::string dmaBuffer = "31000";
  std::string sbType = "SB PRO";
  std::string sbProFilter = "Off";
  std::string spectrumAnalyzer = "Off";
};

// The characters the command interpreter takes for redirection and pipes.
// A player setting goes into the batch file's player line as it is, so it
// never holds one: the field editor does not take them, and a value read
// from the file is cut at the first.
bool IsRedirectionChar(char c);
// A MOD directory the program can use: not empty, and without a
// redirection character. The directory goes into the same player line, and
// DOS's 8.3 cut turns "C:\CHIPTUNE>\" into a folder that exists, so a path
// holding one (read from the file as it stands, or typed at the start-up
// prompt) is no path: the start-up prompt asks for another.
bool IsUsableModPath(std::string_view path);

// The settings of a run and where they are kept, with the machine whose DOS
// reads and writes them.
struct SettingsState : virtual MachineRef {
  explicit SettingsState(pc::Machine& machine) : MachineRef(machine) {}
  Settings settings;
  std::string playerOptions;
  std::string programDir;
  std::string configFile;
  bool settingsDirty = false;
};

// The seven fields in the order of the file, for whatever reads or writes
// them.
std::array<std::string*, 7> FileOrder(Settings& t);
// The settings a QUIB.CFG text holds, the defaults for what it lacks, as
// read by others than the program (the launcher's --mods).
Settings SettingsFromText(std::string_view text);

void LoadSettings(SettingsState& s, std::string_view name);
// What the user is told when a save fails (the values stay in use).
constexpr char kNotSavedNote[] = "Settings could not be saved";
// True when the file was written; on failure the old file is left intact.
bool SaveSettings(SettingsState& s, std::string_view name);
void BuildPlayerOptions(SettingsState& s);
// The seven lines as written to the file.
std::string SettingsFileText(const Settings& settings);

// The input-field reader of the program's text files (QUIB.CFG and the play
// list): reads up to `count` fields from the file `name` into `out`. False
// when the file cannot be opened; a file that holds fewer fields gives
// fewer. Each field is at most kMaxFieldLength bytes (the rest is skipped).
bool ReadFields(MachineRef& s, std::string_view name, size_t count, std::vector<std::string>& out);
// The same rules over text in memory (for tests and for the reader itself).
std::vector<std::string> ParseFields(std::string_view text, size_t count);
constexpr size_t kMaxFieldLength = 255;

}  // namespace quib
