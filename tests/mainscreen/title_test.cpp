// The title screen as it is seen and heard: the three banners in place in
// the default palette, three white flashes each with the title sound, and a
// cleared screen with the default palette afterwards.
#include "mainscreen/title.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>

#include "host/png.h"
#include "support/bank_fixture.h"
#include "toolkit/display.h"

namespace {

// Keeps what the screen showed at the first wait of the title screen (the
// first moment a viewer sees it, between the first and second flash).
struct Viewer : pc::Host {
  bool taken = false;
  std::vector<uint8_t> pixels;
  pc::Palette palette{};
  std::vector<uint32_t> rgb;
  int width = 0, height = 0;
  bool pump(pc::Machine& m) override {
    if (!taken && m.vga.mode() == pc::VideoMode::Graphics640x480) {
      taken = true;
      pixels.resize(640 * 480);
      for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) pixels[y * 640 + x] = m.vga.pixel(x, y);
      palette = m.vga.palette();
      m.vga.render(rgb, width, height);
    }
    return true;
  }
  int at(int x, int y) const { return pixels[y * 640 + x]; }
};

class Title : public sfxtest::BankTest {
 protected:
  void SetUp() override {
    BankTest::SetUp();
    m.setHost(&viewer);
    quib::SetGraphicsMode(s);
    int port = 0, irq = 0;
    quib::VoiceInit(s, port, irq);
    m.vga.takePaletteHistory();
    viewer.taken = false;  // only the title screen's own waits count
  }
  void TearDown() override {
    m.setHost(nullptr);
    BankTest::TearDown();
  }

  // Stretches of sound at least `gap` seconds of silence apart, as start
  // times in seconds from the first frame recorded.
  std::vector<double> Bursts(double gap = 0.15) const {
    std::vector<double> starts;
    const size_t window = pc::Mixer::kRate / 100;  // 10 ms of frames
    double lastLoud = -1e9;
    for (size_t f = 0; f * 2 < audio.size(); f += window) {
      int peak = 0;
      for (size_t i = f * 2; i < std::min(audio.size(), (f + window) * 2); ++i)
        peak = std::max(peak, std::abs(int(audio[i])));
      const double t = double(f) / pc::Mixer::kRate;
      if (peak > 300) {
        if (t - lastLoud > gap) starts.push_back(t);
        lastLoud = t;
      }
    }
    return starts;
  }
  // How many times the recorded palette states turn entry 0 white.
  int WhiteFlashes(std::deque<pc::Palette>& history) const {
    int flashes = 0;
    bool white = false;
    for (const pc::Palette& p : history) {
      const bool now = p[0] == pc::Rgb6{63, 63, 63};
      if (now && !white) ++flashes;
      white = now;
    }
    return flashes;
  }

  Viewer viewer;
};

TEST_F(Title, BannersStandInTheirPlaces) {
  InstallBank();
  quib::ShowTitleScreen(s);
  ASSERT_TRUE(viewer.taken);
  const Viewer& v = viewer;
  EXPECT_TRUE(
      WritePng((std::filesystem::temp_directory_path() / "quib_title_screen.png").string(), v.rgb, v.width, v.height));

  struct Line {
    const char* text;
    int x, y, step, tileRight, tileBottom, colour;
  };
  const Line lines[] = {{"Quib-Ma-Dunk", 125, 100, 31, 27, 45, 4},
                        {"Version 1.3", 145, 190, 31, 27, 32, 15},
                        {"By Lorn P. Vatterby", 125, 280, 21, 18, 32, 1}};
  for (const Line& l : lines) {
    SCOPED_TRACE(l.text);
    const int n = static_cast<int>(std::strlen(l.text));
    for (int i = 0; i < n; ++i) {
      SCOPED_TRACE(i);
      const int x = l.x + l.step * i, y = l.y;
      EXPECT_EQ(v.at(x, y + 1), 7);             // fill
      EXPECT_EQ(v.at(x, y), 0);                 // the top line starts one pixel in
      EXPECT_EQ(v.at(x + l.tileRight, y), 15);  // top and right line meet
      EXPECT_EQ(v.at(x + l.tileRight, y + l.tileBottom - 1), 15);
      EXPECT_EQ(v.at(x + l.tileRight + 1, y + 10), 0);  // the gap to the next tile
      // The letter in its colour inside the tile; a blank has none.
      int inked = 0;
      for (int py = y + 2; py < y + l.tileBottom; ++py)
        for (int px = x + 2; px < x + l.tileRight - 1; ++px) inked += v.at(px, py) == l.colour;
      EXPECT_EQ(inked > 0, l.text[i] != ' ');
    }
  }
  // The name's last tile ends at x = 493.
  EXPECT_EQ(v.at(493, 120), 15);
  EXPECT_EQ(v.at(494, 120), 0);
  EXPECT_EQ(v.at(466, 120), 7);
  EXPECT_EQ(v.at(465, 120), 0);

  // Seen in the default palette, background black between the flashes.
  EXPECT_EQ(v.palette, pc::DefaultPalette());
}

TEST_F(Title, FlashesThreeTimesWithTheTitleSoundAndEndsCleared) {
  InstallBank();
  const uint64_t start = m.clock.now();
  quib::ShowTitleScreen(s);
  const double seconds = (m.clock.now() - start) / 1e6;
  EXPECT_GT(seconds, 3.7);
  EXPECT_LT(seconds, 4.3);

  std::deque<pc::Palette> history = m.vga.takePaletteHistory();
  EXPECT_EQ(WhiteFlashes(history), 3);
  ASSERT_FALSE(history.empty());
  EXPECT_EQ(history.back(), pc::DefaultPalette());
  EXPECT_EQ(m.vga.palette(), pc::DefaultPalette());

  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) ASSERT_EQ(m.vga.pixel(x, y), 0) << x << "," << y;

  // The clip started at each flash: three bursts, about a second apart.
  const std::vector<double> bursts = Bursts();
  ASSERT_EQ(bursts.size(), 3u);
  EXPECT_NEAR(bursts[1] - bursts[0], 1.0, 0.1);
  EXPECT_NEAR(bursts[2] - bursts[1], 1.0, 0.1);
  EXPECT_EQ(sfxtest::Status(s), 0);
}

TEST_F(Title, WithoutTheBankTheFlashesStillCome) {
  quib::ShowTitleScreen(s);
  std::deque<pc::Palette> history = m.vga.takePaletteHistory();
  EXPECT_EQ(WhiteFlashes(history), 3);
  EXPECT_EQ(m.vga.palette(), pc::DefaultPalette());
  EXPECT_TRUE(Bursts().empty());
  ASSERT_TRUE(viewer.taken);
  EXPECT_EQ(viewer.at(125, 101), 7);
}

TEST_F(Title, AClipStillSoundingAtTheEndIsStopped) {
  // A title clip that loops for ever: started at the first flash, still
  // playing at the later ones (so not started again), and stopped before
  // its buffer is released.
  std::vector<uint8_t> bank(91175, 0);
  std::vector<uint8_t> clip = sfxtest::Header();
  clip.push_back(6);  // repeat block, count FFFFh: endless
  sfxtest::Put24(clip, 2);
  clip.push_back(0xFF);
  clip.push_back(0xFF);
  sfxtest::SoundBlock(clip, 2000);
  clip.push_back(7);  // end of repeat
  sfxtest::Put24(clip, 0);
  clip.push_back(0);
  std::copy(clip.begin(), clip.end(), bank.begin() + 24824);
  WriteBank(bank);

  quib::ShowTitleScreen(s);
  EXPECT_EQ(sfxtest::Status(s), 0);
  EXPECT_EQ(Bursts().size(), 1u);
  const size_t from = audio.size();
  Advance(100000);
  EXPECT_EQ(Peak(from), 0);
}

}  // namespace
