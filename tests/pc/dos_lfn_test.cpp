// Long file names seen from a DOS program: paths typed by their long names,
// the long-name services of function 71h (short and long path names, finds
// that give long names), in code page 437.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pc/dos.h"
#include "support/dos_files.h"
#include "support/process.h"

namespace fs = std::filesystem;
using pc::Dos;
using pc::LongFindRecord;
namespace err = pc::dos_error;

namespace {

class LongNames : public ::testing::Test {
 protected:
  testsupport::ScratchDir tmp;
  Dos dos;

  void SetUp() override {
    const std::string m = tmp / "m";
    fs::create_directories(m + "/Amiga Classics/Chip Tunes");
    fs::create_directories(m + "/CHIP");
    for (const char* n : {"Amiga Classics/Lorn Vale.mod", "Amiga Classics/Chip Tunes/Tiny.xm", "CHIP/A.MOD",
                          "Caf\xc3\xa9 del Mar.mod", "short.mod"})
      testsupport::WriteFile(m + "/" + n, n);
    dos.mount('M', m, true);
  }

  std::string shortOf(const std::string& p, uint16_t* code = nullptr) {
    std::string out;
    uint16_t e = dos.shortPathName(p, out);
    if (code) *code = e;
    return e ? "<error " + std::to_string(e) + ">" : out;
  }
  std::string longOf(const std::string& p) {
    std::string out;
    uint16_t e = dos.longPathName(p, out);
    return e ? "<error " + std::to_string(e) + ">" : out;
  }
};

struct PathCase {
  const char* typed;
  const char* shortForm;
  const char* longForm;
};

// 7160h CL=01h and CL=02h for paths typed by their 8.3 names, by their long
// names in any letter case, and mixed; the code page's é (82h) for the
// host's UTF-8 é.
TEST_F(LongNames, ShortAndLongPathNames) {
  const PathCase cases[] = {
      {"M:\\", "M:\\", "M:\\"},
      {"M:\\AMIGAC~1", "M:\\AMIGAC~1", "M:\\Amiga Classics"},
      {"M:\\Amiga Classics", "M:\\AMIGAC~1", "M:\\Amiga Classics"},
      {"m:\\amiga classics\\", "M:\\AMIGAC~1", "M:\\Amiga Classics"},
      {"M:\\AMIGA CLASSICS\\LORN VALE.MOD", "M:\\AMIGAC~1\\LORNVA~1.MOD", "M:\\Amiga Classics\\Lorn Vale.mod"},
      {"M:\\AMIGAC~1\\Chip Tunes\\tiny.xm", "M:\\AMIGAC~1\\CHIPTU~1\\TINY.XM",
       "M:\\Amiga Classics\\Chip Tunes\\Tiny.xm"},
      {"M:\\Amiga Classics\\..\\CHIP\\A.MOD", "M:\\CHIP\\A.MOD", "M:\\CHIP\\A.MOD"},
      {"M:\\caf\x82 del mar.mod", "M:\\CAFEDE~1.MOD", "M:\\Caf\x82 del Mar.mod"},
      {"M:\\CAF\x90 DEL MAR.MOD", "M:\\CAFEDE~1.MOD", "M:\\Caf\x82 del Mar.mod"},
      {"M:\\SHORT.MOD", "M:\\SHORT.MOD", "M:\\short.mod"},
      {"M:\\Amiga", "<error 2>", "<error 2>"},
      {"M:\\Amiga Classics\\nothing.mod", "<error 2>", "<error 2>"},
      {"M:\\nowhere\\Lorn Vale.mod", "<error 3>", "<error 3>"},
  };
  for (const PathCase& c : cases) {
    EXPECT_EQ(shortOf(c.typed), c.shortForm) << c.typed;
    EXPECT_EQ(longOf(c.typed), c.longForm) << c.typed;
  }
}

// Every other call takes a long name where an 8.3 name would go.
TEST_F(LongNames, CallsTakeLongNames) {
  EXPECT_EQ(testsupport::DosReadAll(dos, "M:\\Amiga Classics\\Lorn Vale.mod"), "Amiga Classics/Lorn Vale.mod");
  EXPECT_EQ(testsupport::DosFind(dos, "M:\\amiga classics\\*.MOD", 0), (std::vector<std::string>{"LORNVA~1.MOD"}));
  EXPECT_EQ(dos.changeDir("M:\\Amiga Classics\\Chip Tunes"), err::kNone);
  dos.setDrive('M');
  EXPECT_EQ(dos.currentDir(), "M:\\AMIGAC~1\\CHIPTU~1");
  EXPECT_EQ(testsupport::DosReadAll(dos, "Tiny.xm"), "Amiga Classics/Chip Tunes/Tiny.xm");
  uint16_t e = 0;
  EXPECT_EQ(dos.attributes("M:\\Amiga Classics", e), pc::dos_attr::kDirectory);
  EXPECT_TRUE(dos.hostPath("M:\\Amiga Classics\\Lorn Vale.mod").has_value());
  // An 8.3 name that exists is taken before a long name.
  EXPECT_EQ(testsupport::DosReadAll(dos, "M:\\CHIP\\A.MOD"), "CHIP/A.MOD");
}

struct FoundEntry {
  std::string longName, shortName;
  uint32_t size;
  bool operator==(const FoundEntry&) const = default;
};

std::vector<FoundEntry> findLong(Dos& dos, const std::string& spec, uint8_t attr, uint16_t& first) {
  std::vector<FoundEntry> found;
  LongFindRecord rec;
  uint16_t handle = 0;
  first = dos.findFirstLong(spec, attr, rec, handle);
  if (first) return found;
  do found.push_back({rec.longName(), rec.shortName(), rec.size()});
  while (dos.findNextLong(handle, rec) == 0);
  EXPECT_EQ(dos.findNextLong(handle, rec), err::kNoMoreFiles);
  EXPECT_EQ(dos.findCloseLong(handle), err::kNone);
  EXPECT_EQ(dos.findNextLong(handle, rec), err::kInvalidHandle);
  return found;
}

struct FindCase {
  const char* spec;
  uint8_t attr;
  uint16_t first;
  std::vector<FoundEntry> found;
};

// 714Eh, 714Fh and 71A1h: long names matched with '*' and '?' in any letter
// case, or the 8.3 names by DOS's rules; the 8.3 name beside a long one.
TEST_F(LongNames, FindsGiveLongNames) {
  const uint8_t dir = pc::dos_attr::kDirectory;
  const FindCase cases[] = {
      {"M:\\*.mod", 0, 0, {{"Caf\x82 del Mar.mod", "CAFEDE~1.MOD", 17}, {"short.mod", "SHORT.MOD", 9}}},
      {"M:\\*.*",
       dir,
       0,
       {{"Amiga Classics", "AMIGAC~1", 0},
        {"CHIP", "", 0},
        {"Caf\x82 del Mar.mod", "CAFEDE~1.MOD", 17},
        {"short.mod", "SHORT.MOD", 9}}},
      {"M:\\Amiga Classics\\lorn*", 0, 0, {{"Lorn Vale.mod", "LORNVA~1.MOD", 28}}},
      {"M:\\AMIGAC~1\\LORNVA~1.MOD", 0, 0, {{"Lorn Vale.mod", "LORNVA~1.MOD", 28}}},
      {"M:\\Amiga Classics\\*", dir, 0, {{"Chip Tunes", "CHIPTU~1", 0}, {"Lorn Vale.mod", "LORNVA~1.MOD", 28}}},
      {"M:\\Amiga Classics\\*", 0, 0, {{"Lorn Vale.mod", "LORNVA~1.MOD", 28}}},
      {"M:\\caf? *", 0, 0, {{"Caf\x82 del Mar.mod", "CAFEDE~1.MOD", 17}}},
      {"M:\\*.xm", 0, err::kNoMoreFiles, {}},
      {"M:\\missing.mod", 0, err::kFileNotFound, {}},
      {"M:\\nowhere\\*.*", 0, err::kPathNotFound, {}},
  };
  for (const FindCase& c : cases) {
    uint16_t first = 0;
    EXPECT_EQ(findLong(dos, c.spec, c.attr, first), c.found) << c.spec;
    EXPECT_EQ(first, c.first) << c.spec;
  }
}

}  // namespace
