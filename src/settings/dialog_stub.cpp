// Placeholder until this part is written; delete this file when it is.
#include <cstdlib>

#include "flow/state.h"
#include "pc/machine.h"
#include "settings/dialog.h"

namespace quib {

void ChangeSettings(State& s, std::string_view configFile) {}
void EditField(State& s, std::string& text, int y, int& x) {}
void DrawSettingsPanel(State& s, bool serviceMusic) {}

}  // namespace quib
