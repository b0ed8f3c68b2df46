// soundgen: writes the clip bank Sounds.000 — eight Creative Voice Files
// back to back, each synthesized here and each exactly the length the
// program's clip table gives it.
//
// Usage: soundgen <output file>
//
// A clip is the 26-byte voice-file header, then data blocks (type 1 sound
// data at a time constant, type 3 silence), then the terminator block 0.
// The last sound block of each clip is sized to fill the clip's budget
// exactly, so nothing needs padding.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/file_piece.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The clips' lengths, in bank order: clip i (0-7) is clip i + 1 of the
// bank's table.
size_t ClipLength(int i) { return static_cast<size_t>(quib::kClipLengths[static_cast<size_t>(i) + 1]); }
constexpr size_t kHeader = 26;
constexpr size_t kSoundOverhead = 6;  // type, 24-bit length, time constant, pack
constexpr size_t kTerminator = 1;

// Time constants: rate = 1 000 000 / (256 - tc).
constexpr uint8_t kTc22k = 211;  // 22 222 Hz, for short bright clips
constexpr uint8_t kTc11k = 165;  // 10 989 Hz
constexpr uint8_t kTc8k = 131;   //  8 000 Hz

double Rate(uint8_t tc) { return 1e6 / (256 - tc); }

// Deterministic white noise in -1..1, so every build writes the same bank.
struct Noise {
  uint32_t state = 0x1234567u;
  double next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
  }
};

// A two-pole resonant band-pass (state-variable filter).
struct BandPass {
  double low = 0, band = 0;
  double run(double in, double freq, double rate, double q) {
    const double f = 2 * std::sin(kPi * std::min(freq, rate / 6) / rate);
    low += f * band;
    const double high = in - low - band / q;
    band += f * high;
    return band;
  }
};

// A struck tone: a few partials, each with its own decay.
double Bell(double t, double freq, double decay) {
  if (t < 0) return 0;
  const double attack = std::min(1.0, t / 0.002);
  return attack * (std::sin(2 * kPi * freq * t) * std::exp(-t / decay) +
                   0.35 * std::sin(2 * kPi * freq * 2.0 * t) * std::exp(-t / (decay * 0.5)) +
                   0.12 * std::sin(2 * kPi * freq * 3.01 * t) * std::exp(-t / (decay * 0.3)));
}

// A band-limited-ish sawtooth (the first eight harmonics), for brass.
double Saw(double phase) {
  double v = 0;
  for (int h = 1; h <= 8; ++h) v += std::sin(2 * kPi * h * phase) / h;
  return v * 0.55;
}

double NoteHz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// A short fade at both ends so a block never starts or stops with a click.
void Fade(std::vector<double>& v, double rate, double seconds = 0.003) {
  const size_t n = std::min(v.size() / 2, static_cast<size_t>(rate * seconds));
  for (size_t i = 0; i < n; ++i) {
    const double g = static_cast<double>(i) / n;
    v[i] *= g;
    v[v.size() - 1 - i] *= g;
  }
}

// `n` samples of f(t) at the time constant's rate; with `peak` the result is
// scaled so that its loudest sample reaches it, which keeps the clips at
// one level without clipping.
std::vector<double> Render(size_t n, uint8_t tc, const std::function<double(double)>& f, double peak = 0) {
  std::vector<double> v(n);
  const double rate = Rate(tc);
  for (size_t i = 0; i < n; ++i) v[i] = f(i / rate);
  Fade(v, rate);
  double top = 0;
  for (double s : v) top = std::max(top, std::abs(s));
  if (peak > 0 && top > 0) {
    for (double& s : v) s *= peak / top;
  }
  return v;
}

class Clip {
 public:
  explicit Clip(size_t length) : length_(length) {
    const char ident[] = "Creative Voice File";
    bytes_.assign(ident, ident + 19);
    bytes_.push_back(0x1A);
    put16(kHeader);
    const uint16_t version = 0x010A;
    put16(version);
    put16(static_cast<uint16_t>(~version + 0x1234));
  }

  // Sound samples a block of that many would leave for the rest, after the
  // terminator.
  size_t room() const { return length_ - bytes_.size() - kSoundOverhead - kTerminator; }

  void sound(uint8_t tc, const std::vector<double>& samples) {
    bytes_.push_back(1);
    put24(samples.size() + 2);
    bytes_.push_back(tc);
    bytes_.push_back(0);  // pack 0: plain 8-bit unsigned PCM
    for (double s : samples) {
      const double v = std::clamp(s, -1.0, 1.0);
      bytes_.push_back(static_cast<uint8_t>(std::lround(128 + v * 127)));
    }
  }

  void silence(uint8_t tc, double seconds) {
    const auto n = static_cast<size_t>(seconds * Rate(tc));
    bytes_.push_back(3);
    put24(3);
    put16(static_cast<uint16_t>(n - 1));
    bytes_.push_back(tc);
  }

  std::vector<uint8_t> finish() {
    bytes_.push_back(0);
    if (bytes_.size() > length_) {
      std::fprintf(stderr, "soundgen: clip of %zu bytes overruns its %zu\n", bytes_.size(), length_);
      std::exit(1);
    }
    bytes_.resize(length_, 0);
    return bytes_;
  }

 private:
  void put16(size_t v) {
    bytes_.push_back(v & 0xFF);
    bytes_.push_back(v >> 8 & 0xFF);
  }
  void put24(size_t v) {
    put16(v & 0xFFFF);
    bytes_.push_back(v >> 16 & 0xFF);
  }

  size_t length_;
  std::vector<uint8_t> bytes_;
};

// Clip 1, start-up: a bright arpeggio rising over two octaves into a
// ringing major chord.
std::vector<uint8_t> StartupJingle() {
  Clip c(ClipLength(0));
  const int notes[] = {60, 64, 67, 72, 76, 79, 84};
  const double step = 0.11;
  c.sound(kTc11k, Render(
                      c.room(), kTc11k,
                      [&](double t) {
                        double v = 0;
                        for (int i = 0; i < 7; ++i) {
                          const double start = i * step;
                          const double decay = i == 6 ? 0.7 : 0.45;
                          v += Bell(t - start, NoteHz(notes[i]), decay) * (i == 6 ? 0.32 : 0.22);
                        }
                        // The whole jingle fades out at its end.
                        const double end = 2.25;
                        return v * std::clamp((end - t) / 0.4, 0.0, 1.0);
                      },
                      0.85));
  return c.finish();
}

// Clip 2, the title: a short rising whoosh of noise that lands on a chime.
// Half a second, so each of the title screen's flashes can start it anew.
std::vector<uint8_t> TitleWhoosh() {
  Clip c(ClipLength(1));
  Noise noise;
  BandPass bp;
  const double rate = Rate(kTc22k);
  c.sound(kTc22k, Render(
                      c.room(), kTc22k,
                      [&](double t) {
                        const double sweep = 300 * std::pow(14.0, std::min(t, 0.22) / 0.22);
                        const double swell = t < 0.18 ? t / 0.18 : std::exp(-(t - 0.18) / 0.05);
                        const double whoosh = bp.run(noise.next(), sweep, rate, 2.5) * swell * 0.9;
                        const double chime = (Bell(t - 0.16, 1318.5, 0.12) + 0.7 * Bell(t - 0.16, 1975.5, 0.09)) * 0.4;
                        return (whoosh + chime) * std::clamp((0.5 - t) / 0.06, 0.0, 1.0);
                      },
                      0.9));
  return c.finish();
}

// Clip 3 (kept in the bank, not played): a soft major-seventh swell.
std::vector<uint8_t> SoftPad() {
  Clip c(ClipLength(2));
  const int chord[] = {57, 61, 64, 68};
  c.sound(kTc11k, Render(
                      c.room(), kTc11k,
                      [&](double t) {
                        const double env = std::sin(kPi * std::clamp(t / 1.44, 0.0, 1.0));
                        double v = 0;
                        for (int n : chord) {
                          const double f = NoteHz(n);
                          v += std::sin(2 * kPi * f * t + 0.3 * std::sin(2 * kPi * 5 * t)) +
                               0.2 * std::sin(4 * kPi * f * t);
                        }
                        return v * env * 0.16;
                      },
                      0.6));
  return c.finish();
}

// Clip 4, tag / open: a short blip and a soft echo of it.
std::vector<uint8_t> Blip() {
  Clip c(ClipLength(3));
  auto pip = [](double t) {
    if (t < 0) return 0.0;
    const double f = 1500 + 500 * std::exp(-t / 0.01);
    return std::sin(2 * kPi * f * t) * std::exp(-t / 0.025);
  };
  c.sound(kTc22k, Render(
                      c.room(), kTc22k, [&](double t) { return 0.7 * pip(t) + 0.25 * pip(t - 0.11); }, 0.8));
  return c.finish();
}

// Clip 5, play: a "go" fanfare on a brassy saw, three quick pickups into a
// held, vibrating top note.
std::vector<uint8_t> Fanfare() {
  Clip c(ClipLength(4));
  struct Note {
    double start, length;
    int midi;
  };
  const Note notes[] = {{0.0, 0.14, 67}, {0.16, 0.14, 72}, {0.32, 0.14, 76}, {0.48, 1.35, 79}};
  double phase[4] = {0, 0, 0, 0};
  const double rate = Rate(kTc11k);
  c.sound(kTc11k, Render(
                      c.room(), kTc11k,
                      [&](double t) {
                        double v = 0;
                        for (int i = 0; i < 4; ++i) {
                          const Note& n = notes[i];
                          const double u = t - n.start;
                          if (u < 0 || u > n.length) continue;
                          const double vib =
                              i == 3 ? 1 + 0.006 * std::sin(2 * kPi * 5.5 * u) * std::min(1.0, u / 0.3) : 1;
                          phase[i] += NoteHz(n.midi) * vib / rate;
                          const double env = std::min(1.0, u / 0.02) * std::clamp((n.length - u) / 0.08, 0.0, 1.0);
                          // A fifth below doubles the held note for a fuller finish.
                          const double low = i == 3 ? 0.4 * std::sin(2 * kPi * phase[i] * 2.0 / 3.0) : 0;
                          v += (Saw(phase[i]) + low) * env * 0.45;
                        }
                        return v;
                      },
                      0.85));
  return c.finish();
}

// Clip 6, error: two low buzzes, the second lower and sagging.
std::vector<uint8_t> ErrorBuzz() {
  Clip c(ClipLength(5));
  auto buzz = [](double f0, double f1, double len) {
    double phase = 0;
    const double rate = Rate(kTc11k);
    return [=](double t) mutable {
      const double f = f0 + (f1 - f0) * std::min(1.0, t / len);
      phase += f / rate;
      const double sq = phase - std::floor(phase) < 0.5 ? 1.0 : -1.0;
      const double env = std::min(1.0, t / 0.01) * std::clamp((len - t) / 0.05, 0.0, 1.0);
      return sq * env * 0.45;
    };
  };
  const size_t first = 3800;
  c.sound(kTc11k, Render(first, kTc11k, buzz(155, 140, first / Rate(kTc11k))));
  c.silence(kTc11k, 0.07);
  const size_t second = c.room();
  c.sound(kTc11k, Render(second, kTc11k, buzz(130, 82, second / Rate(kTc11k))));
  return c.finish();
}

// Clip 7, click: a tiny tick of a few milliseconds.
std::vector<uint8_t> Tick() {
  Clip c(ClipLength(6));
  Noise noise;
  c.sound(kTc22k, Render(
                      c.room(), kTc22k,
                      [&](double t) {
                        return (0.5 * noise.next() * std::exp(-t / 0.0015) +
                                0.6 * std::sin(2 * kPi * 3200 * t) * std::exp(-t / 0.004));
                      },
                      0.7));
  return c.finish();
}

// Clip 8, quit: a falling two-tone, A then D, with a breath between.
std::vector<uint8_t> Goodbye() {
  Clip c(ClipLength(7));
  auto tone = [](double f, double len) {
    return [=](double t) {
      const double env = std::min(1.0, t / 0.005) * std::clamp((len - t) / 0.03, 0.0, 1.0);
      return (std::sin(2 * kPi * f * t) + 0.25 * std::sin(4 * kPi * f * t)) * env * 0.6;
    };
  };
  const size_t first = 1000;
  c.sound(kTc8k, Render(first, kTc8k, tone(880, first / Rate(kTc8k))));
  c.silence(kTc8k, 0.03);
  const size_t second = c.room();
  c.sound(kTc8k, Render(second, kTc8k, tone(587.3, second / Rate(kTc8k))));
  return c.finish();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: soundgen <output file>\n");
    return 2;
  }
  const std::vector<uint8_t> clips[8] = {StartupJingle(), TitleWhoosh(), SoftPad(), Blip(),
                                         Fanfare(),       ErrorBuzz(),   Tick(),    Goodbye()};
  const std::string path = argv[1];
  const std::string temp = path + ".tmp";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (f == nullptr) {
    std::perror(temp.c_str());
    return 1;
  }
  size_t total = 0;
  bool ok = true;
  for (const auto& clip : clips) {
    ok = ok && std::fwrite(clip.data(), 1, clip.size(), f) == clip.size();
    total += clip.size();
  }
  ok = std::fclose(f) == 0 && ok;
  // std::filesystem's rename replaces the file of a build before on Windows
  // too, where std::rename refuses.
  std::error_code ec;
  if (ok) std::filesystem::rename(temp, path, ec);
  if (!ok || ec) {
    std::perror(path.c_str());
    std::remove(temp.c_str());
    return 1;
  }
  std::printf("soundgen: %s, %zu bytes\n", path.c_str(), total);
  return 0;
}
