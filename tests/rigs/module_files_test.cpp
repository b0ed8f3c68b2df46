// The fixture builders of support/module_files.h make modules the player's
// library takes for what they are: their format, title, names, length and
// a tone that sounds.
#include "support/module_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <libopenmpt/libopenmpt.hpp>
#include <sstream>
#include <vector>

namespace {

// One song, with three names and two orders, is built in three formats; libopenmpt loads each, its
// metadata is compared and its start is rendered to measure loudness. The flag tells whether the
// names are read back as instruments or as samples.
struct Case {
  const char* type;
  std::string bytes;
  bool instruments;
};

TEST(ModuleFiles, TheLibraryReadsEachFormatAsBuilt) {
  const std::vector<std::string> names = {"Lead", "Bass drum", "Strings"};
  const Case cases[] = {
      {"xm", testsupport::XmFile("XM Song", names, 2), true},
      {"s3m", testsupport::S3mFile("S3M Song", names, 2), false},
      {"it", testsupport::ItFile("IT Song", names, 2), false},
  };
  for (const Case& c : cases) {
    std::ostringstream log;
    // The constructor throws on data it can't read, which ends the test at that format.
    openmpt::module mod(std::vector<char>(c.bytes.begin(), c.bytes.end()), log);
    EXPECT_EQ(mod.get_metadata("type"), c.type);
    EXPECT_EQ(mod.get_metadata("title"), std::string(c.type == std::string("xm")    ? "XM Song"
                                                     : c.type == std::string("s3m") ? "S3M Song"
                                                                                    : "IT Song"));
    EXPECT_EQ(c.instruments ? mod.get_instrument_names() : mod.get_sample_names(), names) << c.type;
    EXPECT_EQ(mod.get_num_orders(), 2) << c.type;
    // Two orders of 64 rows at 6 ticks make 768 ticks of 2.5 / 125 = 0.02 s, so 15.36 s.
    EXPECT_NEAR(mod.get_duration_seconds(), 2 * 64 * 6 * 2.5 / 125, 0.1) << c.type;
    // 4800 frames at 48000 Hz are 0.1 s, with two samples per frame.
    std::vector<int16_t> pcm(2 * 4800);
    mod.read_interleaved_stereo(48000, 4800, pcm.data());
    double energy = 0;
    for (int16_t v : pcm) energy += double(v) * v;
    // This is the root mean square over both channels; silence would give 0.
    EXPECT_GT(std::sqrt(energy / pcm.size()), 300) << c.type << ": the tone sounds";
  }
}

}  // namespace
