// PLAYMUS: plays one single-track Standard MIDI File with AdLib instrument
// events on the FM voices, timed by the kit's timer.
//
// The timer runs at one interrupt per MIDI tick; its countdown says how many
// ticks remain to the next event. When it reaches zero the music event is
// raised, and the events that are due are sent from the foreground at the
// next check point of the music modules.
//
// The tune's bytes come from a data file, so every read is bounded by the
// tune's size: a read that would pass the end ends the tune as if its End of
// Track had come.
#include <algorithm>

#include "flow/state.h"
#include "music/music.h"
#include "sounddrv/kit.h"

namespace quib {

namespace {

constexpr int kEndOfTrack = 0x2F;
constexpr int32_t kNever = 0x7FFFFFFF;
constexpr int kMaxVlqBytes = 11;
constexpr int kMeaningfulVlqBytes = 4;  // 28 bits: the largest value MIDI allows

int32_t TuneSize(const State& s) {
  const auto& p = s.player;
  if (p.tuneData == nullptr) return 0;
  return static_cast<int32_t>(std::min<size_t>(p.tuneSize, 0x7FFFFFF0));
}

// The byte at ReadPos without consuming it (0 and an overrun past the end).
int PeekByte(State& s) {
  auto& p = s.player;
  if (p.readPos < 0 || p.readPos >= TuneSize(s)) {
    p.overrun = true;
    return 0;
  }
  return p.tuneData[p.readPos];
}

int ReadByte(State& s) {
  int b = PeekByte(s);
  if (!s.player.overrun) ++s.player.readPos;
  return b;
}

// Moves ReadPos over `n` bytes; running past the end is an overrun.
void SkipBytes(State& s, int64_t n) {
  auto& p = s.player;
  if (n < 0 || p.readPos + n > TuneSize(s)) {
    p.overrun = true;
    return;
  }
  p.readPos += static_cast<int32_t>(n);
}

// A variable-length quantity: 7 bits a byte, most significant first, bit 7
// set on all but the last. Up to 11 bytes are read, but only the first four
// carry value, so that the result always fits.
uint32_t ReadVlq(State& s) {
  uint32_t value = 0;
  for (int i = 0; i < kMaxVlqBytes; ++i) {
    int b = ReadByte(s);
    if (s.player.overrun) return 0;
    if (i < kMeaningfulVlqBytes) value = (value << 7) | (b & 0x7F);
    if ((b & 0x80) == 0) break;
  }
  return value;
}

uint32_t ReadBigEndian(State& s, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | static_cast<uint32_t>(ReadByte(s));
  return v;
}

// The AdLib sequencer-specific event: manufacturer 00 00 3F, a 16-bit code
// and its arguments, all inside the event's `length` bytes at ReadPos.
void AdlibEvent(State& s, uint32_t length) {
  auto& p = s.player;
  int32_t start = p.readPos;
  if (static_cast<int64_t>(start) + length > TuneSize(s)) {
    p.overrun = true;
    return;
  }
  const uint8_t* d = p.tuneData + start;
  p.readPos = start + static_cast<int32_t>(length);
  if (length < 6 || d[0] != 0x00 || d[1] != 0x00 || d[2] != 0x3F) return;
  int code = d[3] * 256 + d[4];
  switch (code) {
    case 1:
      // An instrument whose record is cut short is ignored rather than
      // completed from whatever follows the event.
      if (length >= 6 + 28 && d[5] <= 10) VoiceInstrument(s, d[5], d + 6);
      break;
    case 2:
      VoiceMode(s, d[5]);
      p.playerTopVoice = d[5] != 0 ? 10 : 8;
      break;
    case 3:
      VoiceBendRange(s, d[5]);
      break;
    default:
      break;
  }
}

void MetaEvent(State& s) {
  auto& p = s.player;
  int type = ReadByte(s);
  if (p.overrun) return;
  if (type == kEndOfTrack) {
    p.runningStatus = kEndOfTrack;
  } else if (type == 0x51) {
    SkipBytes(s, 1);  // the length, always 3
    uint32_t tempo = ReadBigEndian(s, 3);
    if (!p.overrun) SetTempo(s, static_cast<int32_t>(tempo));
  } else if (type == 0x7F) {
    uint32_t length = ReadVlq(s);
    if (!p.overrun) AdlibEvent(s, length);
  } else {
    uint32_t length = ReadVlq(s);
    if (!p.overrun) SkipBytes(s, length);
  }
}

// One event by RunningStatus, its data consumed.
void HandleEvent(State& s) {
  auto& p = s.player;
  int status = p.runningStatus;
  int kind = status & 0xF0;
  int ch = status & 0x0F;
  if (status < 0x80) return;  // no status yet: nothing to do
  if (kind == 0xF0) {
    if (status == 0xFF) {
      MetaEvent(s);
    } else if (status == 0xF0 || status == 0xF7) {
      uint32_t length = ReadVlq(s);
      if (!p.overrun) SkipBytes(s, length);
    } else {
      SkipBytes(s, 2);
    }
    return;
  }
  if (ch > 10) {
    // Channels 11-15 have no voice: skip their data.
    SkipBytes(s, (kind == 0xC0 || kind == 0xD0) ? 1 : 2);
    return;
  }
  int d1 = ReadByte(s);
  int d2 = (kind == 0xC0 || kind == 0xD0) ? 0 : ReadByte(s);
  if (p.overrun) return;
  switch (kind) {
    case 0x80:
      VoiceOff(s, ch);
      break;
    case 0x90:
      if (d2 == 0) {
        VoiceOff(s, ch);
      } else {
        VoiceVolume(s, ch, d2);
        VoiceOn(s, ch, d1);
      }
      p.lastChannel = ch;
      p.channelVelocity[ch] = d2;
      p.channelNote[ch] = d1;
      break;
    case 0xA0:
      VoiceVolume(s, ch, d2);
      p.channelVelocity[ch] = d2;
      break;
    case 0xD0:
      VoiceVolume(s, ch, d1);
      p.channelVelocity[ch] = d1;
      break;
    case 0xE0:
      VoiceBendTo(s, ch, d2 * 128 + d1);
      break;
    default:  // 0xB0 controllers, 0xC0 programs: ignored
      break;
  }
}

}  // namespace

void MusicCheckPoint(State& s) {
  const auto& p = s.player;
  if (p.inHandler) return;
  // In event mode the timer raises the music event; without it the check
  // points poll the timer themselves.
  bool run = p.eventMode ? TimerEventPending(s) : p.timerHooked != 0;
  if (run) MusicEventHandler(s);
}

void MusicEventHandler(State& s) {
  auto& p = s.player;
  p.inHandler = true;
  int remaining = 0;
  if (TimerPoll(s, remaining) == 1 && p.playing == 1) ProcessEvents(s, false);
  p.inHandler = false;
}

int MusicInit(State& s, int eventMode) {
  MusicCheckPoint(s);
  auto& p = s.player;
  int r = VoicesInit(s);
  p.eventMode = eventMode != 0 ? 1 : 0;
  if (r == 0 && !p.timerHooked) {
    TimerInstall(s, 1, eventMode);
    p.timerHooked = 1;
  }
  return r;
}

void MusicShutdown(State& s) {
  MusicCheckPoint(s);
  auto& p = s.player;
  if (p.timerHooked) {
    StopMusic(s);
    TimerInstall(s, 0, 0);
    p.timerHooked = 0;
  }
}

int PlayMusic(State& s, const uint8_t* data, size_t size) {
  MusicCheckPoint(s);
  auto& p = s.player;
  if (!p.timerHooked) return 0;
  p.playing = 0;
  p.tuneData = data;
  p.tuneSize = data ? size : 0;
  if (!LoadHeader(s)) return 0;
  // The music event's handler is MusicEventHandler, reached from the check
  // points; nothing else to bind.
  StartPlayback(s);
  return p.playing;
}

int MusicStatus(State& s, int channel, int& note, int& velocity, int& percussive, int32_t& position) {
  MusicCheckPoint(s);
  const auto& p = s.player;
  percussive = p.playerTopVoice == 10 ? -1 : 0;
  int ch = channel < 0 ? p.lastChannel : channel;
  if (ch >= 0 && ch <= 10) {
    note = p.channelNote[ch];
    velocity = p.channelVelocity[ch];
  } else {
    note = 0;
    velocity = 0;
  }
  position = p.readPos;
  return p.playing;
}

bool LoadHeader(State& s) {
  MusicCheckPoint(s);
  auto& p = s.player;
  for (int v = 0; v <= 10; ++v) {
    VoiceVolume(s, v, 0);
    VoiceOff(s, v);
  }
  p.channelVelocity.fill(0);
  p.prevEventTime = 0;
  p.overrun = false;

  p.readPos = 4;
  uint32_t headerLength = ReadBigEndian(s, 4);
  p.readPos = 10;
  uint32_t tracks = ReadBigEndian(s, 2);
  uint32_t division = ReadBigEndian(s, 2);
  int64_t trackStart = 16 + static_cast<int64_t>(headerLength);
  // A header cut short, or one that puts the track beyond the tune's bytes,
  // is refused like a tune with several tracks.
  if (p.overrun || tracks > 1 || trackStart > TuneSize(s)) {
    p.readPos = 0;
    p.overrun = false;
    return false;
  }
  p.division = static_cast<int>(division);
  p.trackStart = static_cast<int32_t>(trackStart);
  p.readPos = p.trackStart;
  p.eventTime = static_cast<int32_t>(ReadVlq(s));
  p.runningStatus = PeekByte(s);
  return true;
}

void StartPlayback(State& s) {
  MusicCheckPoint(s);
  auto& p = s.player;
  if (!p.overrun) ++p.readPos;  // past the first event's status byte
  p.trackEnded = 0;
  SetTempo(s, 500000);
  int delay = ProcessEvents(s, true);
  TimerSetCount(s, delay);
  p.playing = p.trackEnded ? 0 : 1;
}

void SetTempo(State& s, int32_t microsPerQuarter) {
  MusicCheckPoint(s);
  const auto& p = s.player;
  int32_t divisor = 0;
  if (p.division != 0) {
    int64_t d = (static_cast<int64_t>(std::max(microsPerQuarter, 0)) / 1000) * 1194 / p.division;
    divisor = d > 65535 ? 65520 : static_cast<int32_t>(d);
  }
  TimerSetRate(s, divisor);
}

int ProcessEvents(State& s, bool fromStart) {
  auto& p = s.player;
  int32_t delta = 0;
  do {
    int b = PeekByte(s);
    if (!p.overrun && (b & 0x80)) {
      p.runningStatus = b;
      ++p.readPos;
    }
    if (!p.overrun) HandleEvent(s);
    // Data that runs out ends the tune as its End of Track would.
    if (p.overrun) p.runningStatus = kEndOfTrack;
    uint32_t vlq = 0;
    if (p.runningStatus != kEndOfTrack) {
      vlq = ReadVlq(s);
      if (p.overrun) p.runningStatus = kEndOfTrack;
    }
    if (p.runningStatus == kEndOfTrack) {
      p.eventTime = kNever;
      p.trackEnded = 1;
      StopMusic(s);
      delta = 0;
    } else {
      // Tick times wrap like the 32-bit counters they are.
      p.eventTime = static_cast<int32_t>(static_cast<uint32_t>(p.eventTime) + vlq);
      delta = static_cast<int32_t>(static_cast<uint32_t>(p.eventTime) - static_cast<uint32_t>(p.prevEventTime));
      p.prevEventTime = p.eventTime;
    }
  } while (delta == 0 && !p.trackEnded);
  // The countdown is a signed 16-bit count: a longer wait is cut short to
  // the next tick.
  int delay = (delta >= 0 && delta < 32768) ? delta : 1;
  if (!fromStart) TimerAddCount(s, delay);
  return delay;
}

void StopMusic(State& s) {
  s.player.playing = 0;
  TimerSetRate(s, 0);
}

}  // namespace quib
