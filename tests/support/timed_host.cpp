/*
 * Scheduled items stay sorted by time, and next_ divides those already taken from those to come.
 * Scheduling inserts behind that mark and pump() moves it as the emulated clock advances. sleep()
 * only looks ahead from it, on the host's own clock, and runs nothing.
 */
#include "support/timed_host.h"

#include <algorithm>

namespace testsupport {

void TimedHost::at(uint64_t us, Action action, bool isCheck) {
  auto pos = std::upper_bound(items_.begin() + static_cast<long>(next_), items_.end(), us,
                              [](uint64_t t, const Item& i) { return t < i.time; });
  items_.insert(pos, Item{us, std::move(action), isCheck});
}

void TimedHost::key(uint64_t us, uint8_t ascii, uint8_t scan) {
  at(us, [ascii, scan](pc::Machine& m) { m.bios.storeKey(pc::Key{ascii, scan}); });
}

void TimedHost::click(uint64_t us, int button) {
  at(us, [button](pc::Machine& m) {
    m.mouse.button(button, true);
    m.mouse.button(button, false);
  });
}

void TimedHost::move(uint64_t us, int x, int y) {
  at(us, [x, y](pc::Machine& m) { m.mouse.moveTo(x, y); });
}

bool TimedHost::pump(pc::Machine& m) {
  const uint64_t now = m.clock.now();
  m.mixer.setOutputDelay(outputDelay_);
  while (next_ < items_.size() && items_[next_].time <= now) {
    // Copy first: an action may schedule more actions.
    Action a = items_[next_].action;
    // Moved on before the call: otherwise an action scheduling something earlier would put it in
    // this slot, and the increment would skip it and run this action twice.
    ++next_;
    if (a) a(m);
  }
  if (watch) watch(m);
  return now <= endAt_;
}

uint64_t TimedHost::nextDue() const {
  // pump() still returns true at endAt_ itself, so an end at 1000 is due at 1001; the test for
  // UINT64_MAX keeps the sum from wrapping to 0.
  uint64_t due = endAt_ == UINT64_MAX ? UINT64_MAX : endAt_ + 1;
  if (next_ < items_.size()) due = std::min(due, items_[next_].time);
  return due;
}

bool TimedHost::sleep(uint64_t us) {
  ++sleeps_;
  const uint64_t until = hostUs_ + us;
  // The first action still to come that falls within the sleep ends it
  // (checks are looks of the test's, not input: they wake nothing).
  for (size_t i = next_; i < items_.size() && items_[i].time < until; ++i) {
    // Overdue items would end the sleep without moving the host clock.
    if (items_[i].isCheck || items_[i].time <= hostUs_) continue;
    hostUs_ = items_[i].time;
    ++cutShort_;
    return true;
  }
  hostUs_ = until;
  return false;
}

std::vector<uint64_t> TimedHost::takeUnrunChecks() {
  std::vector<uint64_t> times;
  for (size_t i = next_; i < items_.size(); ++i) {
    if (!items_[i].isCheck || !items_[i].action) continue;
    times.push_back(items_[i].time);
    // An emptied action marks the check as told; pump() then steps over it.
    items_[i].action = nullptr;
  }
  return times;
}

}  // namespace testsupport
