/*
 * Builds each instrument of the demo modules as signed 8-bit sample data from sums of sines, noise
 * and exponential decays. Most sustained voices turn harmonic amplitudes into one period with
 * Cycle, which Enveloped repeats under an attack and decay and then as a steady loop; Pad writes
 * its own loop. Plucks and drums are summed with their decay built in and set no loop. All work in
 * doubles and end in ToBytes, so levels inside a function matter only relative to each other. The
 * period length and baseNote have to agree, or the instrument sounds in the wrong octave.
 */
#include "synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace modgen {

namespace {

// Period 428 on a PAL Amiga: 7 093 789.2 / (2 x 428) samples a second.
constexpr double kRateC2 = 7093789.2 / 856.0;
constexpr double kRateC3 = 2 * kRateC2;

std::vector<int8_t> ToBytes(std::vector<double> v, double peak = 0.95) {
  // Starts just above zero so that silent input gives zeros rather than a division by zero.
  double mx = 1e-9;
  for (double x : v) mx = std::max(mx, std::abs(x));
  std::vector<int8_t> out(v.size());
  // The loudest sample lands on peak * 127, which is 121 at 0.95. The clamp keeps both signs
  // within 127, so -128 never appears.
  for (size_t i = 0; i < v.size(); ++i)
    out[i] = static_cast<int8_t>(std::clamp(std::lround(v[i] / mx * peak * 127.0), -127L, 127L));
  return out;
}

// One period of `len` samples from harmonic amplitudes (sine phase).
std::vector<double> Cycle(int len, const std::vector<double>& harmonics) {
  std::vector<double> c(len, 0.0);
  // Entry 0 is the fundamental, hence k + 1. Each harmonic fits len a whole number of times, so
  // periods can be laid end to end without a step.
  for (int i = 0; i < len; ++i)
    for (size_t k = 0; k < harmonics.size(); ++k) c[i] += harmonics[k] * std::sin(2 * M_PI * (k + 1) * i / len);
  return c;
}

// A looped instrument: `attackCycles` rising to full, `decayCycles` falling
// to `sustain`, then `loopCycles` at `sustain`, looped.
Sample Enveloped(const std::string& name, const std::vector<double>& cycle, int attackCycles, int decayCycles,
                 double sustain, int loopCycles, int baseNote) {
  const int len = static_cast<int>(cycle.size());
  std::vector<double> v;
  int total = attackCycles + decayCycles;
  for (int n = 0; n < total * len; ++n) {
    double t = static_cast<double>(n) / len;
    // When the loop takes over, the decay still has about 5% of its drop left, exp(-3): with
    // sustain 0.6 it has reached 0.62.
    double env = t < attackCycles
                     ? t / std::max(attackCycles, 1)
                     : sustain + (1 - sustain) * std::exp(-3.0 * (t - attackCycles) / std::max(decayCycles, 1));
    v.push_back(cycle[n % len] * env);
  }
  for (int n = 0; n < loopCycles * len; ++n) v.push_back(cycle[n % len] * sustain);
  Sample s;
  s.name = name;
  s.data = ToBytes(v);
  // A whole number of periods, so the loop starts at phase zero and joins its own end. SquareLead
  // has 82 * 32 = 2624 samples of envelope, then 512 looped.
  s.loopStart = total * len;
  s.loopLength = loopCycles * len;
  s.baseNote = baseNote;
  return s;
}

// Deterministic white noise.
struct Noise {
  uint32_t state = 12345;
  double next() {
    state = state * 1664525u + 1013904223u;
    // The top 24 bits over 2^23 run from 0 to just under 2, so the result lies from -1 to just
    // under 1.
    return static_cast<double>(state >> 8) / (1 << 23) - 1.0;
  }
};

}  // namespace

Sample SquareLead(const std::string& name, double duty) {
  std::vector<double> h;
  // Harmonics of a pulse wave: at duty 0.5 the even ones vanish. The last factor tapers the upper
  // ones towards the cut at 12.
  for (int k = 1; k <= 12; ++k) h.push_back(std::sin(M_PI * k * duty) / k * (1.0 - k / 14.0));
  return Enveloped(name, Cycle(32, h), 2, 80, 0.6, 16, 60);
}

Sample SawLead(const std::string& name) {
  std::vector<double> h;
  for (int k = 1; k <= 14; ++k) h.push_back(1.0 / k * (1.0 - k / 16.0));
  return Enveloped(name, Cycle(32, h), 2, 120, 0.55, 16, 60);
}

int BaseFor(int cycle) { return cycle == 16 ? 72 : cycle == 64 ? 48 : 60; }

Sample Flute(const std::string& name, int cycle) {
  int scale = cycle < 32 ? 32 / cycle : 1;  // shorter periods: more of them, same time
  return Enveloped(name, Cycle(cycle, {1.0, 0.25, 0.08, 0.03}), 24 * scale, 40 * scale, 0.85, 16 * scale,
                   BaseFor(cycle));
}

Sample Organ(const std::string& name) {
  return Enveloped(name, Cycle(32, {1.0, 0.6, 0.0, 0.35, 0.0, 0.2, 0.0, 0.12}), 3, 20, 0.8, 16, 60);
}

Sample Pad(const std::string& name) {
  // Two saws 1/128 apart in a 4096-byte loop that holds whole periods of
  // both: a slow chorus that loops without a seam.
  const int loop = 4096, attack = 4096;
  std::vector<double> v;
  for (int n = 0; n < attack + loop; ++n) {
    double x = 0;
    for (int k = 1; k <= 10; ++k) {
      double a = 1.0 / std::pow(k, 1.4);
      x += a * std::sin(2 * M_PI * k * 128.0 * n / loop) + a * std::sin(2 * M_PI * k * 129.0 * n / loop);
    }
    double env = n < attack ? static_cast<double>(n) / attack : 1.0;
    v.push_back(x * env);
  }
  Sample s;
  s.name = name;
  s.data = ToBytes(v, 0.9);
  // The attack also holds whole periods of both saws, so it meets the loop in phase.
  s.loopStart = attack;
  s.loopLength = loop;
  s.baseNote = 60;
  return s;
}

Sample Bass(const std::string& name) {
  std::vector<double> h;
  for (int k = 1; k <= 16; ++k) h.push_back((k % 2 ? 1.0 : 0.55) / k * std::exp(-k / 6.0));
  return Enveloped(name, Cycle(64, h), 1, 40, 0.7, 8, 48);
}

Sample Pluck(const std::string& name, double brightness, double seconds, int cycle) {
  // Each harmonic dies away faster than the one below it, as on a string.
  const int len = cycle;
  // Cut down to whole periods at the C-2 rate.
  int total = static_cast<int>(seconds * kRateC2) / len * len;
  std::vector<double> v(total, 0.0);
  // Stays below half the period length, the highest harmonic the samples can hold.
  for (int k = 1; k < len / 2; ++k) {
    double amp = std::pow(brightness, k - 1) / k;
    // For one second the fundamental's time constant is 0.45 s and the fifth harmonic's 0.19 s.
    double tau = seconds * 0.45 / (1.0 + 0.35 * (k - 1));
    for (int n = 0; n < total; ++n) {
      double t = n / kRateC2;
      v[n] += amp * std::exp(-t / tau) * std::sin(2 * M_PI * k * n / len + 0.3 * k);
    }
  }
  for (int n = 0; n < 16 && n < total; ++n) v[n] *= n / 16.0;  // no click
  Sample s;
  s.name = name;
  s.data = ToBytes(v);
  s.baseNote = BaseFor(cycle);
  return s;
}

Sample Kick(const std::string& name) {
  int total = static_cast<int>(0.32 * kRateC3);
  std::vector<double> v(total);
  double phase = 0;
  for (int n = 0; n < total; ++n) {
    double t = n / kRateC3;
    double f = 48 + 140 * std::exp(-t / 0.035);
    // The phase is accumulated because the pitch falls from 188 towards 48 Hz; sin(2 * pi * f * t)
    // would bend the sweep wrongly.
    phase += 2 * M_PI * f / kRateC3;
    v[n] = std::sin(phase) * std::exp(-t / 0.11) + (t < 0.003 ? 0.4 : 0.0);
  }
  Sample s;
  s.name = name;
  s.data = ToBytes(v);
  s.baseNote = 48;  // played at C-3: 72 in the note language
  return s;
}

Sample Snare(const std::string& name) {
  int total = static_cast<int>(0.25 * kRateC3);
  std::vector<double> v(total);
  Noise noise;
  double lp = 0;
  for (int n = 0; n < total; ++n) {
    double t = n / kRateC3;
    double x = noise.next();
    // A one-pole low-pass takes the edge off the noise; the 185 Hz body added below dies away
    // sooner than the noise.
    lp += 0.5 * (x - lp);
    v[n] = lp * 0.9 * std::exp(-t / 0.07) + 0.6 * std::sin(2 * M_PI * 185 * t) * std::exp(-t / 0.03);
  }
  Sample s;
  s.name = name;
  s.data = ToBytes(v);
  s.baseNote = 48;
  return s;
}

Sample HiHat(const std::string& name, double seconds) {
  int total = static_cast<int>(seconds * kRateC3);
  std::vector<double> v(total);
  Noise noise;
  noise.state = 777;
  double prev = 0;
  for (int n = 0; n < total; ++n) {
    double t = n / kRateC3;
    double x = noise.next();
    v[n] = (x - prev) * std::exp(-t / (seconds / 5));  // first difference: only the hiss
    prev = x;
  }
  Sample s;
  s.name = name;
  s.data = ToBytes(v, 0.8);
  s.baseNote = 48;
  return s;
}

Sample Crash(const std::string& name) {
  int total = static_cast<int>(1.4 * kRateC3);
  std::vector<double> v(total);
  Noise noise;
  noise.state = 4242;
  double prev = 0;
  for (int n = 0; n < total; ++n) {
    double t = n / kRateC3;
    double x = noise.next();
    // Subtracting only part of the previous value keeps more low end than the hi-hat has, and the
    // 2 ms ramp softens the onset.
    v[n] = (x - 0.6 * prev) * std::exp(-t / 0.45) * std::min(1.0, t / 0.002);
    prev = x;
  }
  Sample s;
  s.name = name;
  s.data = ToBytes(v, 0.8);
  s.baseNote = 48;
  return s;
}

}  // namespace modgen
