// The window's sound device: the mixer's output played from a ring (see
// audio_ring.h) a little more than one device period behind. The machine's
// thread writes the ring; SDL's audio thread only copies samples out of it.
#pragma once
#include <SDL.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/audio_ring.h"
#include "host/sound_margins.h"

namespace pc {
class Machine;
}

namespace host {

class AudioOut {
 public:
  AudioOut() = default;
  AudioOut(const AudioOut&) = delete;
  AudioOut& operator=(const AudioOut&) = delete;
  ~AudioOut();

  // The device's period for a program that asked the machine for a long
  // output: far fewer wakes of the sound server and of SDL's thread than the
  // quick one (a click heard within the latency goal), which is the
  // driver's: QuickSoundFor in sound_margins.h.
  static constexpr int kLongPeriod = 8192;

  // Opens the default device at the mixer's rate and starts it, with
  // `period` frames a period (0: the quick one). False with SDL's reason
  // when there is none.
  bool open(std::string& error, int period = 0);
  // Waits (at most a few seconds) until the device just opened takes its
  // periods at their pace; how long that took, in ns.
  uint64_t awaitSteady();
  // Opens it again with the long period or the quick one. The old device
  // plays out what it took; what the ring held goes on in the new ring for
  // a long output, and is let go for a quick one. False (and silent from
  // then on) when the device cannot be opened again.
  bool reopen(bool longOutput);
  bool longOutput() const { return long_; }
  // The sound server's buffer for the quick output one step wider
  // (kQuickServer): the quick device is opened again with it, and the sound
  // goes on where it was, after what the old device still plays. False
  // (and nothing changed) at the ceiling, for a long output, or when no
  // device opens; the old one then plays on.
  bool widenServer();
  // What the quick output asks the sound server for, in ms.
  unsigned serverMs() const { return serverMs_; }
  size_t period() const { return ring_ ? ring_->period() : 0; }
  // The longest the machine may go without writing, and the lead before
  // the device's read at which it writes: the quick output's lead, or a long
  // output's, well within its margin.
  uint64_t refillUs() const { return refillUs_; }
  // How far the speaker is behind the newest frame written, in frames: what
  // the ring holds, and what is left to play of the periods the device
  // took. SDL does not say how much its driver and the sound server hold
  // beyond that; one period is taken, played out at the rate from the
  // device's last read on (what the dummy driver does, and about what a
  // sound server given the period as its whole buffer does).
  uint64_t delay() const;
  // The same at `nowNs` on CLOCK_MONOTONIC (the present as the caller last
  // read it: no read of the clock at every poll).
  uint64_t delay(uint64_t nowNs) const;

  // Queue mixed stereo frames for the device.
  void queue(const int16_t* frames, size_t count) {
    if (report_) noteWrite();
    ring_->write(frames, count);
  }

  const AudioRing& ring() const { return *ring_; }
  // When the device last came for a period (ns on CLOCK_MONOTONIC; 0 before
  // it first came), and how long a period lasts, in microseconds: the
  // machine need fill the ring only a little before the next one.
  uint64_t lastReadNs() const { return lastReadNs_.load(); }
  uint64_t periodUs() const;

  // For the latency benchmark: print to standard error, on CLOCK_MONOTONIC,
  // each click taken from the window, the moment the first frame of the
  // sound effect it started was handed to the device, and at the end how
  // the ring fared.
  void reportLatency() { report_ = true; }
  // A mouse button went down (the window's events are being taken).
  void clicked(pc::Machine& m);
  // At every poll: the sound a click started, and what the device took;
  // and how far what a program shows (drawn from what is heard, the
  // machine's frames less the delay it was told) is ahead of what is being
  // handed to the device. A quick device that came late widens the
  // server's buffer (widenServer), the machine standing still meanwhile.
  void poll(pc::Machine& m);

 private:
  static void callback(void* user, Uint8* stream, int len);
  void noteWrite();
  SDL_AudioDeviceID openDevice(int period, size_t& frames, std::string& error);
  void askServer(int period) const;
  // The callback's: a read that shows the device's stream ran dry.
  void noteLateness(uint64_t nowNs, size_t frames);
  // `carriedWhole`: all of `carried` goes on, not only a target's worth.
  void makeRing(size_t frames, bool longOutput, const std::vector<int16_t>& carried, bool carriedWhole = false);
  void started(SDL_AudioDeviceID device, size_t frames);
  // A device opened on the closer's thread, taken on at the next poll.
  void takeSwitched();
  void reportRing() const;
  void reportLead();

  SDL_AudioDeviceID device_ = 0;
  std::unique_ptr<AudioRing> ring_;
  std::thread closer_;  // closing the device a reopen replaced
  // With a driver of one device at a time, the closer opens the next one
  // too: its id here when done (kNoDevice when it failed, with the reason).
  static constexpr SDL_AudioDeviceID kNoDevice = ~SDL_AudioDeviceID{0};
  std::atomic<SDL_AudioDeviceID> switched_{0};
  bool switching_ = false;
  std::string switchError_;
  uint64_t refillUs_ = 8000;
  const QuickSound* quick_ = &kQuickSound;         // for the driver SDL chose
  size_t quickMargin_ = kQuickSound.margin.floor;  // the quick ring's, as the last one left it
  // The clocks' ratio the last quick and long rings found (0: not yet; the
  // device's periods differ, and so may what its driver makes of them).
  double quickClocks_ = 0, longClocks_ = 0;
  bool long_ = false;
  bool userServerLatency_ = false;  // the user set the sound server's buffer
  bool serverWidens_ = false;       // the buffer asked for is the server's (PulseAudio's), and ours to set
  unsigned serverMs_ = kQuickServer.startMs;
  // When the device last took a period (ns on CLOCK_MONOTONIC), written
  // with the ring's read under an even count, so that the fill and the time
  // are read together.
  std::atomic<uint64_t> readSeq_{0}, lastReadNs_{0};
  // The callback's own: the device's lag behind its pace at the last reads.
  static constexpr size_t kPaceWindow = 16;
  uint64_t paceReads_ = 0, paceFromNs_ = 0;
  int64_t serverSlackNs_ = 0;           // lateness that shows the server ran dry (0: kLatePeriods)
  std::atomic<bool> paceArmed_{false};  // the device reads steadily: its pace counts
  std::atomic<bool> armAtPace_{false};  // the callback arms it at the first read at the period's pace
  int64_t paceWindow_[kPaceWindow] = {};
  // For the report: a program's lead over the hand-off, in frames, at each
  // poll while the device is open.
  std::vector<int64_t> leads_;

  bool report_ = false;
  bool clickPending_ = false;
  uint64_t startsAtClick_ = 0, effectFrame_ = 0;
  // Ring index + 1 of the frame to watch for (0: none), and when the device
  // took it (ns on CLOCK_MONOTONIC); both written by the callback.
  std::atomic<uint64_t> watch_{0}, handedNs_{0};
  // The fill the device found, least and most, from two seconds after the
  // last trim or gap on.
  std::atomic<size_t> fillMin_{SIZE_MAX}, fillMax_{0};
  uint64_t settledFrom_ = 0, seenTrimsAndGaps_ = 0, seenGaps_ = 0;  // the callback's own
  uint64_t lastWriteNs_ = 0, longestWriteGapNs_ = 0;                // the machine's, after its first poll
};

}  // namespace host
