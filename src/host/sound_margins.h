// How much sound the window's ring holds beyond the device's period, and how
// that margin adapts (see audio_ring.h).
//
// The machine writes the ring once a device period, a lead before the device
// comes (refill_due.h), and the device takes whole periods: a machine that
// wakes late by S is covered when S < lead + the margin's whole periods.
// So each underrun raises the margin by a step (23 ms) at least: the first
// covers a stall of a step and the lead, the next of two, and so on up to
// the ceiling, which covers the longest pauses measured on a virtual
// machine held by its hypervisor (77 ms) twice over. The floor is the
// quick output's latency on a calm machine; a long clean stretch brings the
// margin back to it by the same step, a minute at a time.
#pragma once
#include <cstddef>
#include <string_view>

#include "pc/mixer.h"

namespace host {

struct SoundMargin {
  size_t floor, step, ceiling;  // frames beyond a period
};

// The quick output: its period, its margin, and the lead before the
// device's read at which the machine writes the ring.
struct QuickSound {
  size_t periodFrames;
  SoundMargin margin;
  unsigned leadUs;
};

// A click is heard after about the sound server's buffer, the lead, the
// period and the margin (35 + 8 + 11.6 + 10 ms, less what the server holds
// below its target: 61 ms heard, median). A lead of 6 ms and a floor of 7
// left holes on a calm machine. A period of 1024 frames made the path's
// own part twice as long (85 ms heard) for about 40 fewer wakes a second
// of each thread.
inline constexpr QuickSound kQuickSound{512, {pc::Mixer::kRate * 10 / 1000, 1024, pc::Mixer::kRate / 5}, 8000};
// SDL's dummy and disk drivers play nothing and pace their reads by whole
// milliseconds: 512 frames (11.6 ms) came every 11 ms there, 5 % fast, and
// left a gap every 56 ms. They keep 1024 frames (1 % fast, which the ring's
// clocks take in) and a wider margin than a device that is heard: it covers
// the fill's dip while the ring learns that, and the machine held up while
// it hands the sound over to the player (15 ms left a hole there now and
// then on a loaded machine). Nothing is heard, so the latency costs nothing.
inline constexpr QuickSound kWholeMsQuickSound{1024, {pc::Mixer::kRate * 30 / 1000, 1024, pc::Mixer::kRate / 5}, 10000};
// The quick output for SDL's audio driver of that name (null: none yet).
inline const QuickSound& QuickSoundFor(const char* driver) {
  const std::string_view d = driver ? driver : "";
  return d == "dummy" || d == "disk" ? kWholeMsQuickSound : kQuickSound;
}
// The sound server's buffer for the quick output, in ms. It starts at the
// period SDL's thread writes and 23 ms beyond it (35 ms), the slack the
// 1024-frame period had with 46 ms and openmpt123 --buffer 46 --period 23
// has, and widens by a period, once, when the device is seen to come later
// than that (its stream ran dry in the server), as a sound server widens
// the buffer of a device it finds running dry. (The device is opened again
// for it, and the switch is heard as one short silence: the buffer's
// growth is sound the machine has not made yet.) Started at 23 ms, a click
// was heard after 50 ms instead of 61; but that buffer ran dry on this
// machine within minutes even when calm, and three times under load before
// the device came late enough to be seen: more silences than 11 ms of
// latency are worth.
struct ServerBuffer {
  unsigned startMs, stepMs, ceilingMs;
  // The next wider buffer after `ms` (`ms` itself at the ceiling).
  constexpr unsigned widerThan(unsigned ms) const { return ms + stepMs < ceilingMs ? ms + stepMs : ceilingMs; }
};
inline constexpr ServerBuffer kQuickServer{35, 12, 47};

}  // namespace host
