// ProTracker modules for fixtures, built field by field: the 31-sample
// header, four-channel patterns of 64 rows and the sample data after them.
// A new one is a module of one empty pattern played once, with the title
// and the M.K. tag, that every reader takes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

class ModFile {
 public:
  static constexpr size_t kHeaderBytes = 1084;
  static constexpr size_t kPatternBytes = 64 * 4 * 4;

  explicit ModFile(const std::string& title, int patterns = 1);

  // Header fields.
  ModFile& songLength(int positions);  // byte 950
  ModFile& restartByte(int value);     // byte 951
  ModFile& tag(const std::string& tag4);
  // Sample `n` (1-31): its name, volume, loop (in words) and data; the
  // length is the data's. The data go after the patterns in sample order.
  ModFile& sample(int n, const std::string& name, const std::vector<int8_t>& data, int volume, int loopStartWords,
                  int loopWords);
  // The loop length of every sample without data set to one word, as
  // trackers write empty samples.
  ModFile& emptySamplesLoopOneWord();
  // One cell of a pattern: sample, Amiga period, effect and its parameter.
  ModFile& cell(int row, int channel, int sampleNumber, int period, int effect = 0, int param = 0, int pattern = 0);
  // A pattern break (effect D) at `row`: the song ends there when the
  // pattern is its last.
  ModFile& breakAt(int row, int channel = 3, int pattern = 0) { return cell(row, channel, 0, 0, 0xD, 0, pattern); }
  // Cuts or pads (with zeros) the whole file to `size` bytes.
  ModFile& size(size_t bytes);

  std::string str() const;
  std::vector<uint8_t> bytes() const;

 private:
  void put16(size_t at, int value);

  std::string head_;  // header and patterns
  std::vector<std::vector<int8_t>> data_ = std::vector<std::vector<int8_t>>(31);
  size_t size_ = 0;  // 0: as built
};

// Amiga periods of octaves 1-3 from C-1.
inline constexpr int kAmigaPeriods[36] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                                          428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                                          214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

}  // namespace testsupport
