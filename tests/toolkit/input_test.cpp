// Mouse, keyboard, keystrokes left in the BIOS buffer, and tick waits.
#include "toolkit/input.h"

#include <gtest/gtest.h>

#include "pc/clock.h"
#include "support/program_rig.h"

namespace {

using namespace quib;
using testsupport::ProgramRig;

// The keystrokes in the BIOS buffer, from head to tail.
std::vector<uint16_t> BufferWords(pc::Machine& m) {
  // Reading takes the keys out, so anything about the buffer's pointers or memory must be checked
  // before this is called.
  std::vector<uint16_t> words;
  pc::Key k;
  while (m.bios.takeKey(k)) words.push_back(k.word());
  return words;
}

TEST(Mouse, ResetReportsTheButtonsOrNoMouse) {
  ProgramRig with;
  EXPECT_EQ(MouseReset(with.s), 2);
  pc::MachineConfig none;
  none.mouse = false;
  ProgramRig without(none);
  EXPECT_EQ(MouseReset(without.s), 0);
}

TEST(Mouse, HidesAndShowsNest) {
  ProgramRig r;
  MouseReset(r.s);
  ShowPointer(r.s);
  EXPECT_TRUE(r.m.mouse.visible());
  // Two hides need two shows: after the first the pointer stays hidden, and only the second brings
  // it back.
  HidePointer(r.s);
  HidePointer(r.s);
  ShowPointer(r.s);
  EXPECT_FALSE(r.m.mouse.visible());
  ShowPointer(r.s);
  EXPECT_TRUE(r.m.mouse.visible());
}

TEST(Mouse, TwoClicksBetweenPollsCountTwoThenNone) {
  ProgramRig r;
  MouseReset(r.s);
  // The clicks are all set for time 5000 and arrive during the sleep, with no poll in between, so
  // they must be counted rather than seen as a button state.
  r.host.click(5000);
  r.host.click(5000);
  r.host.click(5000, 1);
  r.m.sleepUntil(6000);
  int left = -1, right = -1;
  GetPresses(r.s, left, right);
  EXPECT_EQ(left, 2);
  EXPECT_EQ(right, 1);
  // Reading the counts also clears them, so the second call finds none.
  GetPresses(r.s, left, right);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(right, 0);
}

TEST(Mouse, PositionAndLimits) {
  ProgramRig r;
  MouseReset(r.s);
  SetPointerPos(r.s, 50, 390);
  int x = 0, y = 0;
  GetPointerPos(r.s, x, y);
  EXPECT_EQ(x, 50);
  EXPECT_EQ(y, 390);
  // The pointer at (50, 390) lies left of and below the allowed area, so it is pulled to the
  // nearest corner, x 480 and y 333.
  LimitPointer(r.s, 480, 320, 500, 333);
  GetPointerPos(r.s, x, y);  // moved inside at once
  EXPECT_EQ(x, 480);
  EXPECT_EQ(y, 333);
  r.host.move(r.m.clock.now() + 10, 10, 470);
  r.m.sleepUntil(r.m.clock.now() + 100);
  GetPointerPos(r.s, x, y);
  EXPECT_EQ(x, 480);
  EXPECT_EQ(y, 333);
  // The same movement as before now gets through, which shows that the earlier result came from
  // the limits and not from a lost event.
  LimitPointer(r.s, 1, 1, 640, 480);
  r.host.move(r.m.clock.now() + 10, 10, 470);
  r.m.sleepUntil(r.m.clock.now() + 100);
  GetPointerPos(r.s, x, y);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 470);
}

TEST(Mouse, ArrowShape) {
  ProgramRig r;
  MouseReset(r.s);
  SetPointerShape(r.s, 1);
  const pc::PointerShape& p = r.m.mouse.shape();
  EXPECT_EQ(p.hotX, 1);
  EXPECT_EQ(p.hotY, -1);
  // One word per row, with the high bit at the left. The screen mask is ANDed with the picture and
  // the cursor mask XORed on top. In the second row 0x8FFF clears three pixels and 0x2000 lights
  // the middle one, which gives a white arrow with a black outline.
  const std::array<uint16_t, 16> screen = {0x9FFF, 0x8FFF, 0x87FF, 0x83FF, 0x81FF, 0x80FF, 0x807F, 0x803F,
                                           0x801F, 0x800F, 0x8007, 0x807F, 0x887F, 0xBC3F, 0xFC3F, 0xFE3F};
  const std::array<uint16_t, 16> cursor = {0x0000, 0x2000, 0x3000, 0x3800, 0x3C00, 0x3E00, 0x3F00, 0x3F80,
                                           0x3FC0, 0x3FE0, 0x3F00, 0x2300, 0x0300, 0x0180, 0x0180, 0x0000};
  EXPECT_EQ(p.screenMask, screen);
  EXPECT_EQ(p.cursorMask, cursor);
}

TEST(Keyboard, StuffKeyboardLeavesTheKeystrokes) {
  // Each word holds the scan code in the high byte and the character in the low one. A NUL joins
  // with the byte after it into one extended key, so "\0\x48" is the single word 0x4800. Control
  // characters carry the scan code of their Ctrl combination: \r has 0x32, the M key.
  struct Case {
    std::string text;
    std::vector<uint16_t> words;
  } cases[] = {
      {std::string("0\r"), {0x0B30, 0x320D}},
      {std::string("\0\x48", 2), {0x4800}},
      {std::string("Kill.exe\r"), {0x254B, 0x1769, 0x266C, 0x266C, 0x342E, 0x1265, 0x2D78, 0x1265, 0x320D}},
      {std::string("a\0\x4Dz", 4), {0x1E61, 0x4D00, 0x2C7A}},
      {std::string(" ~\x1B\x7F\x80"), {0x3920, 0x297E, 0x1A1B, 0x007F, 0x0080}},
      {std::string("x\0", 2), {0x2D78}},  // a lone NUL at the end stands for nothing
  };
  for (const Case& c : cases) {
    ProgramRig r;
    r.m.bios.storeKey(pc::Key{'q', 0x10});  // replaced, not appended to
    StuffKeyboard(r.s, c.text);
    // The pointers are offsets in the BIOS data area, where the buffer begins at 0x1E. Two keys
    // put the tail at 0x1E + 4 = 0x22. These checks precede BufferWords, which empties the buffer.
    EXPECT_EQ(r.m.bios.peek16(pc::Bios::kHeadPtr), 0x1E);
    EXPECT_EQ(r.m.bios.peek16(pc::Bios::kTailPtr), 0x1E + 2 * c.words.size());
    EXPECT_EQ(r.m.bios.peek16(0x1E), c.words[0]);
    EXPECT_EQ(BufferWords(r.m), c.words);
  }
}

TEST(Keyboard, StuffKeyboardKeepsFifteenKeys) {
  ProgramRig r;
  StuffKeyboard(r.s, "ABCDEFGHIJKLMNOPQRST");
  const auto words = BufferWords(r.m);
  // The ring has 16 slots, but one stays free because equal head and tail mean an empty buffer. Of
  // the 20 letters the first 15 stay.
  ASSERT_EQ(words.size(), 15u);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(words[i] & 0xFF, 'A' + i);
  EXPECT_EQ(words[14], 0x184F);  // O
}

TEST(Keyboard, StuffKeyboardOfNothingLeavesTheBuffer) {
  ProgramRig r;
  r.m.bios.storeKey(pc::Key{'q', 0x10});
  StuffKeyboard(r.s, "");
  // The q stored before is still there, with scan code 0x10 and character 0x71.
  EXPECT_EQ(BufferWords(r.m), (std::vector<uint16_t>{0x1071}));
}

TEST(Keyboard, KeyStringsAndPolls) {
  ProgramRig r;
  EXPECT_EQ(GetKeyString(r.s), "");
  r.m.bios.storeKey(pc::Key{27, 0x01});
  r.m.bios.storeKey(pc::Key{0, 0x4D});
  r.m.bios.storeKey(pc::Key{'j', 0x24});
  r.m.bios.storeKey(pc::Key{0, 0x48});
  EXPECT_EQ(GetKeyString(r.s), "\x1b");
  // An extended key comes back as two characters, NUL and scan code. The length is given because a
  // plain literal would end at the NUL.
  EXPECT_EQ(GetKeyString(r.s), std::string("\0\x4d", 2));
  int ascii = -1, scan = -1;
  PollKey(r.s, ascii, scan);
  EXPECT_EQ(ascii, 'j');
  EXPECT_EQ(scan, 0x24);
  PollKey(r.s, ascii, scan);
  EXPECT_EQ(ascii, 0);
  EXPECT_EQ(scan, 0x48);
  // With no key waiting both values are set to 0, not left as they were from the last poll.
  PollKey(r.s, ascii, scan);
  EXPECT_EQ(ascii, 0);
  EXPECT_EQ(scan, 0);
  EXPECT_EQ(GetKeyString(r.s), "");
}

TEST(Timing, WaitSecondsCountsEighteenTickChangesPerSecond) {
  for (int n : {0, 1, 2}) {
    ProgramRig r;
    // Starting inside a tick shows that changes are counted and not whole ticks: one second from
    // within tick 5 ends at the very start of tick 23, a little less than 18 full ticks later.
    r.m.sleepUntil(pc::Clock::tickStart(5) + 1000);  // somewhere inside tick 5
    const uint64_t startTick = pc::Clock::tickAt(r.m.clock.now());
    const uint64_t before = r.m.clock.now();
    WaitSeconds(r.s, n);
    const uint64_t endTick = pc::Clock::tickAt(r.m.clock.now());
    EXPECT_EQ(endTick - startTick, uint64_t(18 * n)) << n;
    if (n == 0) {
      EXPECT_EQ(r.m.clock.now(), before);
    } else {
      EXPECT_EQ(r.m.clock.now(), pc::Clock::tickStart(endTick));  // returns as the last change comes
    }
  }
}

}  // namespace
