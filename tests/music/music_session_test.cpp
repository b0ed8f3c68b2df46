// The background music as a user hears it: a recorded session of the main
// screen holds twenty seconds of music.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "host/session.h"
#include "host/wav.h"
#include "pc/machine.h"
#include "support/process.h"

namespace {

// The recording's frames, left and right mixed.
std::vector<int> WavMono(const std::string& file, int& rate) {
  std::vector<int16_t> stereo;
  std::vector<int> out;
  if (!host::ReadWav(file, stereo, rate)) return out;
  for (size_t i = 0; i + 1 < stereo.size(); i += 2) out.push_back((stereo[i] + stereo[i + 1]) / 2);
  return out;
}

TEST(MusicSession, TheMainScreenPlaysMusic) {
  const std::string dir = testsupport::MakeTempDir("quibmusic");
  host::SessionOptions o;
  o.driveC = dir + "/c";
  o.hasScript = true;
  o.echoTranscript = false;
  o.tail = "X";  // no title screen
  o.recordFile = dir + "/music.wav";
  int line = 0;
  std::string error;
  ASSERT_TRUE(host::ParseScript("wait 20\nshot main.png\nquit\n", o.script, line, error)) << line << ": " << error;
  bool shot = false;
  o.onShot = [&](const std::string&, pc::Machine& m) {
    shot = true;
    EXPECT_EQ(m.vga.pixel(169, 450), 7) << "the tune box is up";
    EXPECT_EQ(m.vga.pixel(173, 454), 0);
    int yellow = 0;
    for (int y = 455; y <= 469; ++y)
      for (int x = 174; x <= 190; ++x) yellow += m.vga.pixel(x, y) == 14;
    EXPECT_GT(yellow, 5) << "with a number in it";
  };
  host::RunSession(o);
  EXPECT_TRUE(shot);

  int rate = 0;
  std::vector<int> pcm = WavMono(o.recordFile, rate);
  ASSERT_EQ(rate, 44100);
  ASSERT_GE(pcm.size(), static_cast<size_t>(19 * rate));
  // From the fifth second on (the start-up effect is over) every half
  // second is audible, and the sound keeps changing: notes, not a drone.
  int loud = 0, windows = 0;
  std::vector<double> crossings;
  for (size_t w = 5 * static_cast<size_t>(rate); w + rate / 2 <= 19 * static_cast<size_t>(rate); w += rate / 2) {
    double sum = 0;
    int cross = 0;
    for (size_t i = w; i < w + rate / 2; ++i) {
      sum += static_cast<double>(pcm[i]) * pcm[i];
      if (i > w && (pcm[i] >= 0) != (pcm[i - 1] >= 0)) ++cross;
    }
    double rms = std::sqrt(sum / (rate / 2));
    ++windows;
    if (rms > 300) ++loud;
    crossings.push_back(cross);
  }
  EXPECT_GE(loud, windows - 2) << "music all the way";
  double lo = *std::min_element(crossings.begin(), crossings.end());
  double hi = *std::max_element(crossings.begin(), crossings.end());
  EXPECT_GT(hi, lo * 1.2) << "the pitch content changes from window to window";
  testsupport::RemoveTree(dir);
}

}  // namespace
