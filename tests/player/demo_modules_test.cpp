// The demo modules the build writes: enough of them, of every layout the
// front end meets, each loading in libopenmpt with its channels and a
// length of 20 to 90 seconds.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <libopenmpt/libopenmpt.hpp>
#include <sstream>

#include "player_rig.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

struct Expected {
  std::string file, title, tag, typeLong;
  int channels;
};

TEST(DemoModules, EachLoadsWithItsLayoutChannelsAndLength) {
  const Expected cases[] = {
      {"CANON.MOD", "Canon in D", "M.K.", "ProTracker MOD (M.K.)", 4},
      {"Morning Mood (Grieg) - demo.mod", "Morning Mood", "6CHN", "ProTracker MOD (6CHN)", 6},
      {"ODE.MOD", "Ode to Joy", "", "Soundtracker", 4},
      {"GREENSL.MOD", "Greensleeves", "FLT4", "ProTracker MOD (FLT4)", 4},
      {"HALLKING.MOD", "Hall of the Mtn King", "8CHN", "ProTracker MOD (8CHN)", 8},
      {"MINUET.MOD", "Minuet in G", "M.K.", "ProTracker MOD (M.K.)", 4},
      {"SAILOR.MOD", "Drunken Sailor", "M.K.", "ProTracker MOD (M.K.)", 4},
      {"ELISE.MOD", "Fur Elise", "M.K.", "ProTracker MOD (M.K.)", 4},
      {"QUIBGROV.MOD", "Quib Groove", "6CHN", "ProTracker MOD (6CHN)", 6},
  };
  for (const Expected& e : cases) {
    fs::path p = playertest::DemoDir() / e.file;
    std::vector<uint8_t> b = Bytes(p);
    ASSERT_GT(b.size(), 1084u) << e.file;
    // The header as the front end's reader sees it.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()), e.title.size()), e.title) << e.file;
    if (e.tag.empty()) {
      EXPECT_GE(b[470], 1) << e.file;  // song length of a 15-sample file
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()) + 20, 5), "lead ") << e.file;
    } else {
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()) + 1080, 4), e.tag) << e.file;
      EXPECT_GE(b[950], 1) << e.file;
    }
    std::ostringstream log;
    openmpt::module mod(b, log);
    EXPECT_EQ(mod.get_metadata("title"), e.title) << e.file;
    EXPECT_EQ(mod.get_metadata("type_long"), e.typeLong) << e.file;
    EXPECT_EQ(mod.get_num_channels(), e.channels) << e.file;
    double secs = mod.get_duration_seconds();
    EXPECT_GE(secs, 20.0) << e.file;
    EXPECT_LE(secs, 90.0) << e.file;
    // Named instruments, as a tracker musician would leave them.
    std::vector<std::string> names = mod.get_sample_names();
    ASSERT_GE(names.size(), 3u) << e.file;
    EXPECT_FALSE(names[0].empty()) << e.file;
  }
}

TEST(DemoModules, AtLeastEightAllEndingInMod) {
  int n = 0;
  bool longName = false;
  for (const auto& entry : fs::directory_iterator(playertest::DemoDir())) {
    std::string name = entry.path().filename().string();
    std::string ext = name.substr(name.size() - 4);
    EXPECT_TRUE(ext == ".mod" || ext == ".MOD") << name;
    // One that DOS can only know by an alias: long, mixed case, with blanks.
    bool upper = std::any_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    bool lower = std::any_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    longName |= name.size() > 12 && upper && lower && name.find(' ') != std::string::npos;
    ++n;
  }
  EXPECT_GE(n, 8);
  EXPECT_TRUE(longName);
}

}  // namespace
