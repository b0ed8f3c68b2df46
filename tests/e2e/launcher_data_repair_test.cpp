// Damaged data files of C:\QUIB (empty, cut short) are put back from the
// shipped ones by the launcher, which says so; whole ones, and longer ones,
// are left alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "flow/state.h"
#include "host/data_repair.h"
#include "music/music.h"
#include "sfx/sfx.h"
#include "support/process.h"
#include "support/program_rig.h"

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

// Runs the launcher twice on one temporary drive with the same arguments: the first run seeds the
// drive, the test then overwrites one data file with an altered copy, and the second run has to
// deal with it. The table row decides how the copy is made and which outcome is checked. A
// separate test compares the byte counts the host code asks for with the program's own tables.
struct RepairCase {
  const char* what;
  const char* file;
  long keep;   // bytes of the shipped file kept; -1 all of it
  long extra;  // bytes added after it
  bool putBack;
};

class DataRepair : public ::testing::TestWithParam<RepairCase> {};

TEST_P(DataRepair, DamagedFilesArePutBack) {
  const RepairCase& rc = GetParam();
  const std::string dir = MakeTempDir("quibrepair");
  const std::string c = dir + "/C";
  WriteFile(dir + "/quit.txt", "wait 1\nquit\n");
  const std::vector<std::string> argv = {QUIB_BINARY, "--headless", "--drive-c", c, "--script", dir + "/quit.txt", "X"};
  ASSERT_EQ(testsupport::Run(argv), 0);  // a new drive, seeded
  const std::string path = c + "/QUIB/" + rc.file;
  const std::string shipped = ReadFile(std::string(QUIB_DATA_DIR) + "/QUIB/" + rc.file);
  std::string damaged = shipped;
  // A keep of -1 has to skip the resize, since cast to size_t it would be an enormous length; 0
  // leaves an empty file.
  if (rc.keep >= 0) damaged.resize(static_cast<size_t>(rc.keep));
  damaged += std::string(static_cast<size_t>(rc.extra), 'x');
  WriteFile(path, damaged);

  std::string out;
  EXPECT_EQ(testsupport::Run(argv, &out), 0);
  const std::string line = "quib: " + path + " was damaged (" + std::to_string(damaged.size()) + " bytes of " +
                           std::to_string(shipped.size()) + "); put back from ";
  if (rc.putBack) {
    // rfind from position 0 matches only at the very start, so nothing may be printed before this
    // message. The text after "put back from" is not compared.
    EXPECT_EQ(out.rfind(line, 0), 0u) << out;
    EXPECT_TRUE(ReadFile(path) == shipped) << "the shipped file is back";
  } else {
    EXPECT_EQ(out.find("quib:"), std::string::npos) << out;
    EXPECT_TRUE(ReadFile(path) == damaged) << "left as it was";
  }
  // directory_iterator leaves out "." and "..", so a leading dot here means a real entry that a
  // run left in the folder.
  for (const auto& e : fs::directory_iterator(c + "/QUIB"))
    EXPECT_NE(e.path().filename().string()[0], '.') << "left behind: " << e.path();
  RemoveTree(dir);
}

INSTANTIATE_TEST_SUITE_P(Cases, DataRepair,
                         ::testing::Values(RepairCase{"MusicEmpty", "Music.000", 0, 0, true},
                                           RepairCase{"MusicCutShort", "Music.000", 3000, 0, true},
                                           RepairCase{"MusicOneByteShort", "Music.000", 705931, 0, true},
                                           RepairCase{"SoundsCutShort", "Sounds.000", 700, 0, true},
                                           RepairCase{"MusicWhole", "Music.000", -1, 0, false},
                                           RepairCase{"MusicLonger", "Music.000", -1, 100, false}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(DataRepair, NeedsWhatTheProgramsTablesSay) {
  ProgramRig r;
  quib::FillTuneTable(r.s);
  quib::FillClipTable(r.s);
  const quib::FilePiece& tune = r.s.tuneTable[38];
  const quib::FilePiece& clip = r.s.clipTable[8];
  // A piece's start counts from 1, so its last byte is number start + length - 1: 10 bytes at
  // start 1 need a file of 10 bytes, not 11.
  EXPECT_EQ(host::DataFileBytesNeeded("Music.000"), static_cast<int64_t>(tune.start + tune.length - 1));
  EXPECT_EQ(host::DataFileBytesNeeded("SOUNDS.000"), static_cast<int64_t>(clip.start + clip.length - 1));
  EXPECT_EQ(host::DataFileBytesNeeded("QUIB.CFG"), 0);
}

}  // namespace
