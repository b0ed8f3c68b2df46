// A headless host for unit tests that feeds input at given emulated times.
//
// Each action is (time in microseconds, what to do to the machine); pump()
// applies every action whose time the clock has reached, in order, and
// nextDue() tells virtual time where to stop next. The session ends (pump()
// returns false, so the next poll throws pc::SessionEnd) once the clock has
// passed `endAt`, so that a program waiting for input that never comes ends
// instead of hanging the test.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "pc/machine.h"

namespace testsupport {

class ScriptedHost : public pc::Host {
 public:
  using Action = std::function<void(pc::Machine&)>;

  explicit ScriptedHost(uint64_t endAt = 120'000'000) : endAt_(endAt) {}

  // Schedules `action` at emulated time `us`.
  void at(uint64_t us, Action action);
  // Conveniences: a keystroke put in the BIOS buffer; a full click (press
  // and release) of button 0 (left) or 1 (right); a move of the hand.
  void key(uint64_t us, uint8_t ascii, uint8_t scan);
  void click(uint64_t us, int button = 0);
  void move(uint64_t us, int x, int y);

  bool pump(pc::Machine& m) override;
  uint64_t nextDue() const override;

  // How many actions have been applied so far.
  size_t applied() const { return next_; }

 private:
  struct Item {
    uint64_t time;
    Action action;
  };
  std::vector<Item> items_;  // kept in time order (stable for equal times)
  size_t next_ = 0;
  uint64_t endAt_;
};

}  // namespace testsupport
