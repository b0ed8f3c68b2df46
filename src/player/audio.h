// The player's sound card side: the output buffer the player mixes into
// ahead of time (what the DMA buffer is on the real card), the conversion
// from the mixing rate to the machine's output rate, the SB Pro's output
// filter and a short history of what was heard, for the analyser.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pc/mixer.h"

namespace player {

// The SB Pro's output low-pass, a fixed two-pole filter near 3.2 kHz.
constexpr double kFilterHz = 3200.0;
// Samples of output kept for the spectrum analyser (a power of two): its
// window, as far back as the host's output may be behind the mixing.
constexpr size_t kScopeSize = 32768;

struct Biquad {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

struct Audio {
  int rate = 22000;  // frames per second of the buffered stream
  bool stereo = true;
  bool filter = false;
  // Buffered frames, interleaved L R at `rate`; frame `base` of the stream
  // is at index `offset` * 2.
  std::vector<int16_t> buffer;
  size_t offset = 0;
  uint64_t base = 0;
  uint64_t written = 0;  // frames put into the stream so far
  // Position of the next output frame in stream frames.
  double pos = 0;
  Biquad left, right;
  // The DAC's reconstruction filter: at a low mixing rate it keeps the
  // images of the stepped output above half the rate from being heard.
  bool smooth = false;
  Biquad smoothLeft[2], smoothRight[2];
  // The latest output at the machine's rate, a ring of sums of the two
  // sides (twice the mono signal: halved only when it is looked at).
  std::vector<int32_t> scope = std::vector<int32_t>(kScopeSize, 0);
  size_t scopeAt = 0;
  // The listener's volume, a factor on the output; and a pause, which
  // leaves the stream where it is and outputs nothing.
  double gain = 1.0;
  bool held = false;
};

void AudioInit(Audio& a, int rate, bool stereo, bool filter);
// Adds frames (interleaved L R) at the end of the stream.
void AudioPush(Audio& a, const int16_t* frames, size_t count);
// Drops what is still buffered (Esc: the sound stops at once).
void AudioFlush(Audio& a);
// Drops what is buffered from stream frame `from` on (a seek: the song goes
// on from elsewhere, after what the output has begun on).
void AudioCut(Audio& a, uint64_t from);
// The first stream frame the output has not yet used.
uint64_t AudioUnused(const Audio& a);
// The mixer's side: adds the next `frames` frames at the machine's rate into
// `mix`. Where the stream has run dry it is silent.
void AudioRender(Audio& a, int32_t* mix, size_t frames);
// The `n` output samples that end `back` samples before the latest, oldest
// first (samples from before the stream began are silence).
void AudioRecent(const Audio& a, float* out, size_t n, size_t back = 0);

// What the mixer holds on to while the player runs.
class AudioSource : public pc::SoundSource {
 public:
  explicit AudioSource(Audio& a) : a_(a) {}
  void render(int32_t* mix, size_t frames) override { AudioRender(a_, mix, frames); }

 private:
  Audio& a_;
};

}  // namespace player
