// The Sounds.000 the build writes: its length, and every clip a proper
// Creative Voice File that ends inside its own bytes.
#include <gtest/gtest.h>

#include <cstring>

#include "support/bank_fixture.h"

namespace {

using sfxtest::BankTest;

struct ClipShape {
  bool ok = false;
  double seconds = 0;  // sound and silence played
  int loudest = 0;     // largest distance of a sample from 128
  int soundBlocks = 0;
  std::string error;
};

// Walks the clip's blocks as a DSP would and checks every length against
// the clip's own bytes.
ClipShape Parse(const uint8_t* c, size_t n) {
  ClipShape r;
  if (n < 26 || std::memcmp(c, "Creative Voice File\x1A", 20) != 0) {
    r.error = "identifying text";
    return r;
  }
  const unsigned offset = c[20] | c[21] << 8, version = c[22] | c[23] << 8, check = c[24] | c[25] << 8;
  if (offset != 26 || version != 0x010A || check != ((~version + 0x1234) & 0xFFFF)) {
    r.error = "header fields";
    return r;
  }
  size_t p = offset;
  while (p < n) {
    const uint8_t type = c[p];
    if (type == 0) {
      r.ok = true;
      return r;
    }
    if (type > 7 || p + 4 > n) break;
    const size_t len = c[p + 1] | c[p + 2] << 8 | size_t(c[p + 3]) << 16;
    if (p + 4 + len > n) break;
    const uint8_t* b = c + p + 4;
    if (type == 1) {
      if (len < 3 || b[1] != 0) break;  // 8-bit unpacked only
      r.seconds += (len - 2) / (1e6 / (256 - b[0]));
      for (size_t i = 2; i < len; ++i) r.loudest = std::max(r.loudest, std::abs(int(b[i]) - 128));
      ++r.soundBlocks;
    } else if (type == 3) {
      if (len != 3) break;
      r.seconds += ((b[0] | b[1] << 8) + 1) / (1e6 / (256 - b[2]));
    }
    p += 4 + len;
  }
  r.error = "block chain at " + std::to_string(p);
  return r;
}

TEST_F(BankTest, BuiltBankHoldsEightVoiceFilesOfTheirExactLengths) {
  const std::vector<uint8_t> bank = ReadAll(BuiltBank());
  ASSERT_EQ(bank.size(), 91175u);
  for (int clip = 1; clip <= 8; ++clip) {
    SCOPED_TRACE(clip);
    const auto start = static_cast<size_t>(s.clipTable[clip].start) - 1;
    const auto length = static_cast<size_t>(s.clipTable[clip].length);
    const ClipShape shape = Parse(bank.data() + start, length);
    EXPECT_TRUE(shape.ok) << shape.error;
    EXPECT_GE(shape.soundBlocks, 1);
    EXPECT_GT(shape.loudest, 40);  // real sound, not a blank
    EXPECT_LT(shape.seconds, 3.0);
  }
}

TEST_F(BankTest, TitleSoundEndsBeforeTheNextFlash) {
  // The title screen starts clip 2 again about a second after each start;
  // it only starts when the clip before has ended.
  const std::vector<uint8_t> bank = ReadAll(BuiltBank());
  ASSERT_EQ(bank.size(), 91175u);
  const ClipShape title = Parse(bank.data() + 24824, 11234);
  ASSERT_TRUE(title.ok) << title.error;
  EXPECT_LT(title.seconds, 0.8);
  EXPECT_GT(title.seconds, 0.3);
}

}  // namespace
