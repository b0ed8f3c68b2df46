// Music.000 as the build generates it: 38 well-formed single-track tunes at
// the places the tune table gives, each long enough and each using the
// events the player knows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "flow/state.h"
#include "music/music.h"
#include "pc/machine.h"

namespace {

namespace fs = std::filesystem;

// Loads the generated Music.000 and checks its 38 tunes. Read parses one tune strictly, turning
// the first broken rule into an error text and otherwise gathering facts such as length, notes,
// channels and AdLib events. The tests locate a tune through the table that FillTuneTable fills,
// then judge those facts, or give the same bytes to the player and compare where the two readings
// stop. The file's size is asserted first, because the table's positions index it directly.
std::vector<uint8_t> Music000() {
  std::ifstream f(fs::path(QUIB_DATA_DIR) / "QUIB" / "Music.000", std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// What a strict reading of one tune finds.
struct TuneFacts {
  std::string error;
  size_t end = 0;  // position after the End of Track event
  double seconds = 0;
  int notes = 0, tempos = 0, bends = 0, pressures = 0;
  std::set<int> adlibCodes, channels, velocities;
  int mode = -1;  // from the AdLib mode event
};

TuneFacts Read(const uint8_t* d, size_t size) {
  TuneFacts f;
  size_t pos = 0;
  // The helpers throw std::string, the one type the catch below takes. After a throw, end and
  // seconds are still 0.
  auto need = [&](size_t n) {
    if (pos + n > size) throw std::string("runs past the tune's bytes");
  };
  auto byte = [&]() {
    need(1);
    return static_cast<int>(d[pos++]);
  };
  auto be = [&](int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | static_cast<uint32_t>(byte());
    return v;
  };
  auto vlq = [&]() {
    uint32_t v = 0;
    // Each byte adds seven bits, and a set high bit means another follows: 0x81 0x00 gives 1*128 +
    // 0 = 128.
    for (int i = 0; i < 4; ++i) {
      int b = byte();
      v = v << 7 | (b & 0x7F);
      if (!(b & 0x80)) return v;
    }
    throw std::string("variable-length quantity over 4 bytes");
  };
  try {
    // 22 bytes are the 14-byte file header plus the 8-byte track header, so the fixed reads before
    // the first delta time stay inside the tune.
    if (size < 22 || std::string(reinterpret_cast<const char*>(d), 4) != "MThd") throw std::string("no MThd");
    pos = 4;
    if (be(4) != 6) throw std::string("header length not 6");
    if (be(2) != 0) throw std::string("not format 0");
    if (be(2) != 1) throw std::string("not one track");
    uint32_t division = be(2);
    // A division with its top bit set would count time code frames instead of ticks per quarter
    // note.
    if (division == 0 || division >= 0x8000) throw std::string("bad division");
    if (std::string(reinterpret_cast<const char*>(d + pos), 4) != "MTrk") throw std::string("no MTrk");
    pos += 4;
    uint32_t trackLength = be(4);
    size_t trackEnd = pos + trackLength;
    double us = 0, tempo = 500000;
    int running = -1;
    for (;;) {
      uint32_t delta = vlq();
      if (delta >= 32768) throw std::string("delta too long for the player's countdown");
      // Ticks are converted at the tempo in force, so a tempo event affects only the deltas after
      // it. With division 96 and tempo 500000, 96 ticks add half a second.
      us += delta * tempo / division;
      int b = d[pos];
      if (b & 0x80) {
        running = b;
        ++pos;
      } else if (running < 0x80 || running >= 0xF0) {
        // The player keeps 0xFF as running status after a meta event; a
        // data byte here would be read as another meta event.
        throw std::string("running status after a meta or system event");
      }
      int kind = running & 0xF0, ch = running & 0x0F;
      if (running == 0xFF) {
        int type = byte();
        uint32_t len = vlq();
        need(len);
        const uint8_t* data = d + pos;
        // Moving past the data before looking at the type means a meta event of a kind not handled
        // below is skipped whole.
        pos += len;
        if (type == 0x2F) {
          if (len != 0) throw std::string("End of Track with data");
          break;
        }
        if (type == 0x51) {
          if (len != 3) throw std::string("tempo length");
          tempo = data[0] << 16 | data[1] << 8 | data[2];
          ++f.tempos;
        }
        if (type == 0x7F && len >= 5 && data[0] == 0 && data[1] == 0 && data[2] == 0x3F) {
          int code = data[3] << 8 | data[4];
          f.adlibCodes.insert(code);
          // An instrument event holds 5 bytes of prefix and code, a voice number up to 10 and a
          // 28-byte record, 34 in all.
          if (code == 1 && (len != 34 || data[5] > 10)) throw std::string("bad instrument event");
          if (code == 2) f.mode = data[5];
          if (code == 3 && (data[5] < 1 || data[5] > 12)) throw std::string("bad bend range");
        }
        // Forgetting the status makes a data byte that follows directly fail the running status
        // check above.
        running = -1;
        continue;
      }
      if (running >= 0xF0) throw std::string("system event");
      if (ch > 10) throw std::string("channel without a voice");
      int d1 = byte();
      // Program change and channel pressure carry one data byte, the other channel events two.
      int d2 = (kind == 0xC0 || kind == 0xD0) ? 0 : byte();
      if (d1 > 127 || d2 > 127) throw std::string("data byte with bit 7");
      // A note-on with velocity 0 is a note-off and does not count as a note.
      if (kind == 0x90 && d2 > 0) {
        ++f.notes;
        f.channels.insert(ch);
        f.velocities.insert(d2);
      }
      if (kind == 0xE0) ++f.bends;
      if (kind == 0xA0 || kind == 0xD0) ++f.pressures;
    }
    if (pos != trackEnd) throw std::string("track length does not match");
    f.end = pos;
    f.seconds = us / 1e6;
  } catch (const std::string& e) {
    f.error = e;
  }
  return f;
}

TEST(Music000, SizeAndPlaces) {
  std::vector<uint8_t> file = Music000();
  ASSERT_EQ(file.size(), 705932u);
  pc::Machine m(pc::MachineConfig{}, nullptr);
  quib::State s(m, "");
  quib::FillTuneTable(s);
  for (int t = 1; t <= 38; ++t) {
    // The table counts file positions from 1, the vector from 0.
    size_t start = static_cast<size_t>(s.tuneTable[t].start) - 1;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&file[start]), 4), "MThd") << "tune " << t;
  }
}

TEST(Music000, EveryTuneIsWellFormedAndLongEnough) {
  std::vector<uint8_t> file = Music000();
  ASSERT_EQ(file.size(), 705932u);
  pc::Machine m(pc::MachineConfig{}, nullptr);
  quib::State s(m, "");
  quib::FillTuneTable(s);
  std::set<int> codes;
  int tempos = 0, bends = 0, pressures = 0, percussive = 0;
  for (int t = 1; t <= 38; ++t) {
    size_t start = static_cast<size_t>(s.tuneTable[t].start) - 1;
    size_t length = static_cast<size_t>(s.tuneTable[t].length);
    TuneFacts f = Read(&file[start], length);
    ASSERT_EQ(f.error, "") << "tune " << t;
    // The table's length may be more than the tune needs; the bytes between its End of Track and
    // the end of its place must be zero.
    for (size_t i = f.end; i < length; ++i) ASSERT_EQ(file[start + i], 0) << "tune " << t << " padding at " << i;
    EXPECT_GE(f.seconds, 45.0) << "tune " << t;
    EXPECT_LE(f.seconds, 600.0) << "tune " << t;
    EXPECT_GT(f.notes, 100) << "tune " << t;
    EXPECT_GE(f.velocities.size(), 3u) << "tune " << t << " varies its velocities";
    EXPECT_TRUE(f.adlibCodes.count(1) && f.adlibCodes.count(2)) << "tune " << t << " sets its mode and instruments";
    ASSERT_NE(f.mode, -1) << "tune " << t;
    if (f.mode == 0) {
      EXPECT_LE(*f.channels.rbegin(), 8) << "tune " << t << ": melodic mode has voices 0-8";
    } else {
      ++percussive;
      EXPECT_TRUE(f.channels.count(6) && (f.channels.count(7) || f.channels.count(10)))
          << "tune " << t << " plays its drums";
    }
    EXPECT_GE(f.channels.size(), 3u) << "tune " << t << ": melody, bass and more";
    codes.insert(f.adlibCodes.begin(), f.adlibCodes.end());
    tempos += f.tempos;
    bends += f.bends;
    pressures += f.pressures;
  }
  EXPECT_TRUE(codes.count(1) && codes.count(2) && codes.count(3));
  // One tempo for each of the 38 tunes makes 38, so a larger total needs at least one tune with a
  // second tempo.
  EXPECT_GT(tempos, 38) << "tempo changes beyond the first tempo of each tune";
  EXPECT_GT(bends, 0);
  EXPECT_GT(pressures, 0);
  EXPECT_GT(percussive, 5);
  EXPECT_LT(percussive, 38);
}

// Each tune goes through the player's own reading to its End of Track
// without a stray byte, ending where the tune ends.
TEST(Music000, ThePlayerReadsEveryTuneToItsEnd) {
  std::vector<uint8_t> file = Music000();
  ASSERT_EQ(file.size(), 705932u);
  for (int t = 1; t <= 38; ++t) {
    pc::Machine m(pc::MachineConfig{}, nullptr);
    quib::State s(m, "");
    quib::FillTuneTable(s);
    ASSERT_EQ(quib::MusicInit(s, 1), 0);
    size_t start = static_cast<size_t>(s.tuneTable[t].start) - 1;
    size_t length = static_cast<size_t>(s.tuneTable[t].length);
    // f.end lies past all three bytes FF 2F 00, while the player stops before the last one, which
    // is why its position is compared with f.end - 1.
    TuneFacts f = Read(&file[start], length);
    ASSERT_EQ(quib::PlayMusic(s, &file[start], length), 1) << "tune " << t;
    // Every group of events at once, as if each were due.
    int groups = 0;
    // The limit turns a tune that never ends into a failed check instead of an endless loop.
    while (s.player.playing && groups < 200000) {
      quib::ProcessEvents(s, false);
      ++groups;
    }
    EXPECT_EQ(s.player.trackEnded, 1) << "tune " << t;
    // Reaching the end must come from the End of Track event, not from running out of bytes.
    EXPECT_FALSE(s.player.overrun) << "tune " << t;
    // It stops right after the End of Track's type byte.
    EXPECT_EQ(static_cast<size_t>(s.player.readPos), f.end - 1) << "tune " << t;
  }
}

}  // namespace
