// The demo modules' instruments, synthesised: single-cycle waveforms with
// their envelopes baked in and a looped sustain, plucked strings, and drums
// made of noise and falling sine sweeps.
#pragma once
#include <string>

#include "modfile.h"

namespace modgen {

// Melodic samples: a period of 32 bytes (C-2 sounds as middle C, note 60),
// 64 bytes for the bass (C-2 is note 48) or 16 bytes (note 72).
Sample SquareLead(const std::string& name, double duty = 0.5);
Sample SawLead(const std::string& name);
Sample Flute(const std::string& name, int cycle = 32);
Sample Organ(const std::string& name);
Sample Pad(const std::string& name);
Sample Bass(const std::string& name);
Sample Pluck(const std::string& name, double brightness, double seconds, int cycle = 32);

// Drums, made at twice the rate so they are played at C-3.
Sample Kick(const std::string& name);
Sample Snare(const std::string& name);
Sample HiHat(const std::string& name, double seconds);
Sample Crash(const std::string& name);

}  // namespace modgen
