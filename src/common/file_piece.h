// Where each tune lies in Music.000 and each clip in Sounds.000. The
// generators write the files to these lengths and the program reads them by
// them, so the one table here is what both sides agree on.
#pragma once
#include <array>
#include <cstdint>

namespace quib {

// A piece of a data file: its first byte (1-based) and its length in bytes.
struct FilePiece {
  int64_t start = 0, length = 0;
};

constexpr int kTuneCount = 38;
// Tune 1..38 of Music.000, back to back (entry 0 unused).
constexpr std::array<int64_t, kTuneCount + 1> kTuneLengths = {
    0,     46651, 25596, 7072,  19501, 20552, 8267,  23549, 14444, 22410, 21227, 24563, 3681,
    16313, 11471, 17608, 13774, 25388, 14926, 33408, 33612, 20511, 11925, 10718, 17321, 26767,
    14617, 18793, 5820,  41744, 12780, 10028, 19279, 26772, 22981, 12131, 13816, 6570,  9346};

constexpr int kClipCount = 8;
// Clip 1..8 of Sounds.000, back to back (entry 0 unused).
constexpr std::array<int64_t, kClipCount + 1> kClipLengths = {0, 24824, 11234, 15909, 5092, 20760, 10248, 865, 2243};

// Piece `index` of a file whose pieces `lengths` lie back to back from its
// first byte; piece 0 is empty.
template <size_t N>
constexpr FilePiece PieceOf(const std::array<int64_t, N>& lengths, size_t index) {
  if (index == 0 || index >= N) return {};
  int64_t start = 1;
  for (size_t i = 1; i < index; ++i) start += lengths[i];
  return {start, lengths[index]};
}

// The size of such a file: all its pieces.
template <size_t N>
constexpr int64_t PiecesSize(const std::array<int64_t, N>& lengths) {
  int64_t total = 0;
  for (int64_t length : lengths) total += length;
  return total;
}

}  // namespace quib
