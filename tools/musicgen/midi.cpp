/*
 * Collects the events of one track at absolute ticks and serialises them as a complete Standard
 * MIDI File. The event methods encode their bytes at once and hand them to add(), which stores
 * them with a priority and a serial number, so callers may add events in whatever tick order suits
 * them. Nothing is ordered until file() sorts a copy, turns the ticks into deltas and drops
 * repeated status bytes. The one setting that alters later calls is the attenuation, which
 * adlibInstrument() applies as it encodes, so it has to be set before the instruments are added.
 */
#include "midi.h"

#include <algorithm>

namespace musicgen {

// Appends v as a MIDI variable-length quantity: groups of seven bits, highest first, with the top
// bit set on all but the last. For example 200 (0xC8) splits into 0x48 and 0x01 and is written as
// 0x81 0x48.
void PutVlq(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t groups[5];
  int n = 0;
  // The body runs at least once, so that 0 still yields one zero byte; a delta time of 0 needs it.
  // Five groups hold 35 bits, enough for any 32-bit value.
  do {
    groups[n++] = v & 0x7F;
    v >>= 7;
  } while (v != 0 && n < 5);
  while (n > 1) out.push_back(groups[--n] | 0x80);
  // The lowest group goes last and keeps its top bit clear, which tells the reader that the number
  // ends here.
  out.push_back(groups[0]);
}

// The serial number records the order of the calls. It breaks ties in file(), so two events of the
// same tick and priority come out in the order they were added.
void Track::add(uint32_t tick, int priority, bool meta, std::vector<uint8_t> bytes) {
  events_.push_back(Event{tick, priority, seq_++, meta, std::move(bytes)});
}

// Note and velocity are masked to seven bits, not clamped, so callers must keep them in range: a
// velocity of 128 would become 0, which means a release. The channel is ORed into the status byte
// and must be 0-15.
void Track::noteOn(uint32_t tick, int ch, int note, int velocity) {
  add(tick, kStrike, false,
      {static_cast<uint8_t>(0x90 | ch), static_cast<uint8_t>(note & 0x7F), static_cast<uint8_t>(velocity & 0x7F)});
}

// Uses the note-on status, so that releases and strikes on one channel can share a running status
// in file(). It is filed as a release all the same, to sort ahead of a new note on the same tick.
void Track::noteOff(uint32_t tick, int ch) {
  // The note number does not matter to a one-note voice; 0 keeps the bytes
  // alike, which compresses nothing but reads clearly in a dump.
  add(tick, kRelease, false, {static_cast<uint8_t>(0x90 | ch), 0, 0});
}

// The 14-bit value is split into two data bytes, low seven bits first. The centre, 8192, becomes
// 0x00 0x40.
void Track::bend(uint32_t tick, int ch, int value) {
  // Clamping keeps both data bytes below 0x80; a larger value would set the top bit of the second
  // one and read as a status byte.
  value = std::clamp(value, 0, 16383);
  add(tick, kControl, false,
      {static_cast<uint8_t>(0xE0 | ch), static_cast<uint8_t>(value & 0x7F), static_cast<uint8_t>(value >> 7)});
}

// This message carries a single data byte, unlike the other channel events here. As a control it
// sorts after a release and before a strike on the same tick, so it is in force when the new note
// starts.
void Track::channelPressure(uint32_t tick, int ch, int value) {
  add(tick, kControl, false, {static_cast<uint8_t>(0xD0 | ch), static_cast<uint8_t>(std::clamp(value, 0, 127))});
}

// The pressure is clamped but the note is masked, so a note above 127 would wrap round to a
// different key.
void Track::keyPressure(uint32_t tick, int ch, int note, int value) {
  add(tick, kControl, false,
      {static_cast<uint8_t>(0xA0 | ch), static_cast<uint8_t>(note & 0x7F),
       static_cast<uint8_t>(std::clamp(value, 0, 127))});
}

// The tempo is microseconds per quarter note in three bytes, high byte first: 120 quarters a
// minute is 500000, written 07 A1 20. The field holds 24 bits, so larger values lose their top
// byte.
void Track::tempo(uint32_t tick, uint32_t us) {
  add(tick, kSetup, true,
      {0xFF, 0x51, 0x03, static_cast<uint8_t>(us >> 16), static_cast<uint8_t>(us >> 8), static_cast<uint8_t>(us)});
}

namespace {
// Wraps a command in a sequencer-specific meta event (FF 7F): a three-byte identifier, the code as
// two bytes with the high one first, then the arguments.
std::vector<uint8_t> AdlibMeta(int code, const std::vector<uint8_t>& args) {
  std::vector<uint8_t> data = {0x00, 0x00, 0x3F, static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code)};
  data.insert(data.end(), args.begin(), args.end());
  std::vector<uint8_t> bytes = {0xFF, 0x7F};
  // The length covers the five prefix bytes as well as the arguments, which is why the data is
  // assembled first. An instrument has 5 + 1 + 28 = 34 bytes, so 0x22 is written here.
  PutVlq(bytes, static_cast<uint32_t>(data.size()));
  bytes.insert(bytes.end(), data.begin(), data.end());
  return bytes;
}
}  // namespace

// Encodes a softened copy and leaves the caller's record alone, since the palette records are
// shared constants. The attenuation is read now, not in file(), so a later setAttenuation() does
// not touch instruments already added.
void Track::adlibInstrument(uint32_t tick, int voice, const Instrument& inst) {
  Instrument sounding = inst;
  // Total level is an attenuation, so adding steps makes the sound softer. The sum stops at 63,
  // the largest value of the six-bit field: 60 with 10 steps gives 63, not 70.
  auto soften = [&](int byte) { sounding[byte] = static_cast<uint8_t>(std::min(63, sounding[byte] + attenuation_)); };
  soften(21);                    // the carrier's total level
  // Byte 12 is 1 when the modulator drives the carrier. Its level then sets the brightness and
  // must stay as it is, or the timbre would change with the loudness. With 10 steps the piano's
  // modulator stays at 24 and its carrier goes from 0 to 10, while the additive organ's modulator
  // goes from 10 to 20 as well.
  if (inst[12] == 0) soften(8);  // additive: the modulator sounds as well
  std::vector<uint8_t> args = {static_cast<uint8_t>(voice)};
  args.insert(args.end(), sounding.begin(), sounding.end());
  add(tick, kSetup, true, AdlibMeta(1, args));
}

// Sent as command 2 with one argument byte. Being set-up, it comes before the notes of its tick,
// but among set-up events of one tick the order of the calls decides.
void Track::adlibMode(uint32_t tick, int percussive) {
  add(tick, kSetup, true, AdlibMeta(2, {static_cast<uint8_t>(percussive)}));
}

// Command 3, again with one byte. Set-up sorts before controls, so a bend on the same tick already
// follows the new range.
void Track::adlibBendRange(uint32_t tick, int semitones) {
  add(tick, kSetup, true, AdlibMeta(3, {static_cast<uint8_t>(semitones)}));
}

// Writes meta type 3, the sequence or track name. The length counts bytes, not characters, and no
// terminator is stored.
void Track::text(uint32_t tick, const std::string& s) {
  std::vector<uint8_t> bytes = {0xFF, 0x03};
  PutVlq(bytes, static_cast<uint32_t>(s.size()));
  bytes.insert(bytes.end(), s.begin(), s.end());
  add(tick, kSetup, true, bytes);
}

// Builds the track body first and the headers afterwards, because the track header needs the
// length of the body. The stored events are not changed, so it can be called again, also after
// more events have been added.
std::vector<uint8_t> Track::file(uint32_t endTick) const {
  // Sorting a copy keeps the method const and leaves the stored list in call order.
  std::vector<Event> ev = events_;
  // Order by tick, then priority, then call order. If a voice has a release and a strike on tick
  // 96, the release is written first whichever was added first; the other way round it would
  // silence the new note.
  std::stable_sort(ev.begin(), ev.end(), [](const Event& a, const Event& b) {
    if (a.tick != b.tick) return a.tick < b.tick;
    if (a.priority != b.priority) return a.priority < b.priority;
    return a.seq < b.seq;
  });
  std::vector<uint8_t> body;
  uint32_t last = 0;
  // No status byte equals -1, so the first channel event is written with its status.
  int running = -1;
  for (const Event& e : ev) {
    // The sort guarantees that e.tick is not below last, so this unsigned difference cannot wrap.
    // Events on the same tick get a delta of 0.
    PutVlq(body, e.tick - last);
    last = e.tick;
    if (e.meta) {
      // Meta events go out whole, type and length included, since running status applies to
      // channel events only.
      body.insert(body.end(), e.bytes.begin(), e.bytes.end());
      running = -1;  // the next channel event repeats its status
    } else {
      size_t from = 0;
      // Skips the status byte when it repeats the one before. A strike 90 3C 64 followed by its
      // release on the same channel needs just 00 00 after the delta. The comparison covers the
      // channel too, as it is part of the same byte.
      if (e.bytes[0] == running) from = 1;
      running = e.bytes[0];
      body.insert(body.end(), e.bytes.begin() + from, e.bytes.end());
    }
  }
  // The End of Track needs a delta of its own. If endTick lies before the last event the delta is
  // 0, because the unsigned subtraction would otherwise wrap to a huge pause; the track then ends
  // with its last event.
  PutVlq(body, endTick > last ? endTick - last : 0);
  body.insert(body.end(), {0xFF, 0x2F, 0x00});

  // The header chunk: six bytes of data giving format 0, one track and the ticks per quarter note.
  // The division fills only the low byte of its 16-bit field, so kDivision has to stay below 256;
  // a larger constant would not compile in this braced list.
  std::vector<uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, kDivision};
  out.insert(out.end(), {'M', 'T', 'r', 'k'});
  // The chunk length counts the body alone, End of Track included, but not the MTrk tag or these
  // four bytes. It is stored high byte first, as MIDI files require.
  uint32_t n = static_cast<uint32_t>(body.size());
  out.insert(out.end(), {static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 8),
                         static_cast<uint8_t>(n)});
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

}  // namespace musicgen
