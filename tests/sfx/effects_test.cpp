// The clip bank and the voice-file player: what is loaded, what sounds, what
// cuts what, and that broken data stays silent.
#include <gtest/gtest.h>

#include <cstring>

#include "mainscreen/layout.h"
#include "support/bank_fixture.h"
#include "toolkit/display.h"

namespace {

using sfxtest::BankTest;
using sfxtest::Status;

// A voice file stores its rate as a time constant tc with rate = 1000000 / (256 - tc), here
// 1000000 / 125 = 8000 Hz. Integer division cuts the other two to 10989 and 22222, and the tests
// compare Status's rate with these exact values. As the three rates differ, the rate also tells
// which clip is playing.
constexpr int kRate8k = 1000000 / (256 - 131);   // the test files' rate
constexpr int kRate11k = 1000000 / (256 - 165);  // effect 2 (clip 5)
constexpr int kRate22k = 1000000 / (256 - 211);  // effect 4 (clip 7)

class Effects : public BankTest {
 protected:
  // The base set-up has to run first, because the graphics mode and the card are set on the
  // machine it prepares. Tests built directly on BankTest skip both steps and initialise the card
  // themselves where they need it.
  void SetUp() override {
    BankTest::SetUp();
    quib::SetGraphicsMode(s);
    InitCard();
  }
};

// Starts count from 1, and each clip's start plus its length is the next clip's start: 1 + 24824 =
// 24825, then 24825 + 11234 = 36059. Entry 0 is a zero placeholder, so the clip number indexes the
// table directly.
TEST_F(Effects, ClipTableLaysTheClipsEndToEnd) {
  const double start[9] = {0, 1, 24825, 36059, 51968, 57060, 77820, 88068, 88933};
  const double length[9] = {0, 24824, 11234, 15909, 5092, 20760, 10248, 865, 2243};
  for (int i = 0; i <= 8; ++i) {
    EXPECT_EQ(s.clipTable[i].start, start[i]) << i;
    EXPECT_EQ(s.clipTable[i].length, length[i]) << i;
  }
  EXPECT_EQ(s.clipTable[8].start + s.clipTable[8].length - 1, 91175);
}

TEST_F(Effects, LoadClipsKeepsEachEffectInWholeBlocks) {
  InstallBank();
  quib::LoadClips(s);
  const std::vector<uint8_t> bank = ReadAll(dir / "Sounds.000");
  // The block count is the clip length divided by 8192, rounded up: clip 5 has 20760 bytes, a
  // little over two and a half blocks, so three.
  struct Case {
    int effect, clip;
    size_t blocks;
  };
  // Clip 7 (865 bytes) takes one block, clip 1 (24 824 bytes) four.
  const Case cases[] = {{1, 4, 1}, {2, 5, 3}, {3, 6, 2}, {4, 7, 1}, {5, 1, 4}, {6, 8, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.effect);
    const std::vector<uint8_t>& buf = s.clipBuffers[c.effect];
    // A fatal check, since the memcmp below would read past a buffer that is too short.
    ASSERT_EQ(buf.size(), c.blocks * 8192);
    // Table starts are one-based, so one less gives the offset in the file.
    const auto start = static_cast<size_t>(s.clipTable[c.clip].start) - 1;
    const auto length = static_cast<size_t>(s.clipTable[c.clip].length);
    // Only the clip's own bytes are compared; what fills the rest of the last block is left open.
    EXPECT_EQ(std::memcmp(buf.data(), bank.data() + start, length), 0);
  }
}

// Start-up sets the main screen's colours after the clips are loaded;
// loading them leaves the palette alone.
TEST_F(Effects, TheStartupPaletteAfterTheClips) {
  InstallBank();
  quib::LoadClips(s);
  const pc::Palette& def = pc::DefaultPalette();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m.vga.paletteEntry(i), def[i]) << i;
  quib::SetStartupPalette(s);
  for (int i = 0; i < 16; ++i) {
    // Colours have six bits per channel, so 63 is full intensity. Only entries 0, 7, 11 and 15
    // change; the other twelve must keep their defaults.
    pc::Rgb6 want = def[i];
    if (i == 0) want = {0, 0, 33};
    if (i == 15) want = {45, 50, 55};
    if (i == 11) want = {60, 0, 0};
    if (i == 7) want = {63, 63, 63};
    EXPECT_EQ(m.vga.paletteEntry(i), want) << i;
  }
}

// PlayEffect replaces the sound in progress, unlike VoicePlay, which refuses while a clip plays.
// Clip 7 has 865 bytes, about 39 ms at 22222 Hz, so it is over within the 80 ms waited; clip 5
// would last about 1.9 s.
TEST_F(Effects, EffectFourCutsEffectTwo) {
  InstallBank();
  quib::LoadClips(s);
  quib::PlayEffect(s, 2);
  Advance(100000);
  int rate = 0;
  ASSERT_NE(Status(s, rate), 0);
  EXPECT_EQ(rate, kRate11k);
  const size_t before = audio.size();
  EXPECT_GT(Peak(), 2000);

  quib::PlayEffect(s, 4);
  ASSERT_NE(Status(s, rate), 0);
  EXPECT_EQ(rate, kRate22k);  // the tick plays at once
  // The tick is a few hundredths of a second; the fanfare it cut would have
  // gone on for well over a second.
  Advance(80000);
  EXPECT_EQ(Status(s), 0);
  EXPECT_GT(Peak(before), 500);
  // This mark is taken once the tick has ended, so a fanfare that was only paused and then resumed
  // would show up as sound after it.
  const size_t after = audio.size();
  Advance(200000);
  EXPECT_EQ(Peak(after), 0);
}

TEST_F(Effects, NumbersOutsideOneToSixPlayNothingAndCutNothing) {
  InstallBank();
  quib::LoadClips(s);
  for (int n : {0, 7, -1, 100}) {
    SCOPED_TRACE(n);
    const size_t from = audio.size();
    quib::PlayEffect(s, n);
    EXPECT_EQ(Status(s), 0);
    Advance(50000);
    EXPECT_EQ(Peak(from), 0);
  }
  // An unknown number must also leave a running clip alone: the rate still being effect 2's shows
  // that the same clip goes on.
  quib::PlayEffect(s, 2);
  quib::PlayEffect(s, 7);
  int rate = 0;
  EXPECT_NE(Status(s, rate), 0);
  EXPECT_EQ(rate, kRate11k);
}

TEST_F(Effects, EveryEffectSounds) {
  InstallBank();
  quib::LoadClips(s);
  for (int n = 1; n <= 6; ++n) {
    SCOPED_TRACE(n);
    // The mark keeps Peak to the sound made from this effect on, so a loud earlier one can't hide
    // a silent one through its own recording.
    const size_t from = audio.size();
    quib::PlayEffect(s, n);
    EXPECT_NE(Status(s), 0);
    Advance(30000);
    EXPECT_GT(Peak(from), 500);
  }
}

TEST_F(Effects, VoicePlayDoesNotCutAClipThatPlays) {
  const std::vector<uint8_t> a = sfxtest::VoiceFile(8000);      // a second at 8 kHz
  const std::vector<uint8_t> b = sfxtest::VoiceFile(800, 211);  // another rate
  EXPECT_EQ(quib::VoicePlay(s, a.data(), a.size()), 0);
  int rate = 0;
  ASSERT_NE(Status(s, rate), 0);
  // A non-zero result means the card was busy and the new clip was refused. The two files have
  // different rates, so the check after it shows that the first one still plays.
  EXPECT_NE(quib::VoicePlay(s, b.data(), b.size()), 0);
  EXPECT_NE(Status(s, rate), 0);
  EXPECT_EQ(rate, kRate8k);
  quib::VoiceStop(s);
  EXPECT_EQ(Status(s), 0);
  EXPECT_EQ(quib::VoicePlay(s, b.data(), b.size()), 0);
  EXPECT_NE(Status(s, rate), 0);
  EXPECT_EQ(rate, kRate22k);
}

struct IdentCase {
  const char* ident;
  bool plays;
};
// GoogleTest finds this overload by argument type and prints the text in place of the raw bytes of
// the struct.
void PrintTo(const IdentCase& c, std::ostream* os) { *os << '"' << c.ident << '"'; }
class IdentifyingText : public BankTest, public ::testing::WithParamInterface<IdentCase> {};

TEST_P(IdentifyingText, AnyLetterCaseIsAVoiceFile) {
  InitCard();
  const std::vector<uint8_t> v = sfxtest::VoiceFile(1600, 131, GetParam().ident);
  // The result is 0 for the misspelt text too: data that can't be played is not reported as an
  // error, so only Status and the recorded sound tell the cases apart.
  EXPECT_EQ(quib::VoicePlay(s, v.data(), v.size()), 0);
  int rate = 0;
  if (GetParam().plays) {
    EXPECT_NE(Status(s, rate), 0);
    EXPECT_EQ(rate, kRate8k);
    Advance(50000);
    EXPECT_GT(Peak(), 2000);
  } else {
    EXPECT_EQ(Status(s), 0);
    Advance(50000);
    EXPECT_EQ(Peak(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, IdentifyingText,
                         ::testing::Values(IdentCase{"Creative Voice File", true},
                                           IdentCase{"CREATIVE VOICE FILE", true},
                                           IdentCase{"creative voice file", true},
                                           IdentCase{"cReAtIvE vOiCe FiLe", true},
                                           // Not a voice file, and as a bare block chain it runs off the end.
                                           IdentCase{"Creative Voice Fild", false}));

TEST_F(Effects, ABareBlockChainPlays) {
  std::vector<uint8_t> v;
  // A sound block and a terminating zero with no file header before them; the block chain starts
  // at the first byte.
  sfxtest::SoundBlock(v, 1600);
  v.push_back(0);
  EXPECT_EQ(quib::VoicePlay(s, v.data(), v.size()), 0);
  int rate = 0;
  EXPECT_NE(Status(s, rate), 0);
  EXPECT_EQ(rate, kRate8k);
}

// Data that would lead the DSP outside the buffer is not played at all.
struct BrokenCase {
  const char* name;
  // A plain function pointer is enough because the lambdas in the table capture nothing. Each
  // builds its bytes only when its test runs.
  std::vector<uint8_t> (*make)();
};
const BrokenCase kBroken[] = {
    {"OffsetPastTheEnd",
     [] {
       std::vector<uint8_t> v = sfxtest::Header("Creative Voice File", 0x7FFF);
       sfxtest::SoundBlock(v, 40);
       v.push_back(0);
       return v;
     }},
    {"OffsetAtTheEnd",
     [] {
       // The header is 26 bytes long, so offset 26 points just past the last byte, where there is
       // no block type to read.
       std::vector<uint8_t> v = sfxtest::Header("Creative Voice File", 26);
       return v;
     }},
    {"BlockLengthPastTheEnd",
     [] {
       std::vector<uint8_t> v = sfxtest::Header();
       sfxtest::SoundBlock(v, 100);
       // Byte 26 is the block type and bytes 27 to 29 its length, low byte first: 0x010000 is
       // 65536, while only about a hundred bytes follow.
       v[27] = 0x00, v[28] = 0x00, v[29] = 0x01;  // claims 64 KiB
       v.push_back(0);
       return v;
     }},
    {"SecondBlockPastTheEnd",
     [] {
       std::vector<uint8_t> v = sfxtest::Header();
       sfxtest::SoundBlock(v, 100);
       v.push_back(3);  // silence block cut after its type and length
       // The length says three more bytes follow, but the data ends here. The first block is
       // sound, so a check of that one alone would let the file through.
       sfxtest::Put24(v, 3);
       return v;
     }},
    {"NoTerminator",
     [] {
       // The block itself is whole; the fault shows only when the chain is followed to the next
       // type byte, which lies beyond the end.
       std::vector<uint8_t> v = sfxtest::Header();
       sfxtest::SoundBlock(v, 100);
       return v;
     }},
    {"HeaderCutShort",
     [] {
       std::vector<uint8_t> v = sfxtest::Header();
       // The data offset is a two-byte word at bytes 20 and 21, so 21 bytes leave only half of it.
       v.resize(21);
       return v;
     }},
    {"Empty", [] { return std::vector<uint8_t>(); }},
    {"Junk",
     [] {
       std::vector<uint8_t> v(300);
       // The pattern is the same on each run and starts 11, 48, 85, 122. Read as a bare block, its
       // length would be 48 + 85 x 256 + 122 x 65536 = 8017200, far beyond the 300 bytes.
       for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<uint8_t>(i * 37 + 11);
       return v;
     }},
};

void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }
class BrokenClip : public BankTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenClip, IsSilent) {
  InitCard();
  const std::vector<uint8_t> v = GetParam().make();
  // A heap copy of exactly that size, so a read past it is caught.
  std::unique_ptr<uint8_t[]> exact(new uint8_t[v.size() + (v.empty() ? 1 : 0)]);
  // An empty vector may return a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!v.empty()) std::memcpy(exact.get(), v.data(), v.size());
  EXPECT_EQ(quib::VoicePlay(s, exact.get(), v.size()), 0);
  EXPECT_EQ(Status(s), 0);
  Advance(100000);
  EXPECT_EQ(Peak(), 0);
}

// The case names become part of the test names, so they may hold only letters, digits and
// underscores and must be unique.
INSTANTIATE_TEST_SUITE_P(Cases, BrokenClip, ::testing::ValuesIn(kBroken),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Effects, WithoutTheBankEveryEffectIsSilent) {
  quib::LoadClips(s);  // no Sounds.000 on the drive
  for (int n = 1; n <= 6; ++n) EXPECT_TRUE(s.clipBuffers[n].empty()) << n;
  for (int n = 1; n <= 6; ++n) {
    quib::PlayEffect(s, n);
    EXPECT_EQ(Status(s), 0) << n;
  }
  Advance(50000);
  EXPECT_EQ(Peak(), 0);
}

TEST_F(Effects, AShortBankKeepsOnlyTheClipsItHoldsInFull) {
  // Clip 4 ends at byte 57059 and clip 5 runs from 57060 to 77819, so a file of 60000 bytes cuts
  // clip 5.
  InstallBank(60000);  // clips 1-4 whole, clip 5 cut, 6-8 missing
  quib::LoadClips(s);
  const bool loaded[7] = {false, true, false, false, false, true, false};  // effects 1 (clip 4) and 5 (clip 1)
  for (int n = 1; n <= 6; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(!s.clipBuffers[n].empty(), loaded[n]);
    // The effects follow each other without a stop. Effect 2 has no clip here, yet Status must be
    // 0 right after effect 1 was started: a valid number with an empty buffer still ends the sound
    // before it, while a number outside 1 to 6 does not.
    quib::PlayEffect(s, n);
    EXPECT_EQ(Status(s) != 0, loaded[n]);
  }
}

class NoCard : public BankTest {
 protected:
  NoCard() : BankTest(pc::MachineConfig{.realTime = false, .mouse = true, .sound = false, .acCoupled = false}) {}
};

TEST_F(NoCard, SearchFindsNothingAndTheEffectsStaySilent) {
  int port = 0, irq = 0;
  // Zero for port and interrupt asks for a search; when it fails, both must still be zero.
  EXPECT_NE(quib::VoiceInit(s, port, irq), 0);
  EXPECT_EQ(port, 0);
  EXPECT_EQ(irq, 0);
  InstallBank();
  quib::LoadClips(s);
  quib::PlayEffect(s, 2);
  const std::vector<uint8_t> v = sfxtest::VoiceFile(800);
  EXPECT_EQ(quib::VoicePlay(s, v.data(), v.size()), 0);
  quib::VoiceStop(s);
  Advance(50000);
  EXPECT_EQ(Peak(), 0);
}

TEST_F(BankTest, SearchFindsTheCardAt220hInterrupt7) {
  int port = 0, irq = 0;
  EXPECT_EQ(quib::VoiceInit(s, port, irq), 0);
  EXPECT_EQ(port, 0x220);
  EXPECT_EQ(irq, 7);
}

TEST_F(BankTest, GivenSettingsAreTriedAsGiven) {
  struct Case {
    int port, irq;
    bool ready;
  };
  // The first settings come back after the failed ones to show that a failed attempt does not keep
  // the card from being found again.
  for (const Case& c : {Case{0x220, 7, true}, Case{0x240, 7, false}, Case{0x220, 7, true}}) {
    SCOPED_TRACE(c.port);
    int port = c.port, irq = c.irq;
    EXPECT_EQ(quib::VoiceInit(s, port, irq) == 0, c.ready);
    EXPECT_EQ(port, c.port);
    const std::vector<uint8_t> v = sfxtest::VoiceFile(800);
    quib::VoiceStop(s);
    quib::VoicePlay(s, v.data(), v.size());
    // The clip lasts 100 ms at 8000 Hz, so the 30 ms listened to from here lie well inside it.
    const size_t from = audio.size();
    Advance(30000);
    EXPECT_EQ(Peak(from) > 0, c.ready);
    quib::VoiceStop(s);
  }
}

}  // namespace
