// A small Standard MIDI File writer for the background tunes: one track,
// events at absolute ticks, written with running status.
//
// The player that reads these files keeps the running status across meta
// events (a data byte after a meta event would be read as another meta
// event), so the writer always repeats the status byte after one.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace musicgen {

constexpr int kDivision = 96;  // ticks per quarter note

// Order of events that fall on the same tick: set-up first, then the
// releases (a voice plays one note at a time, so the old note must go
// before the new one starts), then controls, then the new notes.
enum Priority { kSetup = 0, kRelease = 1, kControl = 2, kStrike = 3 };

struct Event {
  uint32_t tick = 0;
  int priority = kSetup;
  uint32_t seq = 0;
  bool meta = false;
  std::vector<uint8_t> bytes;  // channel event: status + data; meta: FF type len data
};

using Instrument = std::array<uint8_t, 28>;

class Track {
 public:
  void noteOn(uint32_t tick, int ch, int note, int velocity);
  void noteOff(uint32_t tick, int ch);  // as note-on with velocity 0
  void bend(uint32_t tick, int ch, int value);
  void channelPressure(uint32_t tick, int ch, int value);
  void keyPressure(uint32_t tick, int ch, int note, int value);
  void tempo(uint32_t tick, uint32_t microsPerQuarter);
  // The record as given, but for its sounding operators (the carrier; the
  // modulator too when the operators are added, as in a drum of one
  // operator), which sound `attenuation()` steps of 0.75 dB softer.
  void adlibInstrument(uint32_t tick, int voice, const Instrument& inst);
  void adlibMode(uint32_t tick, int percussive);
  void adlibBendRange(uint32_t tick, int semitones);
  void text(uint32_t tick, const std::string& s);
  void setAttenuation(int steps) { attenuation_ = steps; }
  int attenuation() const { return attenuation_; }
  // A complete file: header, the track and its End of Track at `endTick`.
  std::vector<uint8_t> file(uint32_t endTick) const;

 private:
  void add(uint32_t tick, int priority, bool meta, std::vector<uint8_t> bytes);
  std::vector<Event> events_;
  uint32_t seq_ = 0;
  int attenuation_ = 0;
};

void PutVlq(std::vector<uint8_t>& out, uint32_t v);

}  // namespace musicgen
