// Writes Music.000: the 38 background tunes as Standard MIDI Files back to
// back, each exactly the length of the tune table (common/file_piece.h) (the
// bytes after a tune's End of Track are zero).
//
// Each tune is arranged as richly and as long as its byte budget allows: the
// richest arrangement level first, then as many passes through the tune as
// fit, with at least 45 seconds of music and not much more than a few
// minutes. A tune that cannot be fitted fails the build.
//
// Usage: musicgen OUTPUT [--list]
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "common/file_piece.h"
#include "songs.h"

namespace {

constexpr int kTunes = quib::kTuneCount;
constexpr size_t kTotal = static_cast<size_t>(quib::PiecesSize(quib::kTuneLengths));
// Per tune, how many steps of 0.75 dB softer its instruments sound, so that
// every tune plays at about the same loudness (the RMS of the machine's
// output over the whole tune, which tests/music/music000_levels_test.cpp
// measures and prints). Tunes of full chords and drums come down to the
// plainer ones. A change of a tune's arrangement needs its step here
// measured again.
constexpr int kAttenuation[kTunes + 1] = {
    0,                               // (no tune 0)
    2,  1, 8, 7, 3, 1, 0,  2, 3, 2,  // 1-10
    10, 1, 3, 2, 3, 2, 6,  0, 6, 3,  // 11-20
    1,  0, 9, 2, 3, 0, 2,  0, 2, 7,  // 21-30
    10, 1, 2, 3, 2, 1, 10, 0,        // 31-38
};
constexpr double kMinSeconds = 45.0;
constexpr int kMaxRepeats = 8;

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: musicgen OUTPUT [--list]\n");
    return 2;
  }
  bool list = argc > 2 && std::strcmp(argv[2], "--list") == 0;
  std::vector<uint8_t> all;
  for (int tune = 1; tune <= kTunes; ++tune) {
    musicgen::SongDef def = musicgen::Song(tune);
    def.attenuation = kAttenuation[tune];
    size_t budget = static_cast<size_t>(quib::kTuneLengths[static_cast<size_t>(tune)]);
    double maxSeconds = 70.0 + static_cast<double>(budget) / 300.0;
    musicgen::Rendered best;
    int bestLevel = -1, bestRepeats = 0;
    for (int level = 4; level >= 0 && bestLevel < 0; --level) {
      for (int repeats = kMaxRepeats; repeats >= 1; --repeats) {
        musicgen::Rendered r = musicgen::Render(def, level, repeats);
        if (!r.error.empty()) {
          std::fprintf(stderr, "musicgen: tune %d (%s): %s\n", tune, def.title, r.error.c_str());
          return 1;
        }
        if (r.bytes.size() > budget || r.seconds < kMinSeconds) continue;
        if (r.seconds > maxSeconds && repeats > 1) continue;
        best = std::move(r);
        bestLevel = level;
        bestRepeats = repeats;
        break;
      }
    }
    if (bestLevel < 0) {
      std::fprintf(stderr, "musicgen: tune %d (%s) does not fit in %zu bytes with %g s of music\n", tune, def.title,
                   budget, kMinSeconds);
      return 1;
    }
    if (list)
      std::printf("%2d  %-52s level %d  x%d  %6zu / %6zu bytes  %5.1f s\n", tune, def.title, bestLevel, bestRepeats,
                  best.bytes.size(), budget, best.seconds);
    best.bytes.resize(budget, 0);
    all.insert(all.end(), best.bytes.begin(), best.bytes.end());
  }
  if (all.size() != kTotal) {
    std::fprintf(stderr, "musicgen: %zu bytes instead of %zu\n", all.size(), kTotal);
    return 1;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(all.data()), static_cast<std::streamsize>(all.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "musicgen: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
