// When the window's machine must next write the sound device's ring.
//
// The device takes one period at a time. The ring holds the period and a
// margin beyond it, so the mixer's output need go out only once a period, a
// lead before the device comes: the machine sleeps from one such moment to
// the next (one wake a period) instead of every few milliseconds.
#pragma once
#include <algorithm>
#include <cstdint>

namespace host {

// All times in microseconds on one clock. `lastRead`: when the device last
// came (0: not yet); `lastWrite`: when the ring was last written. Never
// earlier than `now` unless the device has not come yet and `fallbackUs`
// has passed since the last write.
inline uint64_t RefillDue(uint64_t now, uint64_t lastRead, uint64_t periodUs, uint64_t lastWrite, uint64_t leadUs,
                          uint64_t fallbackUs) {
  if (lastRead == 0 || periodUs == 0) return lastWrite + fallbackUs;
  // The device's next read as the last one came; a read nearer than the
  // lead has had its sound already (this wake is the one before it).
  uint64_t next = lastRead + periodUs;
  if (next < now + leadUs) next += (now + leadUs - next + periodUs - 1) / periodUs * periodUs;
  // However late the device is, the ring is written once a period.
  return std::min(next - leadUs, lastWrite + periodUs);
}

}  // namespace host
