// The analysis of what was heard: a recording followed through the
// reference it should sound like (the headless recording of the same
// session, or a player's own render), and silences inside sound with no
// reference at all. Kept apart from the recorder so that a test can hand
// it made-up recordings whose faults are known.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace heard {

constexpr int kRate = 44100;

// Where a block of the recording lies in the reference: ref = rec + off.
struct Aligned {
  size_t rec;
  long off;
};

struct Silence {
  size_t at;      // the recording's frame it begins at
  size_t frames;  // how long
};

struct Cut {
  size_t at;     // the recording's frame after which music is missing
  long frames;   // how much of the reference was skipped
  size_t refAt;  // from where
};

struct Analysis {
  bool found = false;  // the recording sounds like the reference at all
  size_t from = 0;     // the first frame followed (a second after the first sound)
  double firstError = 0;
  std::vector<Silence> silences;  // 2 ms or more of zeros where the reference sounds
  std::vector<Cut> cuts;          // the reference skipped ahead over sound
  size_t quietSkips = 0;          // ... over silence alone (a ring's trim, a device closed on silence)
  size_t lost = 0;                // blocks of sound matched nowhere
  double pitch = 0;               // relative: +0.001 plays the reference 0.1 % fast (sharp)
  double steepest = 0;            // the largest drift over any 10 s within a stretch
  size_t steepestAt = 0;          // from where
  std::vector<Aligned> aligned;
};

// Both the left channel at kRate.
Analysis Analyze(const std::vector<int16_t>& rec, const std::vector<int16_t>& ref);

// Runs of 2 ms or more of zeros from frame `from` on, with sound within
// 10 ms on both sides.
std::vector<Silence> HolesInSound(const std::vector<int16_t>& v, size_t from);

}  // namespace heard
