#include "host/sdl_audio.h"

#include <alsa/asoundlib.h>
#include <time.h>

#include <algorithm>
#include <cstdio>

#include "pc/machine.h"
#include "pc/mixer.h"

namespace host {

namespace {
// The device's period, and what the ring holds for it beyond one period:
// enough for the few milliseconds between the machine's polls and for a
// device that comes a little early.
constexpr int kPeriodFrames = 1024;
constexpr int kMarginFrames = pc::Mixer::kRate * 15 / 1000;

uint64_t MonotonicNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
}

// ALSA prints its own reasons to standard error as SDL tries it (a missing
// card, an unknown default device), several lines where we say one.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

void Report(const char* what, uint64_t ns) {
  std::fprintf(stderr, "quib: %s at %llu.%09llu\n", what, static_cast<unsigned long long>(ns / 1000000000u),
               static_cast<unsigned long long>(ns % 1000000000u));
  std::fflush(stderr);
}

}  // namespace

AudioOut::~AudioOut() {
  if (device_) SDL_CloseAudioDevice(device_);
  if (report_ && ring_) {
    const AudioRing& r = *ring_;
    const size_t lo = fillMin_.load(), hi = fillMax_.load();
    std::fprintf(
        stderr,
        "quib: sound ring: period %zu target %zu reads %llu fill %lld to %lld trims %llu (%llu frames) gaps "
        "%llu (%llu frames) put back %llu skipped %llu overflow %llu ratio %.6f longest between writes %.1f ms\n",
        r.period(), r.target(), static_cast<unsigned long long>(r.reads()),
        lo == SIZE_MAX ? -1LL : static_cast<long long>(lo), lo == SIZE_MAX ? -1LL : static_cast<long long>(hi),
        static_cast<unsigned long long>(r.trims()), static_cast<unsigned long long>(r.trimmedFrames()),
        static_cast<unsigned long long>(r.gaps()), static_cast<unsigned long long>(r.silentFrames()),
        static_cast<unsigned long long>(r.paddedFrames()), static_cast<unsigned long long>(r.skippedFrames()),
        static_cast<unsigned long long>(r.overflowFrames()), r.ratio(), longestWriteGapNs_ / 1e6);
  }
}

bool AudioOut::open(std::string& error, int period) {
  snd_lib_error_set_handler(&QuietAlsa);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return false;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = pc::Mixer::kRate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = static_cast<Uint16>(period > 0 ? period : kPeriodFrames);
  want.callback = &AudioOut::Callback;
  want.userdata = this;
  // The rate and format are ours to keep (SDL converts if it must); the
  // period is the device's.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  if (device_ == 0) {
    error = SDL_GetError();
    return false;
  }
  const size_t frames = have.samples ? have.samples : want.samples;
  ring_ = std::make_unique<AudioRing>(pc::Mixer::kRate, frames, frames + kMarginFrames, pc::Mixer::kRate);
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void AudioOut::Callback(void* user, Uint8* stream, int len) {
  auto* a = static_cast<AudioOut*>(user);
  const size_t n = static_cast<size_t>(len) / 4;
  uint64_t from = 0;
  a->ring_->read(reinterpret_cast<int16_t*>(stream), n, from);
  a->lastReadNs_.store(MonotonicNs(), std::memory_order_relaxed);
  if (!a->report_) return;
  const uint64_t watch = a->watch_.load(std::memory_order_acquire);
  if (watch && watch - 1 < from + n) {
    a->handedNs_.store(MonotonicNs(), std::memory_order_relaxed);
    a->watch_.store(0, std::memory_order_release);
  }
  const AudioRing& r = *a->ring_;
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

uint64_t AudioOut::periodUs() const { return ring_->period() * 1000000u / pc::Mixer::kRate; }

void AudioOut::noteWrite() {
  const uint64_t now = MonotonicNs();
  if (lastWriteNs_ && ring_->reads() > 0) longestWriteGapNs_ = std::max(longestWriteGapNs_, now - lastWriteNs_);
  lastWriteNs_ = now;
}

void AudioOut::clicked(pc::Machine& m) {
  if (!report_) return;
  Report("click", MonotonicNs());
  startsAtClick_ = m.sb.status().starts;
  clickPending_ = true;
}

void AudioOut::poll(pc::Machine& m) {
  if (!report_) return;
  if (clickPending_) {
    const pc::SoundBlaster::Status st = m.sb.status();
    if (st.starts != startsAtClick_) {
      clickPending_ = false;
      // The ring has had every frame the mixer made since it began to write.
      const uint64_t firstWritten = m.mixer.framesRendered() - ring_->framesIn();
      const uint64_t input = st.startFrame > firstWritten ? st.startFrame - firstWritten : 0;
      handedNs_.store(0, std::memory_order_relaxed);
      watch_.store(ring_->outputFrameOf(input) + 1, std::memory_order_release);
    }
  }
  if (watch_.load(std::memory_order_acquire) != 0) return;
  const uint64_t ns = handedNs_.load(std::memory_order_relaxed);
  if (ns) {
    handedNs_.store(0, std::memory_order_relaxed);
    Report("effect handed to the device", ns);
  }
}

}  // namespace host
