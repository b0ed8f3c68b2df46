// The program-wide state. Each run of QUIB creates one afresh. Each
// subsystem declares its own part in its header; the state gathers them, so
// that a field is reached as s.field whichever part holds it. A procedure
// that needs only some parts takes those (the state converts to each); one
// that waits or draws while the background music plays takes the whole
// state, because the music service needs the tune library, the MIDI player,
// the FM voices and the card.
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
      : MachineRef(machine),
        SoundKit(machine),
        Toolkit(machine),
        SettingsState(machine),
        commandTail(std::move(tail)) {}

  std::string commandTail;  // leading blanks removed
  PlayerState player;       // the MIDI sequence player
  VoiceState voices;        // the FM voice manager
};

}  // namespace quib
