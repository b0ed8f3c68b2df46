// FMACCESS: musical requests for the eleven FM voices turned into the
// register-field operations of the kit's FM unit.
//
// The OPL2 has nine two-operator channels. In percussive (rhythm) mode
// channels 6-8 become five drums: channel 6 is the bass drum (both
// operators), channel 7 carries the hi-hat (modulator) and snare (carrier),
// channel 8 the tom-tom (modulator) and cymbal (carrier). The drums on
// channels 7 and 8 share their channel's pitch, which is why a tom-tom note
// re-tunes the snare as well, and why the single-operator drums have only
// half an instrument record.
#include <algorithm>

#include "flow/state.h"
#include "music/music.h"
#include "sounddrv/kit.h"

namespace quib {

const std::array<uint8_t, 28> kDefaultInstrument = {1, 1, 3,  15, 5, 0, 1, 3, 15, 0, 0, 0, 1, 0,
                                                    1, 1, 15, 7,  0, 2, 4, 0, 0,  0, 1, 0, 0, 0};
const std::array<uint8_t, 28> kBassDrumInstrument = {0, 0, 0,  10, 4, 0, 8,  12, 11, 0, 0, 0, 1, 0,
                                                     0, 0, 13, 4,  0, 6, 15, 0,  0,  0, 0, 1, 0, 0};
// Single-operator drums: bytes 0-12, then byte 26 (the rest is not used).
const std::array<uint8_t, 28> kSnareInstrument = {0, 12, 0, 15, 11, 0, 8, 5, 0, 0, 0, 0, 0};
const std::array<uint8_t, 28> kTomTomInstrument = {0, 4, 0, 15, 11, 0, 7, 5, 0, 0, 0, 0, 0};
const std::array<uint8_t, 28> kCymbalInstrument = {0, 1, 0, 15, 11, 0, 5, 5, 0, 0, 0, 0, 0};
const std::array<uint8_t, 28> kHiHatInstrument = {0, 1, 0, 15, 11, 0, 7, 5, 0, 0, 0, 0, 0};

namespace {

constexpr int kNoNote = 1977;  // outside 0-95: no note played yet
constexpr int kCentreBend = 8192;

bool ValidVoice(int v) { return v >= 0 && v <= 10; }

// Percussive mode and one of the single-operator drums (7-10).
bool SingleOperator(const State& s, int v) { return s.voices.percussive && v > 6; }

// A single-operator instrument takes only the modulator half of a record.
void CopySingleOperator(std::array<uint8_t, 28>& dst, const uint8_t* src) {
  std::copy(src, src + 13, dst.begin());
  dst[26] = src[26];
}

}  // namespace

void ApplyInstrument(State& s, int v) {
  MusicCheckPoint(s);
  if (!ValidVoice(v)) return;
  const auto& r = s.voices.instruments[v];
  s.voices.voiceAdditive[v] = r[12] == 0 ? 1 : 0;
  FmSetLevel(s, v, r[8] + 256 * (r[21] & 63));
  FmSetConnection(s, v, s.voices.voiceAdditive[v]);
  FmSetMult(s, v, r[1] + 256 * (r[14] & 15));
  FmSetEgType(s, v, r[5] + 256 * (r[18] & 15));
  FmSetAttack(s, v, r[3] + 256 * (r[16] & 15));
  FmSetSustain(s, v, r[4] + 256 * (r[17] & 15));
  FmSetDecay(s, v, r[6] + 256 * (r[19] & 15));
  FmSetRelease(s, v, r[7] + 256 * (r[20] & 15));
  FmSetAm(s, v, r[9] + 256 * (r[22] & 15));
  FmSetVib(s, v, r[10] + 256 * (r[23] & 15));
  FmSetKsr(s, v, r[11] + 256 * (r[24] & 15));
  FmSetKsl(s, v, r[0] + 256 * (r[13] & 3));
  FmSetFeedback(s, v, r[2]);
  FmSetWave(s, v, r[26] + 256 * (r[27] & 3));
}

void DefaultInstruments(State& s) {
  MusicCheckPoint(s);
  auto& vs = s.voices;
  int melodicTop = vs.percussive ? 5 : 8;
  for (int v = 0; v <= melodicTop; ++v) vs.instruments[v] = kDefaultInstrument;
  if (vs.percussive) {
    vs.instruments[6] = kBassDrumInstrument;
    CopySingleOperator(vs.instruments[7], kSnareInstrument.data());
    CopySingleOperator(vs.instruments[8], kTomTomInstrument.data());
    CopySingleOperator(vs.instruments[9], kCymbalInstrument.data());
    CopySingleOperator(vs.instruments[10], kHiHatInstrument.data());
  }
  for (int v = 0; v <= vs.topVoice; ++v) ApplyInstrument(s, v);
}

void WaveSelect(State& s, int on) {
  MusicCheckPoint(s);
  for (int v = 0; v <= 10; ++v) FmSetWave(s, v, 0);
  FmSetWaveEnable(s, on);
}

int VoicesInit(State& s) {
  MusicCheckPoint(s);
  int r = FmReset(s);
  if (r == 0) VoicesReset(s);
  return r;
}

void VoicesReset(State& s) {
  MusicCheckPoint(s);
  for (int v = 0; v <= 10; ++v) VoiceVolume(s, v, 0);
  FmReset(s);
  for (int v = 0; v <= 10; ++v) VoiceVolume(s, v, 0);
  for (int v = 0; v <= 8; ++v) {
    s.voices.voiceBend[v] = kCentreBend;
    s.voices.voiceNote[v] = kNoNote;
  }
  VoiceMode(s, 0);
  FmSetCsm(s, 0);
  FmSetNoteSelect(s, 0);
  FmSetAmDepth(s, 0);
  FmSetVibDepth(s, 0);
  VoiceBendRange(s, 1);
  WaveSelect(s, 1);
  // The default instruments went in at their own levels: every voice ends
  // at volume 0, so that nothing sounds until a tune sets its volumes.
  for (int v = 0; v <= 10; ++v) VoiceVolume(s, v, 0);
}

void VoiceMode(State& s, int percussive) {
  MusicCheckPoint(s);
  auto& vs = s.voices;
  if (percussive != 0) {
    FmSetPercussive(s, 1);
    vs.percussive = true;
    vs.topVoice = 10;
    // Park the pitches of the shared drum channels, keys off.
    vs.voiceNote[8] = 24;
    vs.voiceBend[8] = kCentreBend;
    FmSetPitch(s, 8, 24, 0, kCentreBend, vs.bendRange);
    vs.voiceNote[7] = 31;
    vs.voiceBend[7] = kCentreBend;
    FmSetPitch(s, 7, 31, 0, kCentreBend, vs.bendRange);
  } else {
    FmSetPercussive(s, 0);
    vs.percussive = false;
    vs.topVoice = 8;
    for (int v = 0; v <= 8; ++v) {
      vs.voiceBend[v] = kCentreBend;
      vs.voiceNote[v] = kNoNote;
    }
  }
  DefaultInstruments(s);
}

void VoiceInstrument(State& s, int v, const uint8_t* record28) {
  MusicCheckPoint(s);
  if (!ValidVoice(v) || record28 == nullptr) return;
  if (SingleOperator(s, v)) {
    CopySingleOperator(s.voices.instruments[v], record28);
  } else {
    std::copy(record28, record28 + 28, s.voices.instruments[v].begin());
  }
  ApplyInstrument(s, v);
}

void VoiceOn(State& s, int v, int midiNote) {
  MusicCheckPoint(s);
  if (!ValidVoice(v) || midiNote == 0) return;
  auto& vs = s.voices;
  int n = std::clamp(midiNote - 12, 0, 95);
  if (!vs.percussive || v <= 6) {
    vs.voiceNote[v] = n;
    FmSetPitch(s, v, n, 1, vs.voiceBend[v], vs.bendRange);
  } else if (v == 8) {
    // The tom-tom's channel also tunes the snare, a fifth above.
    vs.voiceNote[8] = n;
    vs.voiceNote[7] = n + 7;
    FmSetPitch(s, 8, n, 1, vs.voiceBend[8], vs.bendRange);
    FmSetPitch(s, 7, n + 7, 1, vs.voiceBend[8], vs.bendRange);
  } else {
    FmKey(s, v, 1);
  }
}

void VoiceOff(State& s, int v) {
  MusicCheckPoint(s);
  if (!ValidVoice(v)) return;
  s.voices.voiceNote[v] = 0;
  FmKey(s, v, 0);
}

void VoiceVolume(State& s, int v, int level) {
  MusicCheckPoint(s);
  if (!ValidVoice(v)) return;
  auto& vs = s.voices;
  if (level < 0) {
    level = vs.voiceLevel[v];
  } else {
    // Data bytes from a damaged tune may exceed the MIDI range.
    level = std::min(level, 127);
    vs.voiceLevel[v] = level;
  }
  const auto& r = vs.instruments[v];
  int mod = 63 - (r[8] & 63);
  int car = 63 - (r[21] & 63);
  car = 63 - (level * car + 64) / 128;
  bool single = SingleOperator(s, v);
  if (vs.voiceAdditive[v] == 0 || single) {
    mod = 63 - (level * mod + 64) / 128;
  } else {
    mod = r[8];
  }
  if (single) {
    FmSetLevel(s, v, mod + 0x8000);
  } else if (vs.voiceAdditive[v] == 1) {
    // Additive: the modulator sounds on its own and keeps its level; only
    // the carrier follows the volume.
    FmSetLevel(s, v, 256 * car + 0x80);
  } else {
    FmSetLevel(s, v, 256 * car + mod);
  }
}

void VoiceBendTo(State& s, int v, int bend) {
  MusicCheckPoint(s);
  if (!ValidVoice(v)) return;
  auto& vs = s.voices;
  if (vs.percussive && v > 6) return;
  vs.voiceBend[v] = bend;
  FmSetPitch(s, v, vs.voiceNote[v], -1, bend, vs.bendRange);
}

void VoiceBendRange(State& s, int n) {
  MusicCheckPoint(s);
  s.voices.bendRange = std::clamp(n, 1, 12);
}

}  // namespace quib
