// The sound figures of the machine's output: the background tunes' levels
// and the offset they carry, and what is heard where the front end lets go
// of the sound. The tunes are played alone on the machine twice, with the
// line output's coupling capacitor and without it (the output as it was
// before the coupling, the peer of this benchmark); the ratio of the worst
// offsets comes last.
//
// Usage: bench_sound_levels [TUNE ...]   (default: all 38)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "flow/state.h"
#include "host/script.h"
#include "host/session.h"
#include "host/wav.h"
#include "music/music.h"
#include "pc/machine.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;
constexpr double kRate = pc::Mixer::kRate;

double Db(double v) { return 20 * std::log10(std::max(v, 1e-9) / 32768.0); }

struct Figures {
  double rms = 0;        // over the whole tune
  double worstMean = 0;  // the largest one-second mean, anywhere
  double below20 = 0;    // share of the energy below 20 Hz
};

// A second-order low-pass (Butterworth) at `hz`.
struct LowPass {
  double b0, b1, b2, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  explicit LowPass(double hz) {
    const double w = std::tan(M_PI * hz / kRate), q = std::sqrt(0.5);
    const double n = 1 / (1 + w / q + w * w);
    b0 = w * w * n, b1 = 2 * b0, b2 = b0, a1 = 2 * (w * w - 1) * n, a2 = (1 - w / q + w * w) * n;
  }
  double step(double x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1, x1 = x, y2 = y1, y1 = y;
    return y;
  }
};

Figures Measure(const std::vector<double>& mono) {
  Figures f;
  double sum = 0, low = 0;
  LowPass a(20), b(20);  // fourth order
  for (double v : mono) {
    sum += v * v;
    const double l = b.step(a.step(v));
    low += l * l;
  }
  f.rms = Db(std::sqrt(sum / std::max<size_t>(mono.size(), 1)));
  f.below20 = sum > 0 ? low / sum : 0;
  std::vector<double> cum(mono.size() + 1, 0);
  for (size_t i = 0; i < mono.size(); ++i) cum[i + 1] = cum[i] + mono[i];
  const size_t w = static_cast<size_t>(kRate);
  double worst = 0;
  for (size_t i = 0; i + w <= mono.size(); i += w / 100) worst = std::max(worst, std::fabs(cum[i + w] - cum[i]) / w);
  f.worstMean = Db(worst);
  return f;
}

std::vector<double> RenderTune(const std::vector<uint8_t>& file, int t, bool acCoupled) {
  pc::MachineConfig config;
  config.acCoupled = acCoupled;
  pc::Machine m(config, nullptr);
  quib::State s(m, "");
  quib::FillTuneTable(s);
  std::vector<double> mono;
  bool on = false;
  m.mixer.sink = [&](const int16_t* p, size_t n) {
    if (!on) return;
    for (size_t i = 0; i < n; ++i) mono.push_back(0.5 * (p[2 * i] + p[2 * i + 1]));
  };
  if (quib::MusicInit(s, 1) != 0) return mono;
  m.mixer.catchUp();
  on = true;
  const size_t start = static_cast<size_t>(s.tuneTable[t].start) - 1;
  if (quib::PlayMusic(s, file.data() + start, static_cast<size_t>(s.tuneTable[t].length)) != 1) return mono;
  const uint64_t limit = m.clock.now() + 700000000ull;
  while (s.player.playing && m.clock.now() < limit) {
    m.delayMicroseconds(1000);
    quib::MusicCheckPoint(s);
  }
  m.mixer.catchUp();
  return mono;
}

// A session on the main screen with the music, pressing Play Song (a
// silent module tagged) or Quit at `at` seconds: the loudest sample in the
// four seconds after the sound was let go, and the worst one-second mean of
// the whole recording.
void HandOff(const std::string& what, double at, const std::string& press, double& step, double& mean) {
  const std::string dir = testsupport::MakeTempDir("quibsound");
  fs::create_directories(dir + "/c");
  std::string silent(1084 + 1024, '\0');
  silent[950] = 1;
  silent.replace(1080, 4, "M.K.");
  std::ofstream(dir + "/c/AAQUIET.MOD", std::ios::binary) << silent;
  host::SessionOptions o;
  o.driveC = dir + "/c";
  o.echoTranscript = false;
  o.recordFile = dir + "/s.wav";
  o.hasScript = true;
  o.tail = "X";
  std::string script = "wait " + std::to_string(at) + "\n" + press + "\n";
  for (int i = 0; i < 140; ++i) script += "shot look.png\n";  // 7 s, a look every 50 ms
  int line = 0;
  std::string error;
  host::ParseScript(script, o.script, line, error);
  double text = -1;
  o.onShot = [&](const std::string&, pc::Machine& m) {
    if (text < 0 && m.vga.mode() != pc::VideoMode::Graphics640x480) text = static_cast<double>(m.clock.now()) / 1e6;
  };
  host::RunSession(o);
  std::vector<int16_t> stereo;
  int rate = 0;
  host::ReadWav(o.recordFile, stereo, rate);
  std::vector<double> mono(stereo.size() / 2);
  for (size_t i = 0; i < mono.size(); ++i) mono[i] = 0.5 * (stereo[2 * i] + stereo[2 * i + 1]);
  double peak = 0;
  for (size_t i = static_cast<size_t>(text * kRate); i < std::min(mono.size(), static_cast<size_t>((text + 4) * kRate));
       ++i)
    peak = std::max(peak, std::fabs(mono[i]));
  step = Db(peak);
  mean = Measure(mono).worstMean;
  std::printf("  %-10s at %4.1f s: let go at %6.2f s, loudest after it %6.1f dBFS, worst one-second mean %6.1f dBFS\n",
              what.c_str(), at, text, step, mean);
  testsupport::RemoveTree(dir);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> tunes;
  for (int i = 1; i < argc; ++i) tunes.push_back(std::atoi(argv[i]));
  if (tunes.empty())
    for (int t = 1; t <= 38; ++t) tunes.push_back(t);
  std::ifstream f(fs::path(QUIB_DATA_DIR) / "QUIB" / "Music.000", std::ios::binary);
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(f)), {});
  if (file.size() != 705932) {
    std::fprintf(stderr, "bench_sound_levels: no Music.000 in %s\n", QUIB_DATA_DIR);
    return 1;
  }

  std::printf("Tunes played alone: RMS over the whole tune, worst one-second mean, energy below 20 Hz\n");
  std::printf("  tune   RMS dBFS | AC-coupled: mean dBFS  <20 Hz | DC-coupled: mean dBFS  <20 Hz\n");
  std::vector<double> levels;
  double worstAc = -200, worstDc = -200, lowAc = 0, lowDc = 0;
  for (int t : tunes) {
    const Figures ac = Measure(RenderTune(file, t, true)), dc = Measure(RenderTune(file, t, false));
    levels.push_back(ac.rms);
    worstAc = std::max(worstAc, ac.worstMean), worstDc = std::max(worstDc, dc.worstMean);
    lowAc = std::max(lowAc, ac.below20), lowDc = std::max(lowDc, dc.below20);
    std::printf("  %4d   %8.2f | %21.1f  %5.2f %% | %21.1f  %5.2f %%\n", t, ac.rms, ac.worstMean, 100 * ac.below20,
                dc.worstMean, 100 * dc.below20);
  }
  std::vector<double> sorted = levels;
  std::sort(sorted.begin(), sorted.end());
  const size_t n = sorted.size();
  const double median = n % 2 ? sorted[n / 2] : 0.5 * (sorted[n / 2 - 1] + sorted[n / 2]);
  double spread = 0;
  for (double l : levels) spread = std::max(spread, std::fabs(l - median));
  std::printf("Tune levels: median %.2f dBFS, from %.2f to %.2f, at most %.2f dB from the median\n", median,
              sorted.front(), sorted.back(), spread);

  std::printf("Letting go of the sound, main screen with the music:\n");
  double worstStep = -200, worstMean = -200;
  for (double at : {5.0, 10.0, 14.0}) {
    double step = 0, mean = 0;
    HandOff("play run", at, "move 32 40\nclick\nmove 40 410\nclick", step, mean);
    worstStep = std::max(worstStep, step), worstMean = std::max(worstMean, mean);
    HandOff("quit", at, "move 380 410\nclick", step, mean);
    worstStep = std::max(worstStep, step), worstMean = std::max(worstMean, mean);
  }
  std::printf("Worst step after letting go %.1f dBFS; worst one-second mean of the sessions %.1f dBFS\n", worstStep,
              worstMean);
  std::printf(
      "Tunes, worst one-second mean: AC-coupled %.1f dBFS, DC-coupled %.1f dBFS; below 20 Hz at most "
      "%.2f %% against %.2f %%\n",
      worstAc, worstDc, 100 * lowAc, 100 * lowDc);
  std::printf("ratio (worst offset, AC-coupled over DC-coupled): %.3f\n", std::pow(10, (worstAc - worstDc) / 20));
  return 0;
}
