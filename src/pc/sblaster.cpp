#include "pc/sblaster.h"

#include <algorithm>
#include <deque>

#include "pc/clock.h"

namespace pc {

namespace {
// Time is kept in units of 1/44 100 us, so that both an output frame
// (1 000 000 units) and a DSP sample period ((256 - time constant) us =
// (256 - tc) x 44 100 units) are whole numbers: playback never drifts.
constexpr uint64_t kFrameUnits = 1000000;
constexpr uint64_t periodUnits(uint8_t tc) { return static_cast<uint64_t>(256 - tc) * Mixer::kRate; }
// 8-bit sound is scaled to +-8192: loud beside one FM voice at full level
// (about +-4 000) without drowning a chord of them.
constexpr int32_t kGain = 64;
// The shortest reset pulse the DSP takes.
constexpr uint64_t kResetPulseUs = 3;
}  // namespace

struct SoundBlaster::Impl {
  // ---- DSP ----
  bool resetHigh = false;
  uint64_t resetAt = 0;
  std::deque<uint8_t> readQueue;
  uint8_t lastRead = 0xFF;
  int command = -1;  // command waiting for its argument bytes
  uint8_t args[2] = {};
  int argsHave = 0, argsNeed = 0;
  bool speaker = false;
  bool paused = false;
  bool irq = false;
  uint8_t tc = 0;
  const uint8_t* dma = nullptr;
  size_t dmaSize = 0;

  // ---- Playback ----
  bool playing = false;
  bool chain = false;  // a block chain (else a single 14h transfer)
  const uint8_t* data = nullptr;
  size_t size = 0, pos = 0;  // pos: next block header
  // The segment sounding: samples (nullptr for silence), how many, which.
  int blockType = 0;
  const uint8_t* samples = nullptr;
  uint32_t count = 0, index = 0;
  uint64_t period = 0, acc = 0;  // acc: time into the current sample
  uint8_t soundTc = 0;           // rate of sound blocks, for continuations
  // Repeat: where the repeated part starts, how many more times it plays.
  bool repeating = false, endless = false, playedInLoop = false;
  size_t repeatPos = 0;
  uint32_t repeatLeft = 0;
  bool markerSeen = false;
  uint16_t marker = 0;
  // Playbacks begun, and the mixer's frame at which the last one began
  // (every start renders up to its moment first).
  const Mixer* mixer = nullptr;
  uint64_t starts = 0, startFrame = 0;

  void end() {
    playing = false;
    blockType = 0;
    samples = nullptr;
    count = index = 0;
  }

  // Starts a segment of `n` samples at time constant `t`; false when empty.
  bool startSegment(int type, const uint8_t* p, uint32_t n, uint8_t t) {
    if (n == 0) return false;
    blockType = type;
    samples = p;
    count = n;
    index = 0;
    tc = t;
    period = periodUnits(t);
    playedInLoop = true;
    return true;
  }

  // Walks the chain to the next block that takes time, or to its end.
  void nextSegment() {
    for (;;) {
      if (!chain || pos >= size || data[pos] == 0 || size - pos < 4) {
        bool transferDone = playing && !chain;
        end();
        // A single-cycle transfer interrupts when it is done.
        if (transferDone) irq = true;
        return;
      }
      const int type = data[pos];
      const size_t len = data[pos + 1] | data[pos + 2] << 8 | static_cast<size_t>(data[pos + 3]) << 16;
      const size_t body = pos + 4;
      // A block claiming more than the buffer holds is cut at its end.
      const size_t have = std::min(len, size - body);
      const uint8_t* b = data + body;
      pos = body + have;
      switch (type) {
        case 1:
          if (have < 2) break;
          soundTc = b[0];
          tc = b[0];
          // Pack byte: 0 = 8-bit PCM; compressed sound is not played.
          if (b[1] == 0 && startSegment(1, b + 2, static_cast<uint32_t>(have - 2), soundTc)) return;
          break;
        case 2:
          if (startSegment(2, b, static_cast<uint32_t>(have), soundTc)) return;
          break;
        case 3:
          if (have < 3) break;
          if (startSegment(3, nullptr, (b[0] | b[1] << 8) + 1u, b[2])) return;
          break;
        case 4:
          if (have < 2) break;
          marker = static_cast<uint16_t>(b[0] | b[1] << 8);
          markerSeen = true;
          break;
        case 6:
          if (have < 2) break;
          repeating = true;
          repeatLeft = b[0] | b[1] << 8;
          endless = repeatLeft == 0xFFFF;
          repeatPos = pos;
          playedInLoop = false;
          break;
        case 7:
          if (!repeating) break;
          if (!playedInLoop) {
            // Nothing in the loop takes time: repeating it would never end.
            repeating = false;
            break;
          }
          if (endless || repeatLeft > 0) {
            if (!endless) --repeatLeft;
            pos = repeatPos;
            playedInLoop = false;
          } else {
            repeating = false;
          }
          break;
        default:  // 5 text, and every type this DSP does not know
          break;
      }
    }
  }

  void start(const uint8_t* p, size_t n, bool isChain) {
    ++starts;
    startFrame = mixer->framesRendered();
    data = p;
    size = p ? n : 0;
    pos = 0;
    chain = isChain;
    repeating = endless = false;
    markerSeen = false;
    marker = 0;
    paused = false;
    acc = 0;
    playing = true;
    if (isChain) {
      nextSegment();
    } else if (!startSegment(1, p, static_cast<uint32_t>(size), tc)) {
      nextSegment();
    }
  }

  void reset() {
    end();
    readQueue.clear();
    command = -1;
    argsHave = argsNeed = 0;
    speaker = false;
    paused = false;
    irq = false;
    readQueue.push_back(0xAA);
  }

  void execute(int cmd) {
    switch (cmd) {
      case 0xE1:  // DSP version 3.02
        readQueue.push_back(3);
        readQueue.push_back(2);
        break;
      case 0xE0:  // identification: the inverted argument
        readQueue.push_back(static_cast<uint8_t>(~args[0]));
        break;
      case 0xD1:
        speaker = true;
        break;
      case 0xD3:
        speaker = false;
        break;
      case 0xD8:
        readQueue.push_back(speaker ? 0xFF : 0x00);
        break;
      case 0xD0:
        paused = true;
        break;
      case 0xD4:
        paused = false;
        break;
      case 0xF2:
        irq = true;
        break;
      case 0x40:
        tc = args[0];
        break;
      case 0x14: {
        size_t n = (args[0] | args[1] << 8) + 1u;
        start(dma, std::min(n, dmaSize), false);
        break;
      }
      default:
        break;  // 10h direct output and the rest: not modelled
    }
  }

  static int argCount(int cmd) {
    switch (cmd) {
      case 0x40:
      case 0xE0:
      case 0x10:
        return 1;
      case 0x14:
        return 2;
      default:
        return 0;
    }
  }
};

SoundBlaster::SoundBlaster(Mixer& mixer, const Clock& clock, bool present)
    : impl_(std::make_unique<Impl>()), mixer_(mixer), clock_(clock), present_(present) {
  impl_->mixer = &mixer_;
  if (present_) mixer_.attach(this);
}

SoundBlaster::~SoundBlaster() {
  if (present_) mixer_.remove(this);
}

bool SoundBlaster::handlesPort(uint16_t port) const { return present_ && port >= kBase && port < kBase + 0x10; }

void SoundBlaster::out8(uint16_t port, uint8_t value) {
  if (!handlesPort(port)) return;
  Impl& d = *impl_;
  switch (port - kBase) {
    case 0x6:
      if (value & 1) {
        if (!d.resetHigh) d.resetAt = clock_.now();
        d.resetHigh = true;
      } else if (d.resetHigh) {
        d.resetHigh = false;
        if (clock_.now() - d.resetAt >= kResetPulseUs) {
          mixer_.catchUp();
          d.reset();
        }
      }
      return;
    case 0xC:
      if (d.command >= 0) {
        d.args[d.argsHave++] = value;
        if (d.argsHave < d.argsNeed) return;
        int cmd = d.command;
        d.command = -1;
        mixer_.catchUp();
        d.execute(cmd);
        return;
      }
      if (int n = Impl::argCount(value)) {
        d.command = value;
        d.argsHave = 0;
        d.argsNeed = n;
        return;
      }
      mixer_.catchUp();
      d.execute(value);
      return;
    default:
      return;
  }
}

uint8_t SoundBlaster::in8(uint16_t port) {
  if (!handlesPort(port)) return 0xFF;
  Impl& d = *impl_;
  switch (port - kBase) {
    case 0xA:
      if (!d.readQueue.empty()) {
        d.lastRead = d.readQueue.front();
        d.readQueue.pop_front();
      }
      return d.lastRead;
    case 0xC:
      return 0x7F;  // always ready for a command
    case 0xE:
      d.irq = false;
      return d.readQueue.empty() ? 0x7F : 0xFF;
    default:
      return 0xFF;
  }
}

void SoundBlaster::startVoc(const uint8_t* data, size_t size) {
  if (!present_) return;
  mixer_.catchUp();
  impl_->start(data, size, true);
}

void SoundBlaster::stop() {
  if (!present_) return;
  mixer_.catchUp();
  impl_->end();
}

void SoundBlaster::release() {
  if (!present_) return;
  impl_->end();
  impl_->dma = nullptr;
  impl_->dmaSize = 0;
}

SoundBlaster::Status SoundBlaster::status() {
  Status st;
  if (!present_) return st;
  mixer_.catchUp();
  const Impl& d = *impl_;
  st.playing = d.playing;
  st.blockType = d.blockType;
  st.markerSeen = d.markerSeen;
  st.marker = d.marker;
  st.timeConstant = d.tc;
  st.speaker = d.speaker;
  st.paused = d.paused;
  st.starts = d.starts;
  st.startFrame = d.startFrame;
  return st;
}

void SoundBlaster::setDma(const uint8_t* data, size_t size) {
  impl_->dma = data;
  impl_->dmaSize = data ? size : 0;
}

bool SoundBlaster::irqRaised(int line) const { return present_ && line == kIrq && impl_->irq; }

void SoundBlaster::ackIrq() { impl_->irq = false; }

void SoundBlaster::render(int32_t* mix, size_t frames) {
  Impl& d = *impl_;
  for (size_t i = 0; i < frames && d.playing; ++i) {
    if (d.paused) return;
    if (d.samples && d.speaker) {
      // Linear interpolation towards the next sample of the segment.
      int32_t a = d.samples[d.index] - 128;
      int32_t b = d.index + 1 < d.count ? d.samples[d.index + 1] - 128 : a;
      int64_t v = (static_cast<int64_t>(a) * static_cast<int64_t>(d.period - d.acc) +
                   static_cast<int64_t>(b) * static_cast<int64_t>(d.acc)) *
                  kGain / static_cast<int64_t>(d.period);
      mix[2 * i] += static_cast<int32_t>(v);
      mix[2 * i + 1] += static_cast<int32_t>(v);
    }
    d.acc += kFrameUnits;
    while (d.playing && d.acc >= d.period) {
      d.acc -= d.period;
      if (++d.index >= d.count) d.nextSegment();
    }
  }
}

}  // namespace pc
