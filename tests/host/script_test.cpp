/*
 * Parses short scripts held in strings and checks the timed actions they turn into. Times are in
 * microseconds from the script's start: a command is placed where the one before it ended, and a
 * wait only moves that point on. Bad lines and the table of key names are checked as well.
 */
#include "host/script.h"

#include <gtest/gtest.h>

namespace {

TEST(Script, CommandsTakeFiftyMillisecondsAndWaitItsSeconds) {
  host::Script s;
  int line = 0;
  std::string err;
  ASSERT_TRUE(host::ParseScript("# a comment\nwait 1.5\nmove 10 20\nclick\nkey Esc\ntype ab\nshot x.png pointer\n", s,
                                line, err))
      << err;
  // The comment and the wait add no action, click adds two and type one per character: move,
  // press, release, Esc, a, b, shot.
  ASSERT_EQ(s.actions.size(), 7u);
  EXPECT_EQ(s.actions[0].kind, host::ScriptAction::Move);
  EXPECT_EQ(s.actions[0].at, 1500000u);
  EXPECT_EQ(s.actions[1].kind, host::ScriptAction::Press);
  EXPECT_EQ(s.actions[1].at, 1550000u);
  EXPECT_EQ(s.actions[2].kind, host::ScriptAction::Release);
  // The release comes 25 ms after the press, halfway through the click's 50 ms.
  EXPECT_EQ(s.actions[2].at, 1575000u);
  EXPECT_EQ(s.actions[3].ascii, 27);
  EXPECT_EQ(s.actions[3].scan, 1);
  EXPECT_EQ(s.actions[3].at, 1600000u);
  EXPECT_EQ(s.actions[4].ascii, 'a');
  EXPECT_EQ(s.actions[5].ascii, 'b');
  EXPECT_EQ(s.actions[5].at, 1700000u);
  EXPECT_TRUE(s.actions[6].pointer);
  // The shot starts at 1.75 s and takes its 50 ms too, so the end lies after the last action.
  EXPECT_EQ(s.end, 1800000u);
}

TEST(Script, TypeKeepsBlanksAndHashes) {
  host::Script s;
  int line = 0;
  std::string err;
  ASSERT_TRUE(host::ParseScript("type  a #b\n", s, line, err));
  std::string typed;
  for (const auto& a : s.actions) typed += static_cast<char>(a.ascii);
  // One blank ends the command word and the second is typed.
  EXPECT_EQ(typed, " a #b");
}

TEST(Script, MalformedLinesAreReportedWithTheirNumber) {
  struct Case {
    const char* text;
    int line;
  } cases[] = {
      {"wait\n", 1},
      {"wait x\n", 1},
      {"move 1\n", 1},
      {"\nmove a b\n", 2},
      {"click middle\n", 1},
      {"key NoSuchKey\n", 1},
      {"type\n", 1},
      {"shot\n", 1},
      {"shot a.png b\n", 1},
      {"frobnicate\n", 1},
      {"wait 1\nquit now\n", 2},
      {"wait -1\n", 1},
  };
  for (const auto& c : cases) {
    host::Script s;
    // Lines count from 1, blank ones included, so 0 can't pass for an answer.
    int line = 0;
    std::string err;
    EXPECT_FALSE(host::ParseScript(c.text, s, line, err)) << c.text;
    EXPECT_EQ(line, c.line) << c.text;
    EXPECT_FALSE(err.empty());
  }
}

// Keys without a character, such as Up or F1, give ASCII 0 and are told apart by scan code alone.
TEST(Script, KeyNamesGiveBiosKeystrokes) {
  struct Case {
    const char* name;
    uint8_t ascii, scan;
  } cases[] = {{"Enter", 13, 0x1C}, {"Backspace", 8, 0x0E}, {"Up", 0, 0x48},  {"Right", 0, 0x4D},  {"F1", 0, 0x3B},
               {"PgDn", 0, 0x51},   {"a", 'a', 0x1E},       {"J", 'J', 0x24}, {"Space", 32, 0x39}, {"\\", '\\', 0x2B}};
  for (const auto& c : cases) {
    uint8_t a = 0, s = 0;
    ASSERT_TRUE(host::KeyByName(c.name, a, s)) << c.name;
    EXPECT_EQ(a, c.ascii) << c.name;
    EXPECT_EQ(s, c.scan) << c.name;
  }
}

}  // namespace
