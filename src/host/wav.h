// Writing and reading the recording: RIFF WAVE, 16-bit PCM, stereo,
// 44 100 Hz, as the mixer produces it.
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

  // Creates the file (replacing one there) with a header for no data yet.
  bool open(const std::string& path);
  // Appends interleaved stereo frames (L R L R ...). The header is brought
  // up to date after every second of sound, so that a recording whose
  // writer never closes it (a killed session) still plays that far.
  void write(const int16_t* stereo, size_t frames);
  // Whether a write has failed (a full disk); the recording then stops
  // growing. `error` is the host's reason.
  bool failed() const { return failed_; }
  const std::string& error() const { return error_; }
  // Fills in the sizes in the header and closes. False when anything
  // failed on the way (a short write, a full disk).
  bool close();
  uint64_t frames() const { return frames_; }

 private:
  std::FILE* f_ = nullptr;
  void fail();
  void updateHeader();

  uint64_t frames_ = 0;
  uint64_t headerFrames_ = 0;  // the frames the header on disk counts
  bool failed_ = false;
  std::string error_;
};

// Reads a 16-bit PCM WAVE file: its interleaved samples, channel count and
// rate. False when the file is missing or not such a file.
bool ReadWav(const std::string& path, std::vector<int16_t>& samples, int& channels, int& rate);
// The same, with mono widened to stereo.
bool ReadWav(const std::string& path, std::vector<int16_t>& stereo, int& rate);

}  // namespace host
