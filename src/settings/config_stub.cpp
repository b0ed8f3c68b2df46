// Placeholder until this part is written; delete this file when it is.
#include <cstdlib>

#include "flow/state.h"
#include "pc/machine.h"
#include "settings/config.h"

namespace quib {

void LoadSettings(State& s, std::string_view name) {}
bool SaveSettings(State& s, std::string_view name) { return {}; }
void BuildPlayerOptions(State& s) {}
std::string SettingsFileText(const Settings& settings) { return {}; }

}  // namespace quib
