// What a listener hears, for bench/heard.sh: a recorder on a PulseAudio
// source (the null sink's monitor) with each sample's time on
// CLOCK_MONOTONIC, a clicker that sends clicks through XTest and logs them,
// and the analysis of a recording against the headless recording of the
// same session (or a player's own render).
//
//   bench_heard record SECONDS OUT        OUT.raw (s16 stereo) and OUT.times
//   bench_heard click X Y COUNT           clicks 0.6 to 0.9 s apart; prints "click NS"
//   bench_heard analyze REC REF.wav [EFFECTS]
//   bench_heard holes FILE                silences inside sound (OUT.raw or a WAV)
//
// EFFECTS: lines "CLICK_NS FRAME", a click and the frame of the reference
// at which the sound it started begins. The analysis follows the recording
// through the reference 10 ms at a time: silences (2 ms or more of zeros
// where the reference sounds), cuts (music skipped: the reference jumps
// ahead), the pitch (the drift of one against the other) and, per click,
// when its sound was heard.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <pulse/error.h>
#include <pulse/simple.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr size_t kBlock = 441;                               // 10 ms
constexpr size_t kSilentRun = 88;                            // 2 ms
constexpr int kQuiet = 2;                                    // a sample this near 0 is silence
constexpr double kMatch = 0.45;                              // the relative error of a block that matches
constexpr long kNear = 8;                                    // frames the alignment follows by itself
constexpr long kFarBack = kRate / 2, kFarAhead = kRate * 2;  // where a lost alignment is looked for

uint64_t NowNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
}

int Record(double seconds, const std::string& out) {
  pa_sample_spec spec{PA_SAMPLE_S16LE, kRate, 2};
  pa_buffer_attr attr{};
  attr.maxlength = static_cast<uint32_t>(-1);
  attr.fragsize = kBlock * 4;
  int err = 0;
  pa_simple* s = pa_simple_new(nullptr, "bench_heard", PA_STREAM_RECORD, std::getenv("HEARD_SOURCE"), "monitor", &spec,
                               nullptr, &attr, &err);
  if (!s) {
    std::fprintf(stderr, "bench_heard: cannot record: %s\n", pa_strerror(err));
    return 1;
  }
  FILE* raw = std::fopen((out + ".raw").c_str(), "wb");
  FILE* times = std::fopen((out + ".times").c_str(), "w");
  std::vector<int16_t> buf(kBlock * 2);
  uint64_t frames = 0;
  const uint64_t end = NowNs() + static_cast<uint64_t>(seconds * 1e9);
  while (NowNs() < end) {
    if (pa_simple_read(s, buf.data(), buf.size() * 2, &err) < 0) break;
    const uint64_t t = NowNs();
    const pa_usec_t latency = pa_simple_get_latency(s, &err);
    frames += kBlock;
    std::fwrite(buf.data(), 2, buf.size(), raw);
    std::fprintf(times, "%llu %llu %llu\n", static_cast<unsigned long long>(t), static_cast<unsigned long long>(frames),
                 static_cast<unsigned long long>(latency));
  }
  std::fclose(raw);
  std::fclose(times);
  pa_simple_free(s);
  return 0;
}

int Click(int x, int y, int count) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return std::fprintf(stderr, "bench_heard: no display\n"), 1;
  srand(7);
  for (int i = 0; i < count; ++i) {
    XTestFakeMotionEvent(d, -1, x, y, 0);
    XFlush(d);
    usleep(100000);
    const uint64_t t = NowNs();
    XTestFakeButtonEvent(d, 1, True, 0);
    XFlush(d);
    std::printf("click %llu\n", static_cast<unsigned long long>(t));
    std::fflush(stdout);
    usleep(30000);
    XTestFakeButtonEvent(d, 1, False, 0);
    XFlush(d);
    usleep(static_cast<useconds_t>(470000 + rand() % 300000));
  }
  XCloseDisplay(d);
  return 0;
}

// The left channel of a raw s16 stereo file, or of a 16-bit stereo WAV.
std::vector<int16_t> Left(const std::string& path, bool wav) {
  std::ifstream f(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  size_t at = 0;
  if (wav) {
    at = 12;
    while (at + 8 <= bytes.size() && std::memcmp(&bytes[at], "data", 4) != 0) {
      uint32_t len = 0;
      std::memcpy(&len, &bytes[at + 4], 4);
      at += 8 + len;
    }
    at += 8;
  }
  std::vector<int16_t> out;
  for (; at + 4 <= bytes.size(); at += 4) {
    int16_t v = 0;
    std::memcpy(&v, &bytes[at], 2);
    out.push_back(v);
  }
  return out;
}

struct Aligned {
  size_t rec;  // a block of the recording
  long off;    // where it lies in the reference, less its own place
};

// The relative error of rec[from, +n) against ref at lag `off`; past `best`
// the sum stops.
double Error(const std::vector<int16_t>& rec, const std::vector<int16_t>& ref, size_t from, size_t n, long off,
             double best) {
  const long start = static_cast<long>(from) + off;
  if (start < 0 || static_cast<size_t>(start) + n > ref.size()) return 1e9;
  double diff = 0, level = 1;
  for (size_t i = 0; i < n; ++i) level += std::abs(ref[start + i]);
  const double stop = best * level;
  for (size_t i = 0; i < n && diff <= stop; ++i) diff += std::abs(rec[from + i] - ref[start + i]);
  return diff / level;
}

long Search(const std::vector<int16_t>& rec, const std::vector<int16_t>& ref, size_t from, size_t n, long lo, long hi,
            double& err) {
  long bestOff = lo;
  err = 1e9;
  for (long off = lo; off <= hi; ++off) {
    const double e = Error(rec, ref, from, n, off, err);
    if (e < err) err = e, bestOff = off;
  }
  return bestOff;
}

bool Loud(const std::vector<int16_t>& v, size_t from, size_t n, int level) {
  for (size_t i = from; i < std::min(v.size(), from + n); ++i)
    if (std::abs(v[i]) > level) return true;
  return false;
}

// The time frame `n` of the recording was captured, from the recorder's log.
struct TimeMap {
  std::vector<uint64_t> t, frames, latency;
  double at(size_t n) const {
    const size_t j = std::upper_bound(frames.begin(), frames.end(), n) - frames.begin();
    if (j >= frames.size()) return -1;
    return t[j] / 1e9 - latency[j] / 1e6 - (frames[j] - 1.0 - n) / kRate;
  }
};

int Analyze(const std::string& rec, const std::string& refPath, const char* effects) {
  const std::vector<int16_t> r = Left(rec + ".raw", false), ref = Left(refPath, true);
  TimeMap map;
  {
    std::ifstream f(rec + ".times");
    unsigned long long a, b, c;
    while (f >> a >> b >> c) map.t.push_back(a), map.frames.push_back(b), map.latency.push_back(c);
  }
  // (The monitor's first half second or so may hold what the sink played
  // before the recorder began.)
  size_t first = kRate;
  while (first < r.size() && std::abs(r[first]) <= 64) ++first;
  if (first + kRate * 2 > r.size()) return std::fprintf(stderr, "bench_heard: nothing was heard\n"), 1;
  // Where the recording lies in the reference: the best of a few probes
  // from a second in (the start may still hold what played before).
  double err = 1e9;
  size_t probe = 0;
  long off = 0;
  for (double at : {1.0, 3.0, 5.0}) {
    const size_t p = first + static_cast<size_t>(kRate * at);
    if (p + 2048 > r.size()) break;
    double e = 0;
    const long o = Search(r, ref, p, 2048, -static_cast<long>(p), std::min<long>(ref.size(), kRate * 60), e);
    if (e < err) err = e, probe = p, off = o;
  }
  if (std::getenv("HEARD_VERBOSE"))
    std::printf("first sound at %.3f s; the probe at %.3f s lies at %.3f s of the reference (%.3f)\n",
                double(first) / kRate, double(probe) / kRate, double(long(probe) + off) / kRate, err);
  if (err > kMatch) return std::fprintf(stderr, "bench_heard: the recording is not the reference (%.2f)\n", err), 1;
  std::vector<Aligned> aligned;
  size_t cuts = 0, holes = 0, lost = 0, lostRun = 0;
  double cutMs = 0, holeMs = 0;
  size_t quietFrom = SIZE_MAX;
  const size_t from = probe;  // from where it was found (after the first second)
  for (size_t b = probe - (probe - from) / kBlock * kBlock; b + kBlock <= r.size(); b += kBlock) {
    // Silences: runs of zeros where the reference sounds.
    for (size_t i = b; i < b + kBlock; ++i) {
      const bool quiet = std::abs(r[i]) <= kQuiet;
      if (quiet && quietFrom == SIZE_MAX) quietFrom = i;
      if (!quiet && quietFrom != SIZE_MAX) {
        const long at = static_cast<long>(quietFrom) + off;
        if (i - quietFrom >= kSilentRun && at >= 0 && Loud(ref, static_cast<size_t>(at), i - quietFrom, 64)) {
          ++holes, holeMs += (i - quietFrom) * 1000.0 / kRate;
          if (std::getenv("HEARD_VERBOSE"))
            std::printf("silence at %.3f s for %.1f ms (at %.6f)\n", double(quietFrom) / kRate,
                        (i - quietFrom) * 1000.0 / kRate, map.at(quietFrom));
        }
        quietFrom = SIZE_MAX;
      }
    }
    if (!Loud(r, b, kBlock, 64)) continue;
    long o = Search(r, ref, b, kBlock, off - kNear, off + kNear, err);
    if (err > kMatch) {
      // Lost: looked for far and wide, but only every tenth block while it
      // stays lost (each look is a second of the reference).
      if (lostRun++ % 10 == 0) o = Search(r, ref, b, kBlock, off - kFarBack, off + kFarAhead, err);
      if (err > kMatch) {
        ++lost;
        continue;
      }
    }
    lostRun = 0;
    if (o > off + kNear) {
      ++cuts, cutMs += (o - off) * 1000.0 / kRate;
      if (std::getenv("HEARD_VERBOSE")) std::printf("cut at %.3f s of %ld frames\n", double(b) / kRate, o - off);
    }
    off = o;
    aligned.push_back({b, o});
  }
  // The pitch: the drift between jumps, by least squares over each stretch,
  // and the steepest ten seconds within one.
  double sx = 0, sy = 0, sxx = 0, sxy = 0, worst = 0;
  size_t n = 0;
  for (size_t s = 0, i = 1; i <= aligned.size(); ++i) {
    if (i < aligned.size() && std::abs(aligned[i].off - aligned[i - 1].off) <= kNear) continue;
    for (size_t j = s, k = s; j < i; ++j) {
      const double x = static_cast<double>(aligned[j].rec), y = static_cast<double>(aligned[j].off - aligned[s].off);
      sx += x, sy += y, sxx += x * x, sxy += x * y, ++n;
      while (k < i && aligned[k].rec < aligned[j].rec + kRate * 10) ++k;
      if (k < i)
        worst = std::max(worst, std::abs(static_cast<double>(aligned[k].off - aligned[j].off)) /
                                    static_cast<double>(aligned[k].rec - aligned[j].rec));
    }
    s = i;
  }
  const double slope = n > 2 ? (n * sxy - sx * sy) / (n * sxx - sx * sx) : 0;
  const double heardS = (r.size() - from) / double(kRate);
  std::printf("heard %.1f s: %zu silences of 2 ms or more (%.1f ms) + %zu cuts (%.1f ms); %zu blocks not found\n",
              heardS, holes, holeMs, cuts, cutMs, lost);
  std::printf("pitch: %+.4f %% (the steepest 10 s: %.4f %%)\n", -100 * slope, 100 * worst);
  if (!effects) return 0;
  std::ifstream f(effects);
  unsigned long long clickNs, frame;
  std::vector<double> ms;
  while (f >> clickNs >> frame) {
    // The block of the recording that holds the reference's frame.
    auto it = std::lower_bound(aligned.begin(), aligned.end(), static_cast<long>(frame),
                               [](const Aligned& a, long fr) { return static_cast<long>(a.rec) + a.off < fr; });
    if (it == aligned.end()) continue;
    const double heard = map.at(static_cast<size_t>(static_cast<long>(frame) - it->off));
    if (heard > 0) ms.push_back(1000 * (heard - clickNs / 1e9));
  }
  std::sort(ms.begin(), ms.end());
  if (ms.empty()) return std::printf("click to heard: no click found\n"), 0;
  std::printf("click to heard: median %.1f ms, min %.1f, max %.1f (%zu clicks)\n", ms[ms.size() / 2], ms.front(),
              ms.back(), ms.size());
  return 0;
}

// Silences inside sound, with no reference: runs of 2 ms or more of zeros
// with sound within 10 ms before and after them. Music has few of these
// of its own (the reference's count says how many): the rest are holes.
int Holes(const std::string& path) {
  const bool wav = path.size() > 4 && path.compare(path.size() - 4, 4, ".wav") == 0;
  const std::vector<int16_t> v = Left(path, wav);
  size_t holes = 0, from = SIZE_MAX;
  double ms = 0;
  for (size_t i = 0; i < v.size(); ++i) {
    const bool quiet = std::abs(v[i]) <= kQuiet;
    if (quiet && from == SIZE_MAX) from = i;
    if (quiet || from == SIZE_MAX) continue;
    if (i - from >= kSilentRun && from >= kBlock && Loud(v, from - kBlock, kBlock, 64) && Loud(v, i, kBlock, 64)) {
      ++holes, ms += (i - from) * 1000.0 / kRate;
      if (std::getenv("HEARD_VERBOSE"))
        std::printf("silence at %.3f s for %.1f ms\n", double(from) / kRate, (i - from) * 1000.0 / kRate);
    }
    from = SIZE_MAX;
  }
  std::printf("%.1f s: %zu silences of 2 ms or more inside sound (%.1f ms)\n", double(v.size()) / kRate, holes, ms);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string cmd = argc > 1 ? argv[1] : "";
  if (cmd == "record" && argc == 4) return Record(std::atof(argv[2]), argv[3]);
  if (cmd == "click" && argc == 5) return Click(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
  if (cmd == "analyze" && (argc == 4 || argc == 5)) return Analyze(argv[2], argv[3], argc == 5 ? argv[4] : nullptr);
  if (cmd == "holes" && argc == 3) return Holes(argv[2]);
  std::fprintf(stderr,
               "usage: bench_heard record SECONDS OUT | click X Y COUNT | analyze REC REF.wav [EFFECTS] | holes "
               "FILE\n");
  return 2;
}
