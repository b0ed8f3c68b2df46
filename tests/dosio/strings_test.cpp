// SORTST, STRIP, StripChars, RINSTR and the small helpers.
#include "dosio/strings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

using namespace quib;

// A 1-based table: entry 0 is a sentinel that the sort must not touch.
std::vector<std::string> Table(std::vector<std::string> entries) {
  entries.insert(entries.begin(), "<zero>");
  return entries;
}

TEST(Sortst, CaseFlagDecidesHowLettersCompare) {
  struct Case {
    std::vector<std::string> in;
    int caseFlag;
    std::vector<std::string> out;
  } cases[] = {
      {{"b", "A", "c"}, 0, {"A", "b", "c"}},
      {{"b", "A", "c"}, 1, {"A", "b", "c"}},
      {{"b", "B", "a"}, 1, {"B", "a", "b"}},
      {{"only"}, 0, {"only"}},
      {{"abc", "ab", "a", ""}, 1, {"", "a", "ab", "abc"}},            // a prefix sorts first
      {{"\xE9t\xE9", "zoo", "Zap"}, 0, {"Zap", "zoo", "\xE9t\xE9"}},  // bytes above 127 after letters
      {{"SONG2", "intro", "Song1", "ACID"}, 0, {"ACID", "intro", "Song1", "SONG2"}},
      // Keys that agree on their first eight bytes, or on all a shorter one has.
      {{"ABCDEFGHb", "ABCDEFGH\xE9", "ABCDEFGH", std::string("ABCDEFG\0x", 9), "ABCDEFGHa", "ABCDEFG"},
       1,
       {"ABCDEFG", std::string("ABCDEFG\0x", 9), "ABCDEFGH", "ABCDEFGHa", "ABCDEFGHb", "ABCDEFGH\xE9"}},
      {{"LONG NAME 2", "long name 10", "Long Name 1"}, 0, {"Long Name 1", "long name 10", "LONG NAME 2"}},
  };
  for (const Case& c : cases) {
    auto a = Table(c.in);
    SORTST(a, static_cast<int>(c.in.size()), c.caseFlag);
    EXPECT_EQ(a, Table(c.out));
  }
}

TEST(Sortst, NamesDifferingOnlyInCaseEndInTheProceduresOrder) {
  // Traced by hand: the pivot of (1, 4) is entry 2 ("b"); B and b are
  // exchanged, then (1, 3) exchanges B and a, and (1, 2), whose two keys
  // are equal, exchanges A and a.
  auto a = Table({"A", "b", "a", "B"});
  SORTST(a, 4, 0);
  EXPECT_EQ(a, Table({"a", "A", "B", "b"}));
}

TEST(Sortst, LargeSortedAndReversedTablesFinish) {
  for (int order = 0; order < 3; ++order) {
    std::vector<std::string> v;
    for (int i = 0; i < 5000; ++i) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "F%05d", i);
      v.push_back(buf);
    }
    std::vector<std::string> want = v;
    if (order == 1) std::reverse(v.begin(), v.end());
    if (order == 2) std::shuffle(v.begin(), v.end(), std::mt19937(7));
    auto a = Table(v);
    SORTST(a, 5000, 1);
    EXPECT_EQ(a, Table(want)) << order;
  }
  // A table of one value repeated, the worst for the stack.
  auto same = Table(std::vector<std::string>(4096, "X"));
  SORTST(same, 4096, 0);
  EXPECT_EQ(same[0], "<zero>");
}

TEST(Sortst, CountBeyondTheTableIsCut) {
  auto a = Table({"c", "b", "a"});
  SORTST(a, 50, 1);
  EXPECT_EQ(a, Table({"a", "b", "c"}));
}

TEST(Strip, RemovesBlanksAndControlsAtBothEnds) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"     ", ""}, {" 5", "5"},      {"\tC:\\MODS\\\r", "C:\\MODS\\"}, {std::string("\0 a b \0", 7), "a b"}, {"", ""},
      {"x", "x"},    {"\x7F", "\x7F"},  // DEL is not below the blank
  };
  for (const Case& c : cases) {
    std::string s = c.in;
    STRIP(s);
    EXPECT_EQ(s, c.out);
  }
}

TEST(StripChars, TrimsOneOrBothEndsAndPadsBack) {
  struct Case {
    std::string in;
    int flags;
    std::string out;
    int length;
  } cases[] = {
      {"  AB ", 1, "AB   ", 3}, {"  AB ", 2, "  AB ", 4}, {"  AB ", 3, "AB   ", 2},
      {"   ", 3, "   ", 0},     {"AB", 0, "AB", 2},
  };
  for (const Case& c : cases) {
    std::string s = c.in;
    int length = -1;
    StripChars(s, c.flags, length);
    EXPECT_EQ(s, c.out) << c.in << " " << c.flags;
    EXPECT_EQ(length, c.length);
  }
}

TEST(Rinstr, FindsTheRightMostOccurrence) {
  struct Case {
    std::string s, t;
    int position;
  } cases[] = {
      {"C:\\GAMES\\SND\\", "\\", 13},
      {"aaa", "aa", 2},
      {"abc", "x", 0},
      {"abc", "abc", 1},
      {"C:\\QUIB\\QUIB.EXE", "\\", 8},
      {"S.5.3.1.2", ".", 8},
      {"ab", "abc", 0},
      {"", "x", 0},
      {"abc", "", 0},
  };
  for (const Case& c : cases) {
    int p = -1;
    RINSTR(c.s, c.t, p);
    EXPECT_EQ(p, c.position) << c.s << " / " << c.t;
  }
}

TEST(SmallHelpers, ReverseControlCopyTrimNumber) {
  for (auto [in, out] :
       std::vector<std::pair<std::string, std::string>>{{"", ""}, {"a", "a"}, {"ab", "ba"}, {"abc", "cba"}}) {
    std::string s = in;
    ReverseString(s);
    EXPECT_EQ(s, out);
  }
  EXPECT_EQ(IsControlChar(" "), 0);
  EXPECT_EQ(IsControlChar("\x7F"), -1);
  EXPECT_EQ(IsControlChar(std::string(1, '\0')), -1);
  EXPECT_EQ(IsControlChar("\x1F"), -1);
  EXPECT_EQ(IsControlChar("\x80"), 0);
  EXPECT_EQ(IsControlChar("A"), 0);
  EXPECT_EQ(IsControlChar(""), 0);

  EXPECT_EQ(RightTrimmed("C:\\MODS\\   "), "C:\\MODS\\");
  EXPECT_EQ(RightTrimmed("  a "), "  a");
  EXPECT_EQ(NumberText(7), " 7");
  EXPECT_EQ(NumberText(0), " 0");
  EXPECT_EQ(NumberText(-12), "-12");
  EXPECT_EQ(NumberText(250), " 250");
}

}  // namespace

namespace {

// A folder can hold more files than a 16-bit count: the whole table is
// sorted, however long, and in any order it comes.
TEST(Sortst, TablesBeyondSixteenBitCountsAreSortedWhole) {
  struct Case {
    int n;
    int order;  // 0 shuffled, 1 reversed, 2 sorted but for the last entry
  } cases[] = {{32767, 0}, {32768, 0}, {33000, 0}, {33000, 1}, {33000, 2}, {70000, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.n) + " order " + std::to_string(c.order));
    std::vector<std::string> v;
    for (int i = 0; i < c.n; ++i) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "%c%06d", i % 2 ? 'f' : 'F', i);
      v.push_back(buf);
    }
    std::vector<std::string> want = v;
    if (c.order == 0) std::shuffle(v.begin(), v.end(), std::mt19937(c.n));
    if (c.order == 1) std::reverse(v.begin(), v.end());
    if (c.order == 2) std::rotate(v.begin(), v.end() - 1, v.end());
    auto a = Table(v);
    SORTST(a, c.n, 0);
    ASSERT_EQ(a.size(), want.size() + 1);
    EXPECT_EQ(a[0], "<zero>");
    size_t wrong = 0, first = 0;
    for (size_t i = 0; i < want.size(); ++i)
      if (a[i + 1] != want[i] && wrong++ == 0) first = i + 1;
    EXPECT_EQ(wrong, 0u) << "first out of order at entry " << first;
  }
}

}  // namespace
