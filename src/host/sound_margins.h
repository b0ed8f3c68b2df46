// How much sound the window's ring holds beyond the device's period, and how
// that margin adapts (see audio_ring.h).
//
// The machine writes the ring once a device period, a lead before the device
// comes (refill_due.h), and the device takes whole periods: a machine that
// wakes late by S is covered when S < lead + the margin's whole periods.
// So each underrun raises the margin by a period at least: the first
// covers a stall of a period and the lead, the next two, and so on up to
// the ceiling, which covers the longest pauses measured on a virtual
// machine held by its hypervisor (77 ms) twice over. The floor is the
// quick output's latency on a calm machine; a long clean stretch brings the
// margin back to it a period at a time.
#pragma once
#include <cstddef>

#include "pc/mixer.h"

namespace host {

struct SoundMargin {
  size_t floor, step, ceiling;  // frames beyond a period
};

inline constexpr size_t kQuickPeriodFrames = 1024;
inline constexpr SoundMargin kQuickMargin{pc::Mixer::kRate * 15 / 1000, kQuickPeriodFrames, pc::Mixer::kRate / 5};
// The lead before the device's read at which the machine writes the ring.
inline constexpr unsigned kQuickLeadUs = 10000;

}  // namespace host
