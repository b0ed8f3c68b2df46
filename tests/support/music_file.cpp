/*
 * Fills a file of fixed length with zeros and lays a generated MIDI tune at each start in the
 * table. A tune of n events takes 4n + 26 bytes and must end before the next one starts, since
 * that one is written over it: tune 12 has 3681 bytes, room for 913 events.
 */
#include "support/music_file.h"

#include <cstddef>

namespace testsupport {

namespace {

// Where each tune starts in Music.000 (1-based), and the file's length.
constexpr size_t kStart[39] = {0,      1,      46652,  72248,  79320,  98821,  119373, 127640, 151189, 165633,
                               188043, 209270, 233833, 237514, 253827, 265298, 282906, 296680, 322068, 336994,
                               370402, 404014, 424525, 436450, 447168, 464489, 491256, 505873, 524666, 530486,
                               572230, 585010, 595038, 614317, 641089, 664070, 676201, 690017, 696587};
constexpr size_t kFileBytes = 705932;

std::string Tune(int events) {
  std::string track;
  // A wait of 96 ticks (0x60), then a text event of length 0. The header gives 96 ticks to the
  // beat, and MIDI's default tempo is 120 beats a minute, hence half a second each.
  for (int i = 0; i < events; ++i) track += std::string("\x60\xFF\x01\x00", 4);
  track += std::string("\x00\xFF\x2F\x00", 4);
  // The length is passed because the literal holds zero bytes, at which it would otherwise end.
  std::string t("MThd\0\0\0\x06\0\0\0\x01\0\x60MTrk", 18);
  for (int shift : {24, 16, 8, 0}) t.push_back(static_cast<char>(track.size() >> shift & 0xFF));
  return t + track;
}

}  // namespace

std::string SilentMusicFile(const std::function<int(int tune)>& events) {
  std::string file(kFileBytes, '\0');
  for (int i = 1; i <= 38; ++i) {
    const std::string t = Tune(events(i));
    file.replace(kStart[i] - 1, t.size(), t);
  }
  return file;
}

}  // namespace testsupport
