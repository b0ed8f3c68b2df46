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
//   bench_heard tone-com OUT.COM          a DOS program that holds an FM tone
//
// EFFECTS: lines "CLICK_NS FRAME", a click and the frame of the reference
// at which the sound it started begins. The analysis (heard/analysis.h)
// follows the recording through the reference 10 ms at a time: silences
// (2 ms or more of zeros where the reference sounds), cuts (music skipped:
// the reference jumps ahead), the pitch (the drift of one against the
// other: + is sharp) and, per click, when its sound was heard.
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

#include "heard/analysis.h"

namespace {

using heard::kRate;
constexpr size_t kBlock = 441;  // 10 ms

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

// The time frame `n` of the recording was captured, from the recorder's log.
struct TimeMap {
  std::vector<uint64_t> t, frames, latency;
  double at(size_t n) const {
    const size_t j = std::upper_bound(frames.begin(), frames.end(), n) - frames.begin();
    if (j >= frames.size()) return -1;
    return t[j] / 1e9 - latency[j] / 1e6 - (frames[j] - 1.0 - n) / kRate;
  }
};

// A DOS program for a peer that holds one FM tone for ever: the OPL's
// first channel set to a plain sine at 440 Hz that sustains, keyed on,
// and then the processor halted between timer ticks. Each register is
// written at port 388h and its value at 389h, with the waits the chip asks
// for (status reads) after each.
int ToneCom(const std::string& out) {
  const std::vector<uint8_t> code = {
      0xBE, 0x23, 0x01,  // mov si, table
      0xAD,              // next: lodsw (al = register, ah = value)
      0x3C, 0xFF,        // cmp al, 0ffh
      0x74, 0x17,        // je hold
      0xBA, 0x88, 0x03,  // mov dx, 388h
      0xEE,              // out dx, al
      0xB9, 0x06, 0x00,  // mov cx, 6
      0xEC, 0xE2, 0xFD,  // in al, dx; loop
      0x42,              // inc dx
      0x88, 0xE0,        // mov al, ah
      0xEE,              // out dx, al
      0x4A,              // dec dx
      0xB9, 0x23, 0x00,  // mov cx, 35
      0xEC, 0xE2, 0xFD,  // in al, dx; loop
      0xEB, 0xE4,        // jmp next
      0xFB, 0xF4,        // hold: sti; hlt
      0xEB, 0xFC,        // jmp hold
  };
  // Modulator silent, the carrier at full level, sustaining, additive;
  // F-number 244h in block 4 is 440 Hz at the chip's 49 716 Hz.
  const std::vector<uint8_t> table = {0x01, 0x20, 0x20, 0x21, 0x40, 0x3F, 0x60, 0xF0, 0x80, 0x00, 0x23, 0x21, 0x43,
                                      0x00, 0x63, 0xF0, 0x83, 0x00, 0xC0, 0x31, 0xA0, 0x44, 0xB0, 0x32, 0xFF, 0xFF};
  FILE* f = std::fopen(out.c_str(), "wb");
  if (!f) return std::perror(out.c_str()), 1;
  std::fwrite(code.data(), 1, code.size(), f);
  std::fwrite(table.data(), 1, table.size(), f);
  return std::fclose(f) == 0 ? 0 : 1;
}

bool Verbose() { return std::getenv("HEARD_VERBOSE") != nullptr; }

double Ms(size_t frames) { return frames * 1000.0 / kRate; }

int Analyze(const std::string& rec, const std::string& refPath, const char* effects) {
  const std::vector<int16_t> r = Left(rec + ".raw", false), ref = Left(refPath, true);
  TimeMap map;
  {
    std::ifstream f(rec + ".times");
    unsigned long long a, b, c;
    while (f >> a >> b >> c) map.t.push_back(a), map.frames.push_back(b), map.latency.push_back(c);
  }
  const heard::Analysis a = heard::Analyze(r, ref);
  if (!a.found)
    return std::fprintf(stderr, "bench_heard: the recording is not the reference (%.2f)\n", a.firstError), 1;
  if (Verbose()) {
    std::printf("followed from %.3f s, at %.3f s of the reference\n", double(a.from) / kRate,
                double(long(a.from) + a.aligned.front().off) / kRate);
    for (const heard::Silence& s : a.silences)
      std::printf("silence at %.3f s for %.1f ms (at %.6f)\n", double(s.at) / kRate, Ms(s.frames), map.at(s.at));
    for (const heard::Cut& c : a.cuts) std::printf("cut at %.3f s of %ld frames\n", double(c.at) / kRate, c.frames);
    for (size_t i = 1; i < a.aligned.size(); ++i)
      if (std::labs(a.aligned[i].off - a.aligned[i - 1].off) > 8)
        std::printf("the place moved at %.3f s by %+ld frames\n", double(a.aligned[i].rec) / kRate,
                    a.aligned[i].off - a.aligned[i - 1].off);
  }
  double silenceMs = 0, cutMs = 0;
  for (const heard::Silence& s : a.silences) silenceMs += Ms(s.frames);
  for (const heard::Cut& c : a.cuts) cutMs += c.frames * 1000.0 / kRate;
  std::printf(
      "heard %.1f s: %zu silences of 2 ms or more (%.1f ms) + %zu cuts (%.1f ms); %zu blocks not found; %zu skips over "
      "silence\n",
      (r.size() - a.from) / double(kRate), a.silences.size(), silenceMs, a.cuts.size(), cutMs, a.lost, a.quietSkips);
  std::printf("pitch: %+.4f %% (the steepest 10 s: %.4f %%, from %.0f s)\n", 100 * a.pitch, 100 * a.steepest,
              double(a.steepestAt) / kRate);
  if (!effects) return 0;
  std::ifstream f(effects);
  unsigned long long clickNs, frame;
  std::vector<double> ms;
  const std::vector<heard::Aligned>& aligned = a.aligned;
  while (f >> clickNs >> frame) {
    // The block of the recording that holds the reference's frame.
    auto it = std::lower_bound(aligned.begin(), aligned.end(), static_cast<long>(frame),
                               [](const heard::Aligned& x, long fr) { return static_cast<long>(x.rec) + x.off < fr; });
    if (it == aligned.end()) continue;
    const double heardAt = map.at(static_cast<size_t>(static_cast<long>(frame) - it->off));
    if (heardAt > 0) ms.push_back(1000 * (heardAt - clickNs / 1e9));
  }
  std::sort(ms.begin(), ms.end());
  if (ms.empty()) return std::printf("click to heard: no click found\n"), 0;
  std::printf("click to heard: median %.1f ms, min %.1f, max %.1f (%zu clicks)\n", ms[ms.size() / 2], ms.front(),
              ms.back(), ms.size());
  return 0;
}

// Silences inside sound, with no reference. Music has few of these of its
// own (the reference's count says how many): the rest are holes.
int Holes(const std::string& path) {
  const bool wav = path.size() > 4 && path.compare(path.size() - 4, 4, ".wav") == 0;
  const std::vector<int16_t> v = Left(path, wav);
  double ms = 0;
  // (The monitor's first second may hold what the sink played before
  // the recorder began.)
  const std::vector<heard::Silence> holes = heard::HolesInSound(v, kRate);
  for (const heard::Silence& h : holes) {
    ms += Ms(h.frames);
    if (Verbose()) std::printf("silence at %.3f s for %.1f ms\n", double(h.at) / kRate, Ms(h.frames));
  }
  std::printf("%.1f s: %zu silences of 2 ms or more inside sound (%.1f ms)\n", double(v.size()) / kRate, holes.size(),
              ms);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string cmd = argc > 1 ? argv[1] : "";
  if (cmd == "record" && argc == 4) return Record(std::atof(argv[2]), argv[3]);
  if (cmd == "click" && argc == 5) return Click(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
  if (cmd == "analyze" && (argc == 4 || argc == 5)) return Analyze(argv[2], argv[3], argc == 5 ? argv[4] : nullptr);
  if (cmd == "holes" && argc == 3) return Holes(argv[2]);
  if (cmd == "tone-com" && argc == 3) return ToneCom(argv[2]);
  std::fprintf(stderr,
               "usage: bench_heard record SECONDS OUT | click X Y COUNT | analyze REC REF.wav [EFFECTS] | holes "
               "FILE | tone-com OUT.COM\n");
  return 2;
}
