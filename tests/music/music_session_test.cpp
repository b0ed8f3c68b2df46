// The background music as a user hears it: a recorded session of the main
// screen holds twenty seconds of music.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host/session.h"
#include "pc/machine.h"
#include "support/process.h"

namespace {

// The 16-bit stereo frames of a WAV file's data chunk, left and right mixed.
std::vector<int> WavMono(const std::string& bytes, int& rate) {
  std::vector<int> out;
  rate = 0;
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return out;
  size_t pos = 12;
  int channels = 0, bits = 0;
  auto u32 = [&](size_t p) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[p]) | static_cast<uint8_t>(bytes[p + 1]) << 8 |
                                 static_cast<uint8_t>(bytes[p + 2]) << 16 | static_cast<uint8_t>(bytes[p + 3]) << 24);
  };
  while (pos + 8 <= bytes.size()) {
    std::string id = bytes.substr(pos, 4);
    uint32_t len = u32(pos + 4);
    size_t body = pos + 8;
    if (id == "fmt " && body + 16 <= bytes.size()) {
      channels = static_cast<uint8_t>(bytes[body + 2]);
      rate = static_cast<int>(u32(body + 4));
      bits = static_cast<uint8_t>(bytes[body + 14]);
    } else if (id == "data" && channels == 2 && bits == 16) {
      size_t end = std::min(bytes.size(), body + len);
      for (size_t p = body; p + 4 <= end; p += 4) {
        int16_t l, r;
        std::memcpy(&l, &bytes[p], 2);
        std::memcpy(&r, &bytes[p + 2], 2);
        out.push_back((l + r) / 2);
      }
      return out;
    }
    pos = body + len + (len & 1);
  }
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
  std::vector<int> pcm = WavMono(testsupport::ReadFile(o.recordFile), rate);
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
