// QUIB.CFG and the player's option string.
#pragma once
#include <string>
#include <string_view>

namespace quib {

struct State;

struct Settings {
  std::string modPath = "C:\\";
  std::string frequency = "22000";
  std::string interrupt = "7";
  std::string dmaBuffer = "31000";
  std::string sbType = "SB PRO";
  std::string sbProFilter = "Off";
  std::string spectrumAnalyzer = "Off";
};

void LoadSettings(State& s, std::string_view name);
// True when the file was written; on failure the old file is left intact.
bool SaveSettings(State& s, std::string_view name);
void BuildPlayerOptions(State& s);
// The seven lines as written to the file.
std::string SettingsFileText(const Settings& settings);

}  // namespace quib
