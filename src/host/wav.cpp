/*
 * Writes and reads 16-bit PCM WAV files. WavWriter starts with a header for zero bytes of sound,
 * appends samples, and rewrites the header after each second or more of new sound and again on
 * closing, so a recording cut short still has a usable length. The first failure is kept in
 * failed_ and error_ and stops further writes until the next open. ReadWav walks the chunks of a
 * file held in memory, and its second form delivers stereo whatever the file has, mono or stereo.
 */
#include "host/wav.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/host_path.h"

namespace host {

namespace {
constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kBits = 16;
constexpr size_t kHeaderBytes = 44;
// The RIFF size fields are 32-bit: a recording stops growing there.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - kHeaderBytes;

void put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  put16(p, v & 0xFFFF);
  put16(p + 2, v >> 16);
}
uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t get32(const uint8_t* p) { return get16(p) | static_cast<uint32_t>(get16(p + 2)) << 16; }

void makeHeader(uint8_t* h, uint32_t dataBytes) {
  std::memcpy(h, "RIFF", 4);
  // The size leaves out the first 8 bytes, the "RIFF" tag and this field: 44 - 8 = 36. The limit
  // on the data keeps the sum within 32 bits.
  put32(h + 4, 36 + dataBytes);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  put32(h + 16, 16);
  put16(h + 20, 1);  // PCM
  put16(h + 22, kChannels);
  put32(h + 24, kRate);
  // 44100 * 2 * 16 / 8 = 176400 bytes a second, at 4 bytes a frame.
  put32(h + 28, kRate * kChannels * kBits / 8);
  put16(h + 32, kChannels * kBits / 8);
  put16(h + 34, kBits);
  std::memcpy(h + 36, "data", 4);
  put32(h + 40, dataBytes);
}
}  // namespace

WavWriter::~WavWriter() { close(); }

bool WavWriter::open(const std::string& path) {
  // Finishes a recording still open. The state is reset only afterwards, as closing uses the old
  // frame count and may set the failure.
  close();
  frames_ = 0;
  headerFrames_ = 0;
  failed_ = false;
  error_.clear();
  f_ = common::OpenHostStream(path, "wb");
  if (!f_) {
    fail();
    return false;
  }
  uint8_t h[kHeaderBytes];
  makeHeader(h, 0);
  if (std::fwrite(h, 1, sizeof h, f_) != sizeof h || std::fflush(f_) != 0) fail();
  return !failed_;
}

void WavWriter::fail() {
  // The first reason is kept, as later failures usually follow from it. EIO stands in when the
  // library left errno at 0, which is why callers clear it beforehand.
  if (!failed_) error_ = std::strerror(errno != 0 ? errno : EIO);
  failed_ = true;
}

void WavWriter::updateHeader() {
  uint8_t h[kHeaderBytes];
  makeHeader(h, static_cast<uint32_t>(frames_ * 4));
  errno = 0;
  // The samples are flushed before the header that counts them, so the header does not get ahead
  // of the data. The last seek goes back to the end, where the next write must append.
  if (std::fflush(f_) != 0 || std::fseek(f_, 0, SEEK_SET) != 0 || std::fwrite(h, 1, sizeof h, f_) != sizeof h ||
      std::fflush(f_) != 0 || std::fseek(f_, 0, SEEK_END) != 0) {
    fail();
    return;
  }
  headerFrames_ = frames_;
}

void WavWriter::write(const int16_t* stereo, size_t frames) {
  if (!f_ || failed_ || frames == 0) return;
  // A block that would cross the limit is refused whole. This also keeps frames_ * 4 within the 32
  // bits the header gives it.
  if ((frames_ + frames) * 4 > kMaxDataBytes) {
    errno = EFBIG;
    fail();
    return;
  }
  // Little-endian on disk, whatever the host's byte order.
  uint8_t buf[4096];
  size_t samples = frames * 2, done = 0;
  while (done < samples) {
    // The buffer takes 2048 samples, or 1024 frames, at a time.
    size_t n = std::min(samples - done, sizeof buf / 2);
    for (size_t i = 0; i < n; ++i) put16(buf + 2 * i, static_cast<uint16_t>(stereo[done + i]));
    errno = 0;
    if (std::fwrite(buf, 2, n, f_) != n) {
      fail();
      return;
    }
    done += n;
  }
  // Counted only once the whole block is written, so a block that fails part way is not in the
  // header's length.
  frames_ += frames;
  if (frames_ - headerFrames_ >= static_cast<uint64_t>(kRate)) updateHeader();
}

bool WavWriter::close() {
  if (!f_) return false;
  bool ok = !failed_;
  uint8_t h[kHeaderBytes];
  makeHeader(h, static_cast<uint32_t>(frames_ * 4));
  errno = 0;
  // Tried even after an earlier failure, so that the frames already written get their length.
  if (std::fseek(f_, 0, SEEK_SET) != 0 || std::fwrite(h, 1, sizeof h, f_) != sizeof h) ok = false;
  // Closing flushes what is still buffered, so a full disk may show only here.
  if (std::fclose(f_) != 0) ok = false;
  f_ = nullptr;
  if (!ok) fail();
  return ok;
}

bool ReadWav(const std::string& path, std::vector<int16_t>& samples, int& channels, int& rate) {
  samples.clear();
  std::FILE* f = common::OpenHostStream(path, "rb");
  if (!f) return false;
  std::vector<uint8_t> d;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) d.insert(d.end(), buf, buf + n);
  std::fclose(f);
  if (d.size() < 12 || std::memcmp(d.data(), "RIFF", 4) != 0 || std::memcmp(d.data() + 8, "WAVE", 4) != 0) return false;
  int ch = 0, bits = 0, format = 0, hz = 0;
  bool haveFmt = false;
  size_t p = 12;
  while (p + 8 <= d.size()) {
    const size_t len = get32(&d[p + 4]);
    const size_t body = p + 8;
    // A chunk may claim more than the file holds, as when a recording was cut off; only the bytes
    // present are used.
    const size_t have = std::min(len, d.size() - body);
    if (std::memcmp(&d[p], "fmt ", 4) == 0 && have >= 16) {
      format = get16(&d[body]);
      ch = get16(&d[body + 2]);
      hz = static_cast<int>(get32(&d[body + 4]));
      bits = get16(&d[body + 14]);
      haveFmt = true;
    } else if (std::memcmp(&d[p], "data", 4) == 0) {
      // The format must come before the data, since the samples cannot be interpreted without it.
      if (!haveFmt || format != 1 || bits != 16 || ch < 1) return false;
      // Rounds down to whole frames: 10 bytes of stereo give 10 / 4 * 2 = 4 samples.
      const size_t count = have / (2 * ch) * ch;
      samples.resize(count);
      for (size_t i = 0; i < count; ++i) samples[i] = static_cast<int16_t>(get16(&d[body + 2 * i]));
      channels = ch;
      rate = hz;
      return true;
    }
    if (len >= d.size()) break;
    p = body + len + (len & 1);  // chunks are padded to even lengths
  }
  return false;
}

bool ReadWav(const std::string& path, std::vector<int16_t>& stereo, int& rate) {
  std::vector<int16_t> s;
  int channels = 0;
  stereo.clear();
  // `channels` is set only on success, so it is tested after the call.
  if (!ReadWav(path, s, channels, rate) || channels > 2) return false;
  if (channels == 2) {
    stereo = std::move(s);
  } else {
    stereo.resize(s.size() * 2);
    // Each mono sample goes to both sides.
    for (size_t i = 0; i < s.size(); ++i) stereo[2 * i] = stereo[2 * i + 1] = s[i];
  }
  return true;
}

}  // namespace host
