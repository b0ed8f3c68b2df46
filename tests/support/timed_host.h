// The tests' headless host: input and checks at given emulated times.
//
// Each action is (time in microseconds, what to do to the machine); pump()
// applies every action whose time the clock has reached, in order (actions
// of the same time in the order they were given), and nextDue() tells
// virtual time where to stop next. The session ends (pump() returns false,
// so the next poll throws pc::SessionEnd) once the clock has passed
// `endAt`, so that a program waiting for input that never comes ends
// instead of hanging the test. Actions marked as checks are counted: a rig
// asks which never ran and fails its test for them.
//
// For a machine in real time the host keeps a clock of its own (hostTime(),
// from 0), which only its sleeps move: a sleep lasts what was asked, or ends
// at the next action's time when that comes first, as input ends the
// window's sleep. So a real-time machine runs in emulated time too.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "pc/machine.h"

namespace testsupport {

class TimedHost : public pc::Host {
 public:
  using Action = std::function<void(pc::Machine&)>;

  explicit TimedHost(uint64_t endAt = UINT64_MAX) : endAt_(endAt) {}

  // Schedules `action` at emulated time `us`; a check is a look at the
  // machine that the test relies on having run.
  void at(uint64_t us, Action action, bool isCheck = false);
  // Conveniences: a keystroke put in the BIOS buffer; a full click (press
  // and release at once) of button 0 (left) or 1 (right); a move of the hand.
  void key(uint64_t us, uint8_t ascii, uint8_t scan);
  void click(uint64_t us, int button = 0);
  void move(uint64_t us, int x, int y);
  // The session ends once the clock has passed `us`.
  void endAt(uint64_t us) { endAt_ = us; }
  // Says at every pump that the speaker is `frames` behind the mixing, as a
  // window's sound device would (a headless host holds nothing back: 0).
  void holdOutput(uint64_t frames) { outputDelay_ = frames; }
  // Called at every pump, after the due actions, with the machine.
  Action watch;

  bool pump(pc::Machine& m) override;
  uint64_t nextDue() const override;
  bool sleep(uint64_t us) override;

  // The host's clock, for a machine in real time (pc::Machine's hostTime).
  uint64_t hostTime() const { return hostUs_; }
  // The sleeps so far, and those that an action ended early.
  uint64_t sleeps() const { return sleeps_; }
  uint64_t sleepsCutShort() const { return cutShort_; }

  // How many actions have been applied so far, and whether all have.
  size_t applied() const { return next_; }
  bool finished() const { return next_ == items_.size(); }
  // The times of the checks not run yet (each told once: a second call
  // leaves out the ones the first returned).
  std::vector<uint64_t> takeUnrunChecks();

 private:
  struct Item {
    uint64_t time;
    Action action;
    bool isCheck;
  };
  std::vector<Item> items_;  // kept in time order (stable for equal times)
  size_t next_ = 0;
  uint64_t endAt_;
  uint64_t hostUs_ = 0, sleeps_ = 0, cutShort_ = 0;
  uint64_t outputDelay_ = 0;
};

}  // namespace testsupport
