// The settings dialog, its field editor and the current-settings panel.
#pragma once
#include <string>
#include <string_view>

namespace quib {

struct State;

void ChangeSettings(State& s, std::string_view configFile);
void EditField(State& s, std::string& text, int y, int& x);
// serviceMusic false: the main screen layout's variant, without the call.
void DrawSettingsPanel(State& s, bool serviceMusic = true);

}  // namespace quib
