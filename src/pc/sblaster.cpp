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

  // ---- The transfer ----
  bool playing = false;
  const uint8_t* samples = nullptr;  // nullptr for silence (80h)
  uint32_t count = 0, index = 0;
  uint64_t period = 0, acc = 0;  // acc: time into the current sample
  // Set while the interrupt at a transfer's end is taken: a transfer begun
  // then keeps the sample clock's phase.
  bool ending = false;
  std::function<void()>* onIrq = nullptr;
  // Playbacks begun, and the mixer's frame at which the last one began
  // (every start renders up to its moment first).
  const Mixer* mixer = nullptr;
  uint64_t starts = 0, startFrame = 0;

  void end() {
    playing = false;
    samples = nullptr;
    count = index = 0;
  }

  void raise() {
    irq = true;
    if (*onIrq) (*onIrq)();
  }

  // The last sample has played: the transfer interrupts, and the handler
  // may start the next one on the spot.
  void finish() {
    end();
    ending = true;
    raise();
    ending = false;
  }

  void begin(const uint8_t* p, uint32_t n) {
    if (!ending) {
      ++starts;
      startFrame = mixer->framesRendered();
      acc = 0;
    }
    paused = false;
    playing = true;
    samples = p;
    count = n;
    index = 0;
    period = periodUnits(tc);
    if (n == 0) finish();  // no memory to fetch from: done at once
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

  uint32_t length() const { return (args[0] | args[1] << 8) + 1u; }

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
        raise();
        break;
      case 0x40:
        tc = args[0];
        break;
      case 0x14:
        begin(dma, static_cast<uint32_t>(std::min<size_t>(length(), dmaSize)));
        break;
      case 0x80:
        begin(nullptr, length());
        break;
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
      case 0x80:
        return 2;
      default:
        return 0;
    }
  }
};

SoundBlaster::SoundBlaster(Mixer& mixer, const Clock& clock, bool present)
    : impl_(std::make_unique<Impl>()), mixer_(mixer), clock_(clock), present_(present) {
  impl_->mixer = &mixer_;
  impl_->onIrq = &onIrq;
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
  // The transfers (and the interrupts they raise) up to the present.
  mixer_.catchUp();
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
      // Linear interpolation towards the next sample of the transfer.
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
      if (++d.index >= d.count) d.finish();
    }
  }
}

}  // namespace pc
