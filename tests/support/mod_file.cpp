/*
 * Builds a module in one string of fixed size: fields and cells are written in place at their file
 * offsets, while sample data wait in a separate list. The string form joins the two and then
 * applies the total size, if one was set; the byte form is made from it. Setters return the object
 * so that calls chain.
 */
#include "support/mod_file.h"

#include <algorithm>

namespace testsupport {

ModFile::ModFile(const std::string& title, int patterns)
    : head_(kHeaderBytes + kPatternBytes * static_cast<size_t>(std::max(patterns, 1)), '\0') {
  // Title and replaced range are both cut to 20 bytes, so the header keeps its length and the
  // later offsets hold.
  head_.replace(0, std::min<size_t>(title.size(), 20), title.substr(0, 20));
  songLength(1);
  tag("M.K.");
}

ModFile& ModFile::songLength(int positions) {
  head_[950] = static_cast<char>(positions);
  return *this;
}

ModFile& ModFile::restartByte(int value) {
  head_[951] = static_cast<char>(value);
  return *this;
}

ModFile& ModFile::tag(const std::string& tag4) {
  head_.replace(1080, 4, (tag4 + std::string(4, '\0')).substr(0, 4));
  return *this;
}

// The high byte goes first: 428 (0x01AC) is stored as 01 AC.
void ModFile::put16(size_t at, int value) {
  head_[at] = static_cast<char>((value >> 8) & 0xFF);
  head_[at + 1] = static_cast<char>(value & 0xFF);
}

ModFile& ModFile::sample(int n, const std::string& name, const std::vector<int8_t>& data, int volume,
                         int loopStartWords, int loopWords) {
  const size_t h = 20 + 30 * static_cast<size_t>(n - 1);
  head_.replace(h, 22, (name + std::string(22, '\0')).substr(0, 22));
  put16(h + 22, static_cast<int>(data.size() / 2));
  head_[h + 25] = static_cast<char>(volume);
  put16(h + 26, loopStartWords);
  put16(h + 28, loopWords);
  data_[static_cast<size_t>(n - 1)] = data;
  return *this;
}

ModFile& ModFile::emptySamplesLoopOneWord() {
  for (size_t n = 0; n < 31; ++n)
    if (data_[n].empty()) put16(20 + 30 * n + 28, 1);
  return *this;
}

ModFile& ModFile::cell(int row, int channel, int sampleNumber, int period, int effect, int param, int pattern) {
  const size_t at =
      kHeaderBytes + kPatternBytes * static_cast<size_t>(pattern) + static_cast<size_t>(row * 16 + channel * 4);
  // The sample number is split: 18 (0x12) puts 1 in the high half here and 2 in the high half of
  // the third byte. The low half here takes the period's top bits, 1 for 428 (0x1AC).
  head_[at] = static_cast<char>((sampleNumber & 0xF0) | ((period >> 8) & 0x0F));
  head_[at + 1] = static_cast<char>(period & 0xFF);
  head_[at + 2] = static_cast<char>(((sampleNumber & 0x0F) << 4) | (effect & 0x0F));
  head_[at + 3] = static_cast<char>(param);
  return *this;
}

ModFile& ModFile::size(size_t bytes) {
  size_ = bytes;
  return *this;
}

std::string ModFile::str() const {
  std::string out = head_;
  for (const auto& d : data_) out.append(reinterpret_cast<const char*>(d.data()), d.size());
  if (size_) out.resize(size_, '\0');
  return out;
}

std::vector<uint8_t> ModFile::bytes() const {
  const std::string s = str();
  return std::vector<uint8_t>(s.begin(), s.end());
}

}  // namespace testsupport
