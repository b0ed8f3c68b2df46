// The FM voice manager: what its requests leave in the OPL2's registers.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "flow/state.h"
#include "music/music.h"
#include "pc/machine.h"
#include "sounddrv/kit.h"

namespace {

using quib::State;

// Operator offsets of the nine channels; the carrier is 3 above.
constexpr int kModOp[9] = {0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12};

// Sends requests to the FM voice manager and checks what they leave in the OPL2's registers and in
// the voice state. Voices pairs an emulated machine with the program state built on it, so a test
// can compare both sides of a request. Tests that have a chip call VoicesInit first, which puts
// levels, bends and notes at known values, and the drum tests then switch with VoiceMode. PitchOf
// and Freq supply reference pitches, and the last test also renders sound around a reset.
struct Voices {
  pc::Machine m;
  State s;
  explicit Voices(bool sound = true) : m(pc::MachineConfig{false, true, sound}, nullptr), s(m, "") {}
  int reg(int r) const { return m.opl.reg(r); }
  int modLevel(int v) const { return reg(0x40 + kModOp[v]) & 63; }
  int carLevel(int v) const { return reg(0x43 + kModOp[v]) & 63; }
  std::array<uint8_t, 256> regs() const {
    std::array<uint8_t, 256> r{};
    for (int i = 0; i < 256; ++i) r[i] = m.opl.reg(i);
    return r;
  }
};

TEST(VoicesInit, FindsTheChipAndResetsToMelodic) {
  Voices v;
  ASSERT_EQ(quib::VoicesInit(v.s), 0);
  EXPECT_EQ(v.s.voices.topVoice, 8);
  EXPECT_FALSE(v.s.voices.percussive);
  EXPECT_EQ(v.s.voices.bendRange, 1);
  EXPECT_EQ(v.reg(0xBD) & 0x20, 0) << "rhythm mode off";
  EXPECT_EQ(v.reg(0x01) & 0x20, 0x20) << "waveform selection enabled";
  for (int ch = 0; ch <= 8; ++ch) {
    EXPECT_EQ(v.s.voices.instruments[ch], quib::kDefaultInstrument) << ch;
    EXPECT_EQ(v.s.voices.voiceBend[ch], 8192);
    EXPECT_EQ(v.s.voices.voiceNote[ch], 1977);
    EXPECT_EQ(v.s.voices.voiceLevel[ch], 0) << "volume 0 after the reset";
    EXPECT_EQ(v.reg(0xB0 + ch) & 0x20, 0) << "key off";
    EXPECT_EQ(v.carLevel(ch), 63) << "volume 0: the carrier silent";
    EXPECT_EQ(v.reg(0xE0 + kModOp[ch]) & 3, 0);
    EXPECT_EQ(v.reg(0xE3 + kModOp[ch]) & 3, 0);
  }
}

TEST(VoicesInit, NoChipNoReset) {
  Voices v(false);
  EXPECT_EQ(quib::VoicesInit(v.s), -1);
  // A reset would have put 8192 here, so the 0 shows that VoicesInit gave up before touching the
  // voices.
  EXPECT_EQ(v.s.voices.voiceBend[0], 0) << "nothing was reset";
}

// Every field of an instrument record reaches its register.
TEST(VoiceInstrument, WritesEveryFieldOfTheRecord) {
  Voices v;
  ASSERT_EQ(quib::VoicesInit(v.s), 0);
  // Bytes 0 to 12 describe the modulator, 13 to 25 the carrier in the same order, and 26 and 27
  // hold their waveforms. Attack 9 and decay 3 of the modulator, for example, meet in register
  // 0x60 as 0x93.
  const std::array<uint8_t, 28> rec = {2, 5, 6, 9,  4, 1, 3, 7, 33, 1, 0, 1, 1,  // modulator
                                       1, 3, 0, 12, 2, 0, 5, 8, 10, 0, 1, 0, 0,  // carrier
                                       1, 2};                                    // waveforms
  quib::VoiceInstrument(v.s, 4, rec.data());
  int m = kModOp[4], c = m + 3;
  EXPECT_EQ(v.reg(0x20 + m), 0x80 * 1 + 0x40 * 0 + 0x20 * 1 + 0x10 * 1 + 5);
  EXPECT_EQ(v.reg(0x20 + c), 0x40 * 1 + 3);
  EXPECT_EQ(v.reg(0x40 + m), (2 << 6) | 33);
  EXPECT_EQ(v.reg(0x40 + c), (1 << 6) | 10);
  EXPECT_EQ(v.reg(0x60 + m), (9 << 4) | 3);
  EXPECT_EQ(v.reg(0x60 + c), (12 << 4) | 5);
  EXPECT_EQ(v.reg(0x80 + m), (4 << 4) | 7);
  EXPECT_EQ(v.reg(0x80 + c), (2 << 4) | 8);
  EXPECT_EQ(v.reg(0xE0 + m), 1);
  EXPECT_EQ(v.reg(0xE0 + c), 2);
  // Feedback and connection come from the modulator half; the carrier's bytes 15 and 25, both 0,
  // would give 1 here. Byte 12 is inverted on its way to bit 0: 1 means frequency modulation and
  // leaves the bit clear.
  EXPECT_EQ(v.reg(0xC0 + 4), 6 << 1) << "feedback 6, frequency modulation";
  EXPECT_EQ(v.s.voices.voiceAdditive[4], 0);
}

// Levels follow the volume: carrier and (for frequency modulation) the
// modulator scaled by level/128 of their output strength.
TEST(VoiceVolume, ScalesTheLevels) {
  // The registers hold attenuation, so the strength, 63 minus the level, is what gets scaled. At
  // volume 100 the carrier gives (100*63+64)/128 = 49 and 63-49 = 14; the modulator, at strength
  // 48, gives 38 and so 25.
  struct Case {
    int level, car, mod;
  } cases[] = {
      {64, 31, 39},  // 63 - (64*63+64)/128, 63 - (64*48+64)/128
      {127, 0, 15},  // the instrument's own levels
      {0, 63, 63},
      {100, 14, 25},
  };
  for (const Case& c : cases) {
    Voices v;
    ASSERT_EQ(quib::VoicesInit(v.s), 0);
    quib::VoiceVolume(v.s, 2, c.level);
    EXPECT_EQ(v.carLevel(2), c.car) << c.level;
    EXPECT_EQ(v.modLevel(2), c.mod) << c.level;
    EXPECT_EQ(v.reg(0x40 + kModOp[2]) >> 6, 1) << "key scale level kept";
  }
}

TEST(VoiceVolume, AdditiveInstrumentLeavesTheModulator) {
  Voices v;
  ASSERT_EQ(quib::VoicesInit(v.s), 0);
  std::array<uint8_t, 28> rec = quib::kDefaultInstrument;
  rec[12] = 0;  // additive
  rec[8] = 20;
  quib::VoiceInstrument(v.s, 1, rec.data());
  EXPECT_EQ(v.s.voices.voiceAdditive[1], 1);
  EXPECT_EQ(v.reg(0xC0 + 1) & 1, 1);
  // The carrier goes from 0 to 31 while the modulator keeps the record's 20; scaled as in
  // frequency modulation it would read 63 - (64*43+64)/128 = 41.
  quib::VoiceVolume(v.s, 1, 64);
  EXPECT_EQ(v.carLevel(1), 31);
  EXPECT_EQ(v.modLevel(1), 20);
}

TEST(VoiceVolume, NegativeRepeatsTheLastLevel) {
  Voices v;
  ASSERT_EQ(quib::VoicesInit(v.s), 0);
  quib::VoiceVolume(v.s, 0, -1);
  EXPECT_EQ(v.carLevel(0), 63) << "no level yet: 0";
  quib::VoiceVolume(v.s, 0, 64);
  // Loading a record writes its levels to the chip but leaves voiceLevel at 64. Registers and
  // volume therefore disagree until the -1 below applies the remembered 64 again.
  quib::VoiceInstrument(v.s, 0, quib::kDefaultInstrument.data());
  EXPECT_EQ(v.carLevel(0), 0) << "a new instrument brings its own levels";
  quib::VoiceVolume(v.s, 0, -1);
  EXPECT_EQ(v.carLevel(0), 31);
  EXPECT_EQ(v.modLevel(0), 39);
  EXPECT_EQ(v.s.voices.voiceLevel[0], 64);
}

// The F-number and block of a note, as channel 0 of a fresh chip gets them.
std::pair<int, int> PitchOf(int unitNote) {
  // A machine of its own keeps the reference apart from the voices under test. Bend 8192 is the
  // centre, and the mask 0x1F drops the key bit, leaving the block and the top two bits of the
  // F-number.
  Voices ref;
  quib::FmReset(ref.s);
  quib::FmSetPitch(ref.s, 0, unitNote, 0, 8192, 1);
  return {ref.reg(0xA0), ref.reg(0xB0) & 0x1F};
}

TEST(VoiceOn, ClampsNotesAndKeysOn) {
  // The unit note is the MIDI note minus 12, held to 0 to 95: 69 gives 57, 5 would give -7 and
  // becomes 0, 120 would give 108 and becomes 95.
  struct Case {
    int midi, unit;
  } cases[] = {{5, 0}, {12, 0}, {69, 57}, {107, 95}, {120, 95}};
  for (const Case& c : cases) {
    Voices v;
    ASSERT_EQ(quib::VoicesInit(v.s), 0);
    quib::VoiceOn(v.s, 3, c.midi);
    EXPECT_EQ(v.s.voices.voiceNote[3], c.unit) << c.midi;
    auto [fnum, block] = PitchOf(c.unit);
    EXPECT_EQ(v.reg(0xA3), fnum) << c.midi;
    EXPECT_EQ(v.reg(0xB3) & 0x1F, block) << c.midi;
    EXPECT_TRUE(v.reg(0xB3) & 0x20) << c.midi;
  }
}

TEST(VoiceOn, NoteZeroChangesNothing) {
  Voices v;
  ASSERT_EQ(quib::VoicesInit(v.s), 0);
  auto before = v.regs();
  // Unlike note 5, which is clamped and played, note 0 drops the whole request.
  quib::VoiceOn(v.s, 3, 0);
  EXPECT_EQ(v.regs(), before);
  EXPECT_EQ(v.s.voices.voiceNote[3], 1977);
}

TEST(VoiceOff, KeysOffAndForgetsTheNote) {
  Voices v;
  ASSERT_EQ(quib::VoicesInit(v.s), 0);
  quib::VoiceOn(v.s, 5, 60);
  quib::VoiceOff(v.s, 5);
  EXPECT_EQ(v.reg(0xB5) & 0x20, 0);
  EXPECT_EQ(v.s.voices.voiceNote[5], 0);
}

// Frequency in F-number units at block 0, from a channel's A0/B0 pair.
long Freq(int a0, int b0) { return static_cast<long>(((b0 & 3) << 8) | a0) << ((b0 >> 2) & 7); }

TEST(VoiceBendTo, MovesThePitchWithoutTouchingTheKey) {
  Voices v;
  ASSERT_EQ(quib::VoicesInit(v.s), 0);
  quib::VoiceBendRange(v.s, 2);
  quib::VoiceOn(v.s, 0, 69);
  long unbent = Freq(v.reg(0xA0), v.reg(0xB0));
  // With a range of 2 this bends by 2*8191/8192, a hair under two semitones above unit note 57.
  // The comparison with note 59 therefore allows 0.4 percent, where one semitone is about 6
  // percent.
  quib::VoiceBendTo(v.s, 0, 16383);
  EXPECT_EQ(v.s.voices.voiceBend[0], 16383);
  auto [f59, b59] = PitchOf(59);
  long bent = Freq(v.reg(0xA0), v.reg(0xB0));
  EXPECT_GT(bent, unbent);
  EXPECT_NEAR(static_cast<double>(bent), static_cast<double>(Freq(f59, b59)), Freq(f59, b59) * 0.004)
      << "two semitones up";
  EXPECT_TRUE(v.reg(0xB0) & 0x20) << "still sounding";
  // This second strike has to apply the stored bend again; setting the plain note would drop the
  // frequency back to unbent.
  quib::VoiceOn(v.s, 0, 69);
  EXPECT_EQ(Freq(v.reg(0xA0), v.reg(0xB0)), bent) << "the next note keeps the bend";
}

TEST(VoiceBendRange, ClampsToOneToTwelve) {
  Voices v;
  ASSERT_EQ(quib::VoicesInit(v.s), 0);
  for (auto [n, want] : {std::pair{0, 1}, {-5, 1}, {7, 7}, {12, 12}, {40, 12}}) {
    quib::VoiceBendRange(v.s, n);
    EXPECT_EQ(v.s.voices.bendRange, want) << n;
  }
}

TEST(VoiceMode, PercussiveLoadsTheDrumKit) {
  Voices v;
  ASSERT_EQ(quib::VoicesInit(v.s), 0);
  quib::VoiceMode(v.s, 1);
  // Percussion mode turns channels 6 to 8 into five drums, voices 6 to 10. The bass drum uses both
  // operators of channel 6, the other four one operator each.
  EXPECT_EQ(v.s.voices.topVoice, 10);
  EXPECT_EQ(v.reg(0xBD) & 0x20, 0x20);
  EXPECT_EQ(v.s.voices.instruments[6], quib::kBassDrumInstrument);
  EXPECT_EQ(v.s.voices.instruments[5], quib::kDefaultInstrument);
  EXPECT_EQ(v.s.voices.voiceNote[8], 24);
  EXPECT_EQ(v.s.voices.voiceNote[7], 31);
  // The snare is the carrier of channel 7: attack 15, decay 8 from its record.
  EXPECT_EQ(v.reg(0x60 + 0x14), (15 << 4) | 8);
  // The tom-tom is the modulator of channel 8: multiplier 4.
  EXPECT_EQ(v.reg(0x20 + 0x12) & 15, 4);
  EXPECT_EQ(v.reg(0xBD) & 0x1F, 0) << "no drum keyed";
  quib::VoiceMode(v.s, 0);
  EXPECT_EQ(v.reg(0xBD) & 0x20, 0);
  EXPECT_EQ(v.s.voices.topVoice, 8);
  EXPECT_EQ(v.s.voices.voiceNote[8], 1977);
}

TEST(VoiceOn, TomTomAlsoStrikesTheSnare) {
  Voices v;
  ASSERT_EQ(quib::VoicesInit(v.s), 0);
  quib::VoiceMode(v.s, 1);
  // One request sets two pitches and two key bits: note 60 becomes 48 on channel 8, and channel 7
  // follows seven semitones higher at 55.
  quib::VoiceOn(v.s, 8, 60);
  EXPECT_EQ(v.s.voices.voiceNote[8], 48);
  EXPECT_EQ(v.s.voices.voiceNote[7], 55);
  EXPECT_EQ(v.reg(0xBD) & 0x04, 0x04) << "tom-tom";
  EXPECT_EQ(v.reg(0xBD) & 0x08, 0x08) << "snare";
  auto [f48, b48] = PitchOf(48);
  auto [f55, b55] = PitchOf(55);
  EXPECT_EQ(v.reg(0xA8), f48);
  EXPECT_EQ(v.reg(0xB8) & 0x1F, b48);
  EXPECT_EQ(v.reg(0xA7), f55);
  EXPECT_EQ(v.reg(0xB7) & 0x1F, b55);
}

TEST(VoiceOn, PercussiveDrumsOnlyKey) {
  // The bit is 0x10 shifted right by the voice minus 6, so voice 9 gives 0x10 >> 3 = 0x02. Voice 8
  // has its own test above, because it also sets pitches and strikes the snare.
  struct Case {
    int voice, bit;
  } cases[] = {{6, 0x10}, {7, 0x08}, {9, 0x02}, {10, 0x01}};
  for (const Case& c : cases) {
    Voices v;
    ASSERT_EQ(quib::VoicesInit(v.s), 0);
    quib::VoiceMode(v.s, 1);
    int a7 = v.reg(0xA7), a8 = v.reg(0xA8);
    quib::VoiceOn(v.s, c.voice, 70);
    EXPECT_EQ(v.reg(0xBD) & 0x1F, c.bit) << c.voice;
    // Voices 7 and 10 share the pitch of channel 7, and voice 9 shares channel 8 with the tom-tom,
    // so striking one must not retune its partner.
    if (c.voice != 6) {
      EXPECT_EQ(v.reg(0xA7), a7) << "pitch stays as set";
      EXPECT_EQ(v.reg(0xA8), a8);
    }
    quib::VoiceOff(v.s, c.voice);
    EXPECT_EQ(v.reg(0xBD) & 0x1F, 0) << c.voice;
  }
}

TEST(VoiceBendTo, PercussiveAboveSixChangesNothing) {
  Voices v;
  ASSERT_EQ(quib::VoicesInit(v.s), 0);
  quib::VoiceMode(v.s, 1);
  // Channels 7 and 8 get a pitch first, and 0 is the full bend down, so a bend that got through
  // would show in the registers.
  quib::VoiceOn(v.s, 8, 60);
  auto before = v.regs();
  for (int voice = 7; voice <= 10; ++voice) quib::VoiceBendTo(v.s, voice, 0);
  EXPECT_EQ(v.regs(), before);
  EXPECT_EQ(v.s.voices.voiceBend[8], 8192);
}

TEST(VoiceInstrument, SingleOperatorDrumsKeepTheirCarrierHalf) {
  Voices v;
  ASSERT_EQ(quib::VoicesInit(v.s), 0);
  quib::VoiceMode(v.s, 1);
  std::array<uint8_t, 28> rec;
  rec.fill(9);
  auto before = v.s.voices.instruments[9];
  quib::VoiceInstrument(v.s, 9, rec.data());
  for (int i = 0; i < 28; ++i) {
    // A one-operator drum is described by the first half of the record and the first waveform
    // byte, even when its operator is a carrier on the chip. The remaining bytes must keep their
    // earlier values.
    bool copied = i <= 12 || i == 26;
    EXPECT_EQ(v.s.voices.instruments[9][i], copied ? 9 : before[i]) << i;
  }
  // The cymbal's operator (carrier of channel 8) has multiplier 9 now.
  EXPECT_EQ(v.reg(0x20 + 0x15) & 15, 9);
}

TEST(VoicesReset, SilencesAndReturnsToMelodic) {
  Voices v;
  ASSERT_EQ(quib::VoicesInit(v.s), 0);
  // Mode, range, volume and key are moved off their reset values first, so that the checks below
  // depend on the reset.
  quib::VoiceMode(v.s, 1);
  quib::VoiceBendRange(v.s, 7);
  quib::VoiceVolume(v.s, 0, 127);
  quib::VoiceOn(v.s, 0, 60);
  quib::VoicesReset(v.s);
  EXPECT_EQ(v.reg(0xBD), 0);
  EXPECT_EQ(v.reg(0xB0) & 0x20, 0);
  EXPECT_EQ(v.s.voices.voiceLevel[0], 0);
  EXPECT_EQ(v.s.voices.bendRange, 1);
  EXPECT_EQ(v.s.voices.topVoice, 8);
  EXPECT_EQ(v.reg(0x08), 0) << "CSM and note select off";
}

TEST(Voices, OutOfRangeVoicesAreIgnored) {
  Voices v;
  ASSERT_EQ(quib::VoicesInit(v.s), 0);
  auto before = v.regs();
  // 11 is the first number past the highest percussive voice. Such numbers must be turned away
  // before they index the per-voice arrays.
  for (int voice : {-1, 11, 200}) {
    quib::VoiceOn(v.s, voice, 60);
    quib::VoiceOff(v.s, voice);
    quib::VoiceVolume(v.s, voice, 100);
    quib::VoiceBendTo(v.s, voice, 0);
    quib::VoiceInstrument(v.s, voice, quib::kBassDrumInstrument.data());
  }
  EXPECT_EQ(v.regs(), before);
}

}  // namespace

// A reset while notes still sound ends in silence: no frozen oscillator
// left at full level (heard as a thump), every voice at volume 0 with the
// default instrument.
TEST(VoicesReset, NotesStillSoundingEndSilent) {
  // A held organ-like tone: sustaining envelopes, slow release.
  const std::array<uint8_t, 28> held = {0, 1, 2,  15, 0, 1, 0, 2, 20, 0, 0, 0, 1, 0,
                                        1, 0, 15, 0,  1, 0, 2, 0, 0,  0, 0, 0, 0, 0};
  struct Case {
    const char* name;
    bool percussive;
  } cases[] = {{"melodic", false}, {"percussive", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Voices v;
    std::vector<int16_t> out;
    // The count n is in stereo frames, so frame i has its left sample at out[2 * i] and out.size()
    // / 2 is the number of frames so far.
    v.m.mixer.sink = [&](const int16_t* p, size_t n) { out.insert(out.end(), p, p + 2 * n); };
    ASSERT_EQ(quib::VoicesInit(v.s), 0);
    if (c.percussive) quib::VoiceMode(v.s, 1);
    const int melodic = c.percussive ? 5 : 8;
    for (int ch = 0; ch <= melodic; ++ch) {
      quib::VoiceInstrument(v.s, ch, held.data());
      quib::VoiceVolume(v.s, ch, 127);
      quib::VoiceOn(v.s, ch, 48 + 3 * ch);
    }
    if (c.percussive) {
      for (int d = 6; d <= 10; ++d) {
        quib::VoiceVolume(v.s, d, 127);
        quib::VoiceOn(v.s, d, 60);
      }
    }
    // The reset comes as on the way out of the program, two seconds after
    // the music stopped: the drums have died away, the held notes sound on.
    v.m.clock.advanceBy(2000000 + 1234);
    // Rendering up to the present clock makes resetAt the frame of the reset; otherwise sound from
    // before it would be counted as coming after.
    v.m.mixer.catchUp();
    const size_t resetAt = out.size() / 2;
    int before = 0;
    // The loudest sample of the last tenth of a second proves that there was something to silence.
    for (size_t i = resetAt - 4410; i < resetAt; ++i) before = std::max(before, std::abs(int{out[2 * i]}));
    ASSERT_GT(before, 3000) << "the notes sounded";
    quib::VoicesReset(v.s);
    v.m.clock.advanceBy(2000000);
    v.m.mixer.catchUp();
    int after = 0;
    double worstMean = 0;
    for (size_t i = resetAt; i < out.size() / 2; ++i) after = std::max(after, std::abs(int{out[2 * i]}));
    // One-second windows start half a second before the reset and move on by 10 ms, so they cover
    // the change itself as well as the silence. The limit of 104 is 32768 * 10^(-50/20), about
    // 103.6.
    for (size_t i = resetAt - 22050; i + 44100 <= out.size() / 2; i += 441) {
      double sum = 0;
      for (size_t k = i; k < i + 44100; ++k) sum += out[2 * k];
      worstMean = std::max(worstMean, std::fabs(sum / 44100));
    }
    EXPECT_LT(after, 328) << "no step above -40 dBFS";
    EXPECT_LT(worstMean, 104) << "no offset: one-second means below -50 dBFS";
    for (int ch = 0; ch <= 8; ++ch) {
      EXPECT_EQ(v.s.voices.instruments[ch], quib::kDefaultInstrument) << ch;
      EXPECT_EQ(v.s.voices.voiceLevel[ch], 0) << ch;
      EXPECT_EQ(v.carLevel(ch), 63) << "volume 0: the carrier silent, " << ch;
      EXPECT_EQ(v.modLevel(ch), 63) << "and its modulator, " << ch;
      EXPECT_EQ(v.reg(0xB0 + ch) & 0x20, 0) << "key off, " << ch;
    }
  }
}
