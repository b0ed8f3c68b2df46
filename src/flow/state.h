// The program-wide state. Each run of QUIB creates one afresh; every Part
// of the program reads and writes it directly. Each subsystem declares its
// own part in its header; the state gathers them, so that a field is
// reached as s.field whichever part holds it.
#pragma once
#include <string>

#include "catalogue/modinfo.h"
#include "catalogue/scan.h"
#include "flow/playoff.h"
#include "mainscreen/events.h"
#include "music/music.h"
#include "settings/config.h"
#include "sfx/sfx.h"
#include "sounddrv/kit.h"
#include "toolkit/toolkit.h"

namespace pc {
class Machine;
}

namespace quib {

struct State : SoundKit, Toolkit, SettingsState, CatalogueState, MainScreenData, ModInfoState, TuneLibrary, ClipBank {
  State(pc::Machine& machine, std::string tail)
      : MachineRef(machine), SoundKit(machine), Toolkit(machine), commandTail(std::move(tail)) {}

  std::string commandTail;  // leading blanks removed
  PlayerState player;       // the MIDI sequence player
  VoiceState voices;        // the FM voice manager
};

}  // namespace quib
