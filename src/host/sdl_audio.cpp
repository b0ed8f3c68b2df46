#include "host/sdl_audio.h"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "host/host_os.h"
#include "host/sound_margins.h"
#include "pc/machine.h"
#include "pc/mixer.h"

namespace host {

namespace {
// What the ring holds for the device beyond one period: for the quick
// output, an adaptive margin (sound_margins.h). With a long period the
// machine is let sleep longer between writes (a program that streams wakes
// at its own frames, 25 a second), so the margin is wider to match. (The
// quick output is written its lead before the device comes.)
constexpr size_t kQuickCapacityFrames = pc::Mixer::kRate * 2;
constexpr int kLongMarginFrames = pc::Mixer::kRate * 60 / 1000;
constexpr uint64_t kLongRefillUs = 40000;
constexpr size_t kLongCapacityFrames = pc::Mixer::kRate * 4;

// A device just opened is waited for until it reads steadily (a sound server
// may take its first period a second after the open): what the machine makes
// before then would pile up in the ring, music that must not be dropped and
// would keep the latency high for minutes.
constexpr uint64_t kStartWaitNs = 3000000000u;
// The sound server's buffer for the quick output (see askServer).
constexpr char kServerLatencyVar[] = "PULSE_LATENCY_MSEC";
// The device behind its own pace by this many periods more than it was
// at its earliest of the last reads: its stream ran dry in the server. (A
// quick stream whose server buffer is ours to set: by more than the slack
// that buffer leaves beyond the period SDL's thread writes.)
constexpr int64_t kLatePeriods = 2;

// A read half a period to two periods after the one before: the device
// takes its periods at their pace. (A sound server fills its buffer first,
// two periods back to back, and may then wait a second.)
bool AtPace(uint64_t sinceLastNs, uint64_t periodNs) {
  return sinceLastNs >= periodNs / 2 && sinceLastNs < 2 * periodNs;
}

size_t FramesOf(uint64_t ns) { return static_cast<size_t>(ns * pc::Mixer::kRate / 1000000000u); }

uint64_t MonotonicNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
}

void SayCannotReopen(const std::string& why) {
  std::fprintf(stderr, "quib: the sound device cannot be opened again (%s); running silently\n", why.c_str());
}

}  // namespace

AudioOut::~AudioOut() {
  if (closer_.joinable()) closer_.join();
  if (switching_ && switched_.load() != kNoDevice) device_ = switched_.load();
  if (device_) SDL_CloseAudioDevice(device_);
  if (report_ && ring_) {
    reportLead();
    reportRing();
  }
}

void AudioOut::reportRing() const {
  const AudioRing& r = *ring_;
  const size_t lo = fillMin_.load(), hi = fillMax_.load();
  std::fprintf(stderr,
               "quib: sound ring: period %zu target %zu reads %llu fill %lld to %lld trims %llu (%llu frames) gaps "
               "%llu (%llu frames) put back %llu skipped %llu overflow %llu ratio %.6f longest between writes %.1f ms "
               "trimmed peak %d late reads %llu margin %zu raised %llu times\n",
               r.period(), r.target(), static_cast<unsigned long long>(r.reads()),
               lo == SIZE_MAX ? -1LL : static_cast<long long>(lo), lo == SIZE_MAX ? -1LL : static_cast<long long>(hi),
               static_cast<unsigned long long>(r.trims()), static_cast<unsigned long long>(r.trimmedFrames()),
               static_cast<unsigned long long>(r.gaps()), static_cast<unsigned long long>(r.silentFrames()),
               static_cast<unsigned long long>(r.paddedFrames()), static_cast<unsigned long long>(r.skippedFrames()),
               static_cast<unsigned long long>(r.overflowFrames()), r.ratio(), longestWriteGapNs_ / 1e6,
               r.trimmedPeak(), static_cast<unsigned long long>(r.lateReads()), r.margin(),
               static_cast<unsigned long long>(r.raises()));
  std::fflush(stderr);
}

void AudioOut::reportLead() {
  if (leads_.empty()) return;
  // The lead of the frame a program is told is heard, and of the newest
  // frame (what a program showed before it was told), over the frame being
  // handed to the device; medians and ranges, in ms.
  std::vector<int64_t> told, newest;
  for (size_t i = 0; i + 1 < leads_.size(); i += 2) {
    told.push_back(leads_[i]);
    newest.push_back(leads_[i + 1]);
  }
  auto ms = [](int64_t frames) { return frames * 1000.0 / pc::Mixer::kRate; };
  auto line = [&](std::vector<int64_t>& v, double& med, double& lo, double& hi) {
    std::sort(v.begin(), v.end());
    med = ms(v[v.size() / 2]);
    lo = ms(v.front());
    hi = ms(v.back());
  };
  double tm, tl, th, nm, nl, nh;
  line(told, tm, tl, th);
  line(newest, nm, nl, nh);
  std::fprintf(stderr,
               "quib: screen lead over the hand-off, period %zu: %.1f ms median (%.1f to %.1f) drawn from what is "
               "heard; %.1f ms (%.1f to %.1f) drawn from the newest frame; %zu polls\n",
               ring_->period(), tm, tl, th, nm, nl, nh, told.size());
  std::fflush(stderr);
  leads_.clear();
}

bool AudioOut::open(std::string& error, int period) {
  os::QuietSoundLibraries();
  const char* asked = SDL_getenv(kServerLatencyVar);
  userServerLatency_ = asked && *asked;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return false;
  }
  quick_ = &QuickSoundFor(SDL_GetCurrentAudioDriver());
  // (PipeWire's own driver in SDL sizes its stream by the period; a period
  // given on the command line stays, and so does the server's buffer.)
  const char* driver = SDL_GetCurrentAudioDriver();
  serverWidens_ = !userServerLatency_ && period <= 0 && driver && std::string(driver) == "pulseaudio";
  quickMargin_ = quick_->margin.floor;
  size_t frames = 0;
  askServer(period > 0 ? period : static_cast<int>(quick_->periodFrames));
  const SDL_AudioDeviceID device =
      openDevice(period > 0 ? period : static_cast<int>(quick_->periodFrames), frames, error);
  if (!device) return false;
  makeRing(frames, false, {});
  started(device, frames);
  return true;
}

uint64_t AudioOut::awaitSteady() {
  // The device has begun to take its periods at their pace (AtPace).
  const uint64_t from = MonotonicNs(), periodNs = periodUs() * 1000;
  uint64_t seenReads = ring_->reads(), seenNs = 0;
  while (MonotonicNs() - from < kStartWaitNs) {
    const uint64_t reads = ring_->reads();
    if (reads != seenReads) {
      const uint64_t ns = lastReadNs_.load();
      if (seenNs && AtPace(ns - seenNs, periodNs)) break;
      seenReads = reads;
      seenNs = ns;
    }
    SDL_Delay(1);
  }
  const uint64_t waited = MonotonicNs() - from;
  paceArmed_.store(true, std::memory_order_release);
  if (report_) std::fprintf(stderr, "quib: sound device steady after %.1f ms\n", static_cast<double>(waited) / 1e6);
  return waited;
}

bool AudioOut::reopen(bool longOutput) {
  if (closer_.joinable()) closer_.join();
  takeSwitched();
  std::vector<int16_t> carried;
  const SDL_AudioDeviceID old = device_;
  if (old) {
    // Paused, the old device calls back no more, so its ring can go; what
    // it took it still plays out (SDL sends silence after it, and lets it
    // drain when it is closed).
    SDL_PauseAudioDevice(old, 1);
    const uint64_t unplayed = delay() - ring_->fill();
    device_ = 0;
    // To a long output, what the ring held goes on in the new ring. From
    // one, it is let go: after a song that has been heard to its end it is
    // silence, and after Esc the song stops at once.
    if (longOutput) carried = ring_->unread();
    if (report_) {
      // What the old device still plays out: a program's boundary should be
      // silent there.
      int peak = 0;
      for (int16_t v : ring_->lastTaken(static_cast<size_t>(unplayed))) peak = std::max(peak, std::abs(int(v)));
      const uint64_t ns = MonotonicNs();
      std::fprintf(stderr, "quib: sound device closed at %llu.%09llu, the %llu frames it had not played peaked at %d\n",
                   static_cast<unsigned long long>(ns / 1000000000u), static_cast<unsigned long long>(ns % 1000000000u),
                   static_cast<unsigned long long>(unplayed), peak);
      reportLead();
      reportRing();
    }
  }
  // Closing a device waits for SDL's thread to let it drain, about three of
  // its periods (half a second for the long one): the machine would stand
  // still meanwhile, then write all it owes at once. So the old device is
  // closed on a thread of its own once the new one is open.
  const int period = longOutput ? kLongPeriod : static_cast<int>(quick_->periodFrames);
  // Here, on the machine's thread: the environment is not for other threads
  // to change (the closer's opens the next device with it).
  askServer(period);
  std::string error;
  size_t frames = 0;
  const SDL_AudioDeviceID device = openDevice(period, frames, error);
  if (device) {
    makeRing(frames, longOutput, carried);
    started(device, frames);
    if (old) closer_ = std::thread([old] { SDL_CloseAudioDevice(old); });
    // Back to the quick output, between two programs: the machine stands
    // still until the new device reads (the window takes that time off the
    // machine's clock: it owes nothing for it).
    if (!longOutput) awaitSteady();
    return true;
  }
  if (!old) {
    SayCannotReopen(error);
    return false;
  }
  // A driver of one device at a time. Back to a quick output, the old one
  // is closed and the new one opened here, the machine standing still the
  // half second that takes: it is between two programs, with nothing
  // sounding. (Done on a thread, the quick ring took the next program's
  // first half second meanwhile and its first reads trimmed it away.) The
  // window takes that time off the machine's clock, so the next program
  // starts at the quick latency, not half a second behind.
  if (!longOutput) {
    SDL_CloseAudioDevice(old);
    const SDL_AudioDeviceID d = openDevice(period, frames, error);
    if (!d) {
      SayCannotReopen(error);
      ring_.reset();
      return false;
    }
    makeRing(frames, false, {});
    started(d, frames);
    awaitSteady();
    return true;
  }
  // To a long output, the new one is opened on that thread once the old one
  // is closed, and the long ring keeps what the machine writes meanwhile.
  makeRing(static_cast<size_t>(period), longOutput, carried);
  switched_.store(0);
  switching_ = true;
  closer_ = std::thread([this, old, period] {
    SDL_CloseAudioDevice(old);
    size_t frames = 0;
    std::string why;
    const SDL_AudioDeviceID d = openDevice(period, frames, why);
    if (!d) switchError_ = why;
    // Started at once: a paused device first sits out a period of silence.
    if (d) SDL_PauseAudioDevice(d, 0);
    switched_.store(d ? d : kNoDevice);
  });
  return true;
}

bool AudioOut::widenServer() {
  if (long_ || !device_ || switching_ || serverMs_ >= kQuickServer.ceilingMs) return false;
  if (closer_.joinable()) closer_.join();
  const SDL_AudioDeviceID old = device_;
  const unsigned oldMs = serverMs_;
  serverMs_ = kQuickServer.widerThan(oldMs);
  const int period = static_cast<int>(quick_->periodFrames);
  askServer(period);
  // The new device is opened (paused) while the old one plays on.
  std::string error;
  size_t frames = 0;
  SDL_AudioDeviceID device = openDevice(period, frames, error);
  bool oldClosed = false;
  if (!device) {
    // A driver of one device at a time: the old one is closed first, which
    // waits for it to drain.
    SDL_CloseAudioDevice(old);
    oldClosed = true;
    device = openDevice(period, frames, error);
  }
  if (!device) {
    // The buffer is not asked to widen again; the old device, or one like
    // it, plays on.
    serverMs_ = oldMs;
    serverWidens_ = false;
    askServer(period);
    if (!oldClosed) return false;
    device = openDevice(period, frames, error);
    if (!device) {
      SayCannotReopen(error);
      device_ = 0;
      return false;
    }
  }
  // Paused, the old device calls back no more (the pause waits for a
  // callback under way); what it took, and what its stream holds in the
  // server, it still plays, and silence after that. The new device's sound
  // starts where the old one's ends: after the rest of the period it took
  // and what the server holds of it (about its target less half a period:
  // SDL's thread tops it up a period at a time). And the new stream first
  // takes its whole buffer at once (the whole periods in it), which the
  // ring must have and its target after: the wider buffer is sound the
  // machine has not made yet, so that much silence more comes first, once.
  // (Without it the new ring ran short at once, and that first hole was
  // made up to the target: a longer silence, and the latency up by three
  // times the widening.) Everything the old ring held goes on.
  const size_t quickPeriod = ring_->period();
  size_t tail = 0;
  if (!oldClosed) {
    SDL_PauseAudioDevice(old, 1);
    tail = static_cast<size_t>(delay() - ring_->fill()) + pc::Mixer::kRate * oldMs / 1000 - quickPeriod / 2;
  }
  const std::vector<int16_t> unread = ring_->unread();
  const size_t unreadFrames = unread.size() / 2;
  const size_t burst = (pc::Mixer::kRate * serverMs_ / 1000 + quickPeriod / 2) / quickPeriod * quickPeriod;
  const size_t needed = burst + ring_->target();
  tail = std::max(tail, needed > unreadFrames ? needed - unreadFrames : 0);
  std::vector<int16_t> carried(tail * 2, 0);
  carried.insert(carried.end(), unread.begin(), unread.end());
  const uint64_t lateFrames = ring_->lateFrames();
  if (report_) reportRing();
  makeRing(frames, false, carried, true);
  // The device is not waited for (the machine would stand still that long):
  // its pace counts from its first read at the period's pace.
  armAtPace_.store(true);
  started(device, frames);
  if (!oldClosed) closer_ = std::thread([old] { SDL_CloseAudioDevice(old); });
  if (report_) {
    const uint64_t ns = MonotonicNs();
    std::fprintf(stderr,
                 "quib: sound server buffer widened to %u ms at %llu.%09llu, the device %llu frames late; %zu frames "
                 "of silence first\n",
                 serverMs_, static_cast<unsigned long long>(ns / 1000000000u),
                 static_cast<unsigned long long>(ns % 1000000000u), static_cast<unsigned long long>(lateFrames), tail);
    std::fflush(stderr);
  }
  return true;
}

void AudioOut::takeSwitched() {
  if (!switching_ || switched_.load() == 0) return;
  if (closer_.joinable()) closer_.join();  // (a reopen may have joined it already)
  switching_ = false;
  const SDL_AudioDeviceID d = switched_.load();
  if (d == kNoDevice) {
    SayCannotReopen(switchError_);
    return;
  }
  started(d, ring_->period());
}

void AudioOut::askServer(int period) const {
  // SDL gives PulseAudio one period as the stream's whole buffer: the server
  // then holds about 17 ms of ours, and SDL's thread woken that much late
  // (a busy machine, a virtual one whose processors the hypervisor holds)
  // leaves it empty: a hole the ring cannot see. The quick output asks for
  // serverMs_ (kQuickServer in sound_margins.h), through the variable the client
  // library reads as the stream connects; the long output's period is slack
  // enough as it is. A value the user set stays.
  if (userServerLatency_) return;
  SDL_setenv(kServerLatencyVar,
             period == static_cast<int>(quick_->periodFrames) ? std::to_string(serverMs_).c_str() : "", 1);
}

SDL_AudioDeviceID AudioOut::openDevice(int period, size_t& frames, std::string& error) {
  SDL_AudioSpec want{}, have{};
  want.freq = pc::Mixer::kRate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = static_cast<Uint16>(period);
  want.callback = &AudioOut::callback;
  want.userdata = this;
  // The rate and format are ours to keep (SDL converts if it must); the
  // period is the device's. It opens paused.
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  if (device == 0) {
    error = SDL_GetError();
    return 0;
  }
  frames = have.samples ? have.samples : want.samples;
  return device;
}

void AudioOut::makeRing(size_t frames, bool longOutput, const std::vector<int16_t>& carried, bool carriedWhole) {
  // The quick output's margin goes on from ring to ring: the stalls it rose
  // for are the machine's, not the device's.
  if (ring_ && !long_) quickMargin_ = ring_->margin();
  // So do the clocks it found: the device is the same, and a ring learning
  // them anew plays off pitch for its first seconds (by up to a percent).
  if (ring_ && ring_->clocksKnown()) (long_ ? longClocks_ : quickClocks_) = ring_->clocks();
  const size_t margin = longOutput ? kLongMarginFrames : quickMargin_;
  refillUs_ = longOutput ? kLongRefillUs : quick_->leadUs;
  long_ = longOutput;
  // A long output's ring holds a few seconds: a sound server may take its
  // time to start asking for periods.
  ring_ = std::make_unique<AudioRing>(pc::Mixer::kRate, frames, frames + margin,
                                      longOutput ? kLongCapacityFrames : kQuickCapacityFrames, longOutput);
  if (!longOutput) ring_->setSlack(quick_->margin.floor, quick_->margin.step, quick_->margin.ceiling);
  if (const double known = longOutput ? longClocks_ : quickClocks_; known > 0) ring_->knowClocks(known);
  // The device is started (and the quick one waited for) before the
  // machine's first write.
  ring_->startWhole();
  if (!carried.empty()) ring_->prime(carried.data(), carried.size() / 2, carriedWhole);
  // The counters of the report start again with the ring.
  watch_.store(0);
  handedNs_.store(0);
  clickPending_ = false;
  fillMin_.store(SIZE_MAX);
  fillMax_.store(0);
  settledFrom_ = seenTrimsAndGaps_ = seenGaps_ = 0;
  lastWriteNs_ = longestWriteGapNs_ = 0;
  lastReadNs_.store(0);
  paceReads_ = 0;
  paceArmed_.store(false);
  armAtPace_.store(false);
  // (A period at least: a sink that takes its streams in blocks makes the
  // reads come in pairs.)
  const int64_t periodNs = static_cast<int64_t>(frames * 1000000000u / pc::Mixer::kRate);
  serverSlackNs_ =
      !longOutput && serverWidens_ ? std::max(static_cast<int64_t>(serverMs_) * 1000000 - periodNs, periodNs) : 0;
}

void AudioOut::started(SDL_AudioDeviceID device, size_t frames) {
  device_ = device;
  if (report_) {
    const uint64_t ns = MonotonicNs();
    std::fprintf(stderr, "quib: sound device opened at %llu.%09llu, period %zu frames\n",
                 static_cast<unsigned long long>(ns / 1000000000u), static_cast<unsigned long long>(ns % 1000000000u),
                 frames);
    std::fflush(stderr);
  }
  SDL_PauseAudioDevice(device_, 0);
}

uint64_t AudioOut::delay() const { return delay(MonotonicNs()); }

uint64_t AudioOut::delay(uint64_t nowNs) const {
  // (While a switch opens the next device, its ring already takes the sound.)
  if (!ring_) return 0;
  size_t fill = 0;
  uint64_t readNs = 0;
  for (;;) {
    const uint64_t seq = readSeq_.load();
    if (seq & 1) continue;  // the callback is reading the ring
    fill = ring_->fill();
    readNs = lastReadNs_.load();
    if (readSeq_.load() == seq) break;
  }
  const uint64_t period = ring_->period();
  if (readNs == 0) return fill + period;
  const uint64_t played = nowNs > readNs ? (nowNs - readNs) * pc::Mixer::kRate / 1000000000u : 0;
  return fill + (played < period ? period - played : 0);
}

void AudioOut::callback(void* user, Uint8* stream, int len) {
  auto* a = static_cast<AudioOut*>(user);
  const size_t n = static_cast<size_t>(len) / 4;
  uint64_t from = 0;
  a->readSeq_.fetch_add(1);
  a->ring_->read(reinterpret_cast<int16_t*>(stream), n, from);
  const uint64_t now = MonotonicNs();
  const uint64_t before = a->lastReadNs_.exchange(now);
  a->readSeq_.fetch_add(1);
  if (a->armAtPace_.load(std::memory_order_relaxed) && before) {
    if (AtPace(now - before, n * 1000000000u / pc::Mixer::kRate)) {
      a->armAtPace_.store(false, std::memory_order_relaxed);
      a->paceArmed_.store(true, std::memory_order_release);
    }
  }
  a->noteLateness(now, n);
  if (!a->report_) return;
  const uint64_t watch = a->watch_.load(std::memory_order_acquire);
  if (watch && watch - 1 < from + n) {
    a->handedNs_.store(MonotonicNs(), std::memory_order_relaxed);
    a->watch_.store(0, std::memory_order_release);
  }
  const AudioRing& r = *a->ring_;
  if (r.gaps() != a->seenGaps_) {
    // When each hole came, to set beside what the program was doing.
    a->seenGaps_ = r.gaps();
    std::fprintf(stderr, "quib: sound gap at %llu.%09llu, the device found %zu frames\n",
                 static_cast<unsigned long long>(now / 1000000000u), static_cast<unsigned long long>(now % 1000000000u),
                 r.lastFill());
  }
  const uint64_t events = r.trims() + r.gaps();
  if (events != a->seenTrimsAndGaps_ || a->settledFrom_ == 0) {
    a->seenTrimsAndGaps_ = events;
    a->settledFrom_ = r.reads() + 2 * pc::Mixer::kRate / r.period();
  }
  if (r.reads() >= a->settledFrom_) {
    const size_t f = r.lastFill();
    if (f < a->fillMin_.load(std::memory_order_relaxed)) a->fillMin_.store(f, std::memory_order_relaxed);
    if (f > a->fillMax_.load(std::memory_order_relaxed)) a->fillMax_.store(f, std::memory_order_relaxed);
  }
}

void AudioOut::noteLateness(uint64_t nowNs, size_t frames) {
  // How far the device is behind the pace of its periods since it started.
  // A sink that takes its streams in large blocks makes the reads come in
  // bursts, and the device's clock drifts from ours a little: only a step
  // of a few periods against the earliest of the last reads is a hole.
  // (Counted once the device has been seen to read steadily: its start says
  // nothing.)
  if (!paceArmed_.load(std::memory_order_acquire)) return;
  const int64_t periodNs = static_cast<int64_t>(frames * 1000000000u / pc::Mixer::kRate);
  if (paceReads_++ == 0) paceFromNs_ = nowNs;
  const int64_t behind = static_cast<int64_t>(nowNs - paceFromNs_) - static_cast<int64_t>(paceReads_ - 1) * periodNs;
  paceWindow_[paceReads_ % kPaceWindow] = behind;
  const size_t known = std::min<size_t>(paceReads_, kPaceWindow);
  const int64_t earliest = *std::min_element(paceWindow_, paceWindow_ + known);
  const int64_t slackNs = serverSlackNs_ > 0 ? serverSlackNs_ : kLatePeriods * periodNs;
  if (behind - earliest <= slackNs) return;
  ring_->noteLate(FramesOf(static_cast<uint64_t>(behind - earliest - periodNs)));
  std::fill(paceWindow_, paceWindow_ + kPaceWindow, behind);
}

uint64_t AudioOut::periodUs() const { return ring_->period() * 1000000u / pc::Mixer::kRate; }

void AudioOut::noteWrite() {
  const uint64_t now = MonotonicNs();
  if (lastWriteNs_ && ring_->reads() > 0) longestWriteGapNs_ = std::max(longestWriteGapNs_, now - lastWriteNs_);
  lastWriteNs_ = now;
}

void AudioOut::clicked(pc::Machine& m) {
  if (!report_) return;
  // With the machine's own time, so that a headless session can click at
  // the same moment and sound the same (bench/heard.sh).
  const uint64_t ns = MonotonicNs();
  std::fprintf(stderr, "quib: click at %llu.%09llu machine %llu\n", static_cast<unsigned long long>(ns / 1000000000u),
               static_cast<unsigned long long>(ns % 1000000000u), static_cast<unsigned long long>(m.clock.now()));
  std::fflush(stderr);
  startsAtClick_ = m.sb.status().starts;
  clickPending_ = true;
}

void AudioOut::poll(pc::Machine& m) {
  takeSwitched();
  if (serverWidens_ && !long_ && device_ && ring_->lateReads() > 0 && serverMs_ < kQuickServer.ceilingMs) {
    // The machine stands still while the device is replaced: the sound
    // goes on from where it was, so the machine owes nothing for that time.
    const uint64_t from = m.clock.readHost();
    widenServer();
    m.clock.holdHost(m.clock.readHost() - from);
  }
  if (!report_) return;
  if (device_ && lastReadNs_.load() != 0) {
    const int64_t fill = static_cast<int64_t>(ring_->fill());
    leads_.push_back(fill - static_cast<int64_t>(m.mixer.outputDelay()));
    leads_.push_back(fill);
  }
  if (clickPending_) {
    const pc::SoundBlaster::Status st = m.sb.status();
    if (st.starts != startsAtClick_) {
      clickPending_ = false;
      // The ring has had every frame the mixer made since it began to write.
      const uint64_t firstWritten = m.mixer.framesRendered() - ring_->framesIn();
      const uint64_t input = st.startFrame > firstWritten ? st.startFrame - firstWritten : 0;
      handedNs_.store(0, std::memory_order_relaxed);
      effectFrame_ = st.startFrame;
      watch_.store(ring_->outputFrameOf(input) + 1, std::memory_order_release);
    }
  }
  if (watch_.load(std::memory_order_acquire) != 0) return;
  const uint64_t ns = handedNs_.load(std::memory_order_relaxed);
  if (ns) {
    handedNs_.store(0, std::memory_order_relaxed);
    std::fprintf(stderr, "quib: effect handed to the device at %llu.%09llu frame %llu\n",
                 static_cast<unsigned long long>(ns / 1000000000u), static_cast<unsigned long long>(ns % 1000000000u),
                 static_cast<unsigned long long>(effectFrame_));
    std::fflush(stderr);
  }
}

}  // namespace host
