// Builds Creative Voice File block chains for the tests, block by block.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace voctest {

struct Chain {
  std::vector<uint8_t> bytes;

  Chain& block(int type, const std::vector<uint8_t>& body) {
    bytes.push_back(static_cast<uint8_t>(type));
    size_t n = body.size();
    bytes.push_back(n & 0xFF);
    bytes.push_back((n >> 8) & 0xFF);
    bytes.push_back((n >> 16) & 0xFF);
    bytes.insert(bytes.end(), body.begin(), body.end());
    return *this;
  }
  // Type 1: `n` samples of `level` (or the given samples) at time constant `tc`.
  Chain& sound(uint8_t tc, size_t n, uint8_t level = 200) { return sound(tc, std::vector<uint8_t>(n, level)); }
  Chain& sound(uint8_t tc, const std::vector<uint8_t>& samples, uint8_t pack = 0) {
    std::vector<uint8_t> b = {tc, pack};
    b.insert(b.end(), samples.begin(), samples.end());
    return block(1, b);
  }
  Chain& more(size_t n, uint8_t level = 200) { return block(2, std::vector<uint8_t>(n, level)); }
  Chain& silence(size_t n, uint8_t tc) {
    return block(3, {static_cast<uint8_t>((n - 1) & 0xFF), static_cast<uint8_t>((n - 1) >> 8), tc});
  }
  Chain& marker(uint16_t v) { return block(4, {static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>(v >> 8)}); }
  Chain& text(const std::string& t) {
    std::vector<uint8_t> b(t.begin(), t.end());
    b.push_back(0);
    return block(5, b);
  }
  Chain& repeat(uint16_t count) {
    return block(6, {static_cast<uint8_t>(count & 0xFF), static_cast<uint8_t>(count >> 8)});
  }
  Chain& repeatEnd() { return block(7, {}); }
  Chain& end() {
    bytes.push_back(0);
    return *this;
  }
};

// Microseconds that `n` samples last at time constant `tc`.
inline uint64_t Duration(size_t n, uint8_t tc) { return static_cast<uint64_t>(n) * (256 - tc); }

}  // namespace voctest
