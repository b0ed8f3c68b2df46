// What a start does about saves that an earlier run did not finish (the
// session was killed, or the machine lost power, in the middle of one).
#pragma once
#include <string>

#include "common/machine_ref.h"

namespace quib {

struct SettingsState;

// QUIB.CFG, the play list, the run's settings and the batch file are each
// written to a temporary file and renamed over the old one. A temporary settings file
// that is complete while QUIB.CFG is missing is the last save: it becomes
// QUIB.CFG. Every other temporary file left behind is removed. Called once
// `ProgramDir` and `ConfigFile` are known, before the settings are read.
void RecoverInterruptedSaves(MachineRef& dos, const SettingsState& where);

// Whether `text` is a whole settings file: seven lines, each ended.
bool CompleteSettingsText(const std::string& text);

}  // namespace quib
