// The MIDI sequence player: events, timing and the timer it drives.
#include <gtest/gtest.h>

#include "music_fixture.h"
#include "sounddrv/kit.h"

namespace {

using musictest::Adlib;
using musictest::Bytes;
using musictest::Cat;
using musictest::EndOfTrack;
using musictest::Player;
using musictest::Smf;
using musictest::Tempo;

TEST(MusicInit, HooksTheTimerWhenTheChipIsThere) {
  Player p;
  EXPECT_EQ(p.s.player.timerHooked, 1);
  EXPECT_TRUE(p.s.kit.timerHooked);
  EXPECT_TRUE(p.s.kit.raiseEvent);
  quib::MusicShutdown(p.s);
  EXPECT_EQ(p.s.player.timerHooked, 0);
  EXPECT_FALSE(p.s.kit.timerHooked);
}

TEST(MusicInit, NoChipNoTimerNoMusic) {
  Player p(false);
  EXPECT_EQ(p.s.player.timerHooked, 0);
  EXPECT_EQ(p.play(Smf(Cat({{0, 0x90, 60, 100}, {96, 0x80, 60, 0}, {0}, EndOfTrack()}))), 0);
  EXPECT_EQ(p.status(), 0);
}

TEST(SetTempo, TimerDivisor) {
  struct Case {
    int division;
    int32_t tempo;
    uint32_t divisor;
  } cases[] = {
      {96, 500000, 6218},                                              // 500 x 1194 / 96
      {120, 500000, 4975},  {96, 250000, 3109}, {24, 2000000, 65520},  // would be 99 500
      {96, 5300000, 65520},                                            // 65 918
      {0, 500000, 0},
  };
  for (const Case& c : cases) {
    Player p;
    p.s.player.division = c.division;
    quib::SetTempo(p.s, c.tempo);
    EXPECT_EQ(p.s.kit.divisor, c.divisor) << c.division << " " << c.tempo;
  }
}

TEST(PlayMusic, FirstEventsSetUpVoicesAndTimerBeforeTheFirstNote) {
  Player p;
  Bytes rec(28, 0);
  for (int i = 0; i < 28; ++i) rec[i] = static_cast<uint8_t>(i % 8);
  Bytes inst = {0};
  inst.insert(inst.end(), rec.begin(), rec.end());
  Bytes tune = Smf(Cat({{0},
                        Adlib(2, {1}),
                        {0},
                        Adlib(1, inst),
                        {0},
                        Adlib(3, {4}),
                        {0},
                        Tempo(250000),
                        {0, 0x90, 72, 127},
                        {96, 0x80, 72, 0},
                        {0},
                        EndOfTrack()}));
  EXPECT_EQ(p.play(tune), 1);
  EXPECT_TRUE(p.s.voices.percussive);
  EXPECT_EQ(p.s.player.playerTopVoice, 10);
  for (int i = 0; i < 28; ++i) EXPECT_EQ(p.s.voices.instruments[0][i], rec[i]) << i;
  EXPECT_EQ(p.s.voices.bendRange, 4);
  EXPECT_EQ(p.s.kit.divisor, 3109u);
  EXPECT_TRUE(p.keyOn(0));
  EXPECT_EQ(p.s.voices.voiceNote[0], 60);
  EXPECT_EQ(p.s.kit.countdown, 96) << "the next event in 96 ticks";
  int note = 0, vel = 0, perc = 0;
  int32_t pos = 0;
  EXPECT_EQ(quib::MusicStatus(p.s, -1, note, vel, perc, pos), 1);
  EXPECT_EQ(note, 72);
  EXPECT_EQ(vel, 127);
  EXPECT_EQ(perc, -1);
}

// The note-off is due 96 ticks (half a second at 120 beats a minute) after
// the note-on; the end follows another 96 ticks later.
TEST(PlayMusic, EventsComeOnTime) {
  Player p;
  ASSERT_EQ(p.play(Smf(Cat({{0, 0x90, 60, 100}, {96, 0x80, 60, 0}, {96}, EndOfTrack()}))), 1);
  p.run(0.490);
  EXPECT_TRUE(p.keyOn(0));
  p.run(0.020);
  EXPECT_FALSE(p.keyOn(0));
  EXPECT_EQ(p.status(), 1);
  p.run(0.470);
  EXPECT_EQ(p.status(), 1);
  p.run(0.030);
  EXPECT_EQ(p.status(), 0);
}

TEST(PlayMusic, WithoutTheMusicEventTheCheckPointsPollTheTimer) {
  pc::Machine m(pc::MachineConfig{}, nullptr);
  quib::State s(m, "");
  ASSERT_EQ(quib::MusicInit(s, 0), 0);
  EXPECT_FALSE(s.kit.raiseEvent);
  Bytes tune = Smf(Cat({{0, 0x90, 60, 100}, {96, 0x80, 60, 0}, {96}, EndOfTrack()}));
  ASSERT_EQ(quib::PlayMusic(s, tune.data(), tune.size()), 1);
  int note = 0, vel = 0, perc = 0;
  int32_t pos = 0;
  for (int i = 0; i < 510; ++i) {
    m.clock.advanceBy(1000);
    quib::MusicStatus(s, 0, note, vel, perc, pos);
  }
  EXPECT_EQ(m.opl.reg(0xB0) & 0x20, 0) << "the note-off came on time";
  EXPECT_EQ(quib::MusicStatus(s, 0, note, vel, perc, pos), 1);
}

TEST(PlayMusic, EndOfTrackStopsAndRestoresTheClockRate) {
  Player p;
  ASSERT_EQ(p.play(Smf(Cat({{0}, Tempo(400000), {0, 0x90, 60, 100}, {10}, EndOfTrack()}))), 1);
  EXPECT_NE(p.s.kit.divisor, 0u);
  p.run(0.2);
  EXPECT_EQ(p.status(), 0);
  EXPECT_EQ(p.s.kit.divisor, 0u) << "18.2 interrupts a second";
  EXPECT_EQ(p.s.player.trackEnded, 1);
  EXPECT_EQ(p.s.player.eventTime, 0x7FFFFFFF);
}

TEST(PlayMusic, TrackEndingAtOnceDoesNotPlay) {
  Player p;
  EXPECT_EQ(p.play(Smf(Cat({{0}, EndOfTrack()}))), 0);
  EXPECT_EQ(p.status(), 0);
}

TEST(PlayMusic, RunningStatusAndVelocityZero) {
  Player p;
  // One status byte for four events: on, off (velocity 0), on, off.
  ASSERT_EQ(p.play(Smf(Cat({{0, 0x92, 60, 100}, {48, 60, 0}, {48, 64, 90}, {48, 64, 0}, {48}, EndOfTrack()}))), 1);
  EXPECT_TRUE(p.keyOn(2));
  EXPECT_EQ(p.s.player.channelVelocity[2], 100);
  p.run(0.26);
  EXPECT_FALSE(p.keyOn(2));
  EXPECT_EQ(p.s.player.channelVelocity[2], 0) << "velocity 0 recorded";
  EXPECT_EQ(p.s.player.channelNote[2], 60);
  p.run(0.25);
  EXPECT_TRUE(p.keyOn(2));
  EXPECT_EQ(p.s.voices.voiceNote[2], 52);
  p.run(0.25);
  EXPECT_FALSE(p.keyOn(2));
}

TEST(PlayMusic, ChannelsElevenToFifteenAreSkippedWithTheirData) {
  Player p;
  ASSERT_EQ(p.play(Smf(Cat({{0, 0x9B, 60, 100},  // channel 11 note-on
                            {0, 0xCC, 5},        // channel 12 program: one data byte
                            {0, 0xDF, 77},       // channel 15 pressure: one data byte
                            {0, 0xEE, 0, 64},    // channel 14 bend
                            {0, 0x90, 64, 110},  // channel 0 note-on
                            {96},
                            EndOfTrack()}))),
            1);
  EXPECT_TRUE(p.keyOn(0));
  EXPECT_EQ(p.s.voices.voiceNote[0], 52);
  EXPECT_EQ(p.s.player.channelNote[0], 64);
  EXPECT_EQ(p.s.player.channelVelocity[0], 110);
  EXPECT_EQ(p.s.player.lastChannel, 0);
}

TEST(PlayMusic, PressureBendAndIgnoredEvents) {
  Player p;
  ASSERT_EQ(p.play(Smf(Cat({{0},
                            Adlib(3, {2}),
                            {0, 0x91, 69, 127},
                            {0, 0xB1, 7, 100},   // controller: ignored
                            {0, 0xC1, 3},        // program: ignored
                            {0, 0xF0, 2, 1, 2},  // system exclusive, length 2
                            {0, 0xF2, 1, 1},     // system common: two bytes
                            {0},
                            {0xFF, 0x01, 3, 'a', 'b', 'c'},
                            {0, 0xD1, 64},  // channel pressure
                            {0, 0xE1, 0x7F, 0x7F},
                            {96},
                            EndOfTrack()}))),
            1);
  EXPECT_EQ(p.s.voices.voiceLevel[1], 64);
  EXPECT_EQ(p.s.player.channelVelocity[1], 64);
  EXPECT_EQ(p.s.voices.voiceBend[1], 16383);
  EXPECT_TRUE(p.keyOn(1));
  // Polyphonic pressure sets the volume too.
  Player q;
  ASSERT_EQ(q.play(Smf(Cat({{0, 0x93, 60, 127}, {0, 0xA3, 60, 40}, {96}, EndOfTrack()}))), 1);
  EXPECT_EQ(q.s.voices.voiceLevel[3], 40);
  EXPECT_EQ(q.s.player.channelVelocity[3], 40);
}

TEST(PlayMusic, TwoTracksAreRefused) {
  Player p;
  EXPECT_EQ(p.play(Smf(Cat({{0, 0x90, 60, 100}, {96}, EndOfTrack()}), 96, 2)), 0);
  EXPECT_EQ(p.status(), 0);
  EXPECT_FALSE(p.keyOn(0));
}

TEST(PlayMusic, ANewTuneSilencesTheOld) {
  Player p;
  ASSERT_EQ(p.play(Smf(Cat({{0, 0x90, 60, 100}, {0, 0x91, 64, 100}, {96}, EndOfTrack()}))), 1);
  EXPECT_TRUE(p.keyOn(1));
  ASSERT_EQ(p.play(Smf(Cat({{0, 0x92, 60, 100}, {96}, EndOfTrack()}))), 1);
  EXPECT_FALSE(p.keyOn(0));
  EXPECT_FALSE(p.keyOn(1));
  EXPECT_TRUE(p.keyOn(2));
}

// Bytes of the tune are all that is read: a tune cut anywhere plays what it
// has and then ends as if its End of Track had come.
TEST(PlayMusic, TruncatedTunesEndSafely) {
  Bytes full = Smf(Cat({{0},
                        Adlib(2, {1}),
                        {0},
                        Tempo(300000),
                        {0, 0x90, 60, 100},
                        {20, 0x80, 60, 0},
                        {20, 0xE0, 0, 64},
                        {0},
                        {0xFF, 0x7F, 3, 1, 2, 3},
                        {0, 0xF0, 3, 1, 2, 3},
                        {20, 0x96, 36, 127},
                        {0x81, 0x00, 0x96, 36, 0},
                        {10},
                        EndOfTrack()}));
  for (size_t n = 0; n <= full.size(); ++n) {
    Player p;
    Bytes cut(full.begin(), full.begin() + static_cast<long>(n));
    p.play(cut);
    p.run(2.0);
    EXPECT_EQ(p.status(), 0) << n;
    EXPECT_LE(p.s.player.readPos, static_cast<int32_t>(n)) << n;
  }
}

TEST(PlayMusic, TrackWithoutEndOfTrackEndsAtItsLastByte) {
  Player p;
  ASSERT_EQ(p.play(Smf(Cat({{0, 0x90, 60, 100}, {96, 0x80, 60, 0}}))), 1);
  p.run(0.45);
  EXPECT_EQ(p.status(), 1);
  p.run(0.1);
  EXPECT_EQ(p.status(), 0);
  EXPECT_EQ(p.s.kit.divisor, 0u);
}

TEST(PlayMusic, LengthsPastTheEndStopTheTune) {
  struct Case {
    const char* name;
    Bytes event;
  } cases[] = {
      {"meta", {0xFF, 0x01, 0x7F, 'x'}},
      {"sysex", {0xF0, 0x8F, 0xFF, 0x7F, 1}},
      {"adlib", {0xFF, 0x7F, 0x40, 0x00, 0x00, 0x3F, 0x00, 0x01, 0x00}},
      {"tempo", {0xFF, 0x51, 0x03, 0x07}},
  };
  for (const Case& c : cases) {
    Player p;
    EXPECT_EQ(p.play(Smf(Cat({{0, 0x90, 60, 100}, {10}, c.event}))), 1) << c.name;
    p.run(0.2);
    EXPECT_EQ(p.status(), 0) << c.name;
  }
}

TEST(PlayMusic, OverlongDeltaTimesNeitherOverflowNorStall) {
  Player p;
  // Eleven continuation bytes and a last one; then a delta of 2^28-1 ticks
  // (far beyond a 16-bit countdown: the next event follows on the next tick).
  Bytes eleven(11, 0xFF);
  ASSERT_EQ(p.play(Smf(Cat({{0, 0x90, 60, 100},
                            eleven,
                            {0x00, 0x80, 60, 0},
                            {0xFF, 0xFF, 0xFF, 0x7F, 0x91, 62, 90},
                            {10},
                            EndOfTrack()}))),
            1);
  p.run(0.5);
  EXPECT_EQ(p.status(), 0);
}

TEST(PlayMusic, ShortAdlibEventsAreIgnored) {
  Player p;
  // Code 1 with a record cut to 10 bytes inside a 16-byte event: ignored.
  Bytes args(11, 0x0F);
  args[0] = 0;
  ASSERT_EQ(p.play(Smf(Cat({{0}, Adlib(1, args), {0, 0x90, 60, 100}, {96}, EndOfTrack()}))), 1);
  EXPECT_EQ(p.s.voices.instruments[0], quib::kDefaultInstrument);
  EXPECT_TRUE(p.keyOn(0));
}

// While the foreground is busy no check point runs and due events wait;
// the time they waited comes off the next delay.
TEST(PlayMusic, LostTimeIsTakenFromTheNextDelay) {
  // Notes every 48 ticks (a quarter of a second), the end at 2.25 s.
  Bytes ev = {0, 0x90, 60, 100};
  for (int i = 0; i < 8; ++i) ev.insert(ev.end(), {48, static_cast<uint8_t>(60 + (i % 2) * 2), 100});
  ev.insert(ev.end(), {48});
  Bytes tune = Smf(Cat({ev, EndOfTrack()}));
  struct Case {
    double busy;
    int countdownLow, countdownHigh;
    double endLow, endHigh;
  } cases[] = {
      // 77 ticks late for an event due after 48: 19 ticks are left to the next.
      {0.4, 17, 21, 2.24, 2.27},
      // 115 ticks: more than the next delay, which then follows on the next
      // tick; the rest of the tune is that much later.
      {0.6, 1, 1, 2.30, 2.40},
  };
  for (const Case& c : cases) {
    Player p;
    ASSERT_EQ(p.play(tune), 1);
    p.m.clock.advanceBy(static_cast<uint64_t>(c.busy * 1e6));
    p.status();  // one check point: one group of events
    EXPECT_GE(p.s.kit.countdown, c.countdownLow) << c.busy;
    EXPECT_LE(p.s.kit.countdown, c.countdownHigh) << c.busy;
    double t = c.busy;
    while (p.status() == 1 && t < 5) {
      p.run(0.001);
      t += 0.001;
    }
    EXPECT_GE(t, c.endLow) << c.busy;
    EXPECT_LE(t, c.endHigh) << c.busy;
  }
}

}  // namespace
