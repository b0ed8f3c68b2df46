// WAV files of what the machine sounds: 16-bit stereo at the mixer's rate.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace host {

class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  bool open(const std::string& path);
  void write(const int16_t* stereoFrames, size_t frames);
  // Fixes the header's sizes and closes the file.
  bool close();

 private:
  std::FILE* f_ = nullptr;
  uint64_t frames_ = 0;
};

// Reads a 16-bit PCM WAV file (tests): interleaved samples, channels, rate.
bool ReadWav(const std::string& path, std::vector<int16_t>& samples, int& channels, int& rate);

}  // namespace host
