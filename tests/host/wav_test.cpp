/*
 * Writes recordings to the temporary folder and reads them back, comparing samples, channels, rate
 * and the raw header. A writer is opened, fed and then closed, by hand or by its destructor,
 * before the file is read. Missing folders and a malformed file must give false.
 */
#include "host/wav.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

std::string TempPath(const char* name) {
  return (std::filesystem::temp_directory_path() / (std::string("quib_sound_") + name)).string();
}

TEST(Wav, RoundTrip) {
  const std::string path = TempPath("round.wav");
  std::vector<int16_t> a, b;
  for (int i = 0; i < 1000; ++i) {
    // Runs from -20000 to 16963, within 16 bits; the right channel's different slope shows up
    // swapped channels.
    a.push_back(static_cast<int16_t>(i * 37 - 20000));
    a.push_back(static_cast<int16_t>(-i * 11));
  }
  for (int i = 0; i < 10; ++i) {
    b.push_back(-32768);
    b.push_back(32767);
  }
  host::WavWriter w;
  ASSERT_TRUE(w.open(path));
  // The count is in frames: a holds 2000 samples, two to a frame.
  w.write(a.data(), 1000);
  w.write(b.data(), 10);
  EXPECT_TRUE(w.close());
  EXPECT_EQ(std::filesystem::file_size(path), 44u + 1010 * 4);

  std::vector<int16_t> got;
  int rate = 0, channels = 0;
  ASSERT_TRUE(host::ReadWav(path, got, channels, rate));
  EXPECT_EQ(channels, 2);
  EXPECT_EQ(rate, 44100);
  std::vector<int16_t> want = a;
  want.insert(want.end(), b.begin(), b.end());
  EXPECT_EQ(got, want);
  ASSERT_TRUE(host::ReadWav(path, got, rate));
  EXPECT_EQ(got, want);

  // The header's sizes, as players read them.
  std::ifstream f(path, std::ios::binary);
  unsigned char h[44];
  f.read(reinterpret_cast<char*>(h), 44);
  // Little-endian; the top byte is widened first, since shifting it by 24 as an int could reach
  // the sign bit.
  auto u32 = [&](int o) { return h[o] | h[o + 1] << 8 | h[o + 2] << 16 | static_cast<uint32_t>(h[o + 3]) << 24; };
  // The file's 4084 bytes less the first 8.
  EXPECT_EQ(u32(4), 36u + 4040);
  EXPECT_EQ(u32(40), 4040u);
  EXPECT_EQ(u32(24), 44100u);
  std::remove(path.c_str());
}

TEST(Wav, EmptyRecordingIsAValidFile) {
  const std::string path = TempPath("empty.wav");
  {
    host::WavWriter w;
    ASSERT_TRUE(w.open(path));
  }  // closed by the destructor
  // Starts non-empty to show that reading clears it.
  std::vector<int16_t> got{1};
  int rate = 0;
  EXPECT_TRUE(host::ReadWav(path, got, rate));
  EXPECT_TRUE(got.empty());
  std::remove(path.c_str());
}

TEST(Wav, FailuresAreReported) {
  host::WavWriter w;
  EXPECT_FALSE(w.open("/nonexistent-folder/x.wav"));
  EXPECT_FALSE(w.close());
  std::vector<int16_t> got;
  int rate = 0;
  EXPECT_FALSE(host::ReadWav("/nonexistent-folder/x.wav", got, rate));
  const std::string path = TempPath("notwav.wav");
  // The temporary stream closes at the end of this statement, before the read.
  std::ofstream(path) << "RIFF....WAVE but not really";
  EXPECT_FALSE(host::ReadWav(path, got, rate));
  std::remove(path.c_str());
}

}  // namespace
