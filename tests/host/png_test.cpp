// PNG screenshots: what is written reads back pixel for pixel.
#include "host/png.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "pc/vga.h"

namespace {

std::string tempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("quib_pc_vga_" + name)).string();
}

TEST(VgaPng, RoundTrip) {
  std::vector<uint32_t> px(7 * 3);
  for (size_t i = 0; i < px.size(); ++i) px[i] = uint32_t(i * 0x0A1B2C) & 0xFFFFFF;
  const std::string path = tempPath("round.png");
  ASSERT_TRUE(WritePng(path, px, 7, 3));
  std::vector<uint32_t> back;
  int w = 0, h = 0;
  ASSERT_TRUE(ReadPng(path, back, w, h));
  EXPECT_EQ(w, 7);
  EXPECT_EQ(h, 3);
  EXPECT_EQ(back, px);
  std::remove(path.c_str());
}

TEST(VgaPng, Failures) {
  std::vector<uint32_t> px(10);
  EXPECT_FALSE(WritePng(tempPath("bad.png"), px, 3, 3));  // size does not match
  EXPECT_FALSE(WritePng("/nonexistent-dir/x.png", px, 10, 1));
  std::vector<uint32_t> back;
  int w, h;
  EXPECT_FALSE(ReadPng(tempPath("missing.png"), back, w, h));
  const std::string junk = tempPath("junk.png");
  std::ofstream(junk) << "not a picture";
  EXPECT_FALSE(ReadPng(junk, back, w, h));
  std::remove(junk.c_str());
}

// A sample of text in the three BIOS fonts, painted from the glyph tables,
// written where a developer can look at it (QUIB_SHOT_DIR, else the temp
// folder), and checked to read back as painted.
TEST(VgaPng, FontSampleScreenshot) {
  pc::Vga v;
  v.setMode(pc::VideoMode::Graphics640x480);
  // Each font pixel is painted 2 x 2, so the shapes can be judged by eye.
  const std::string lines[] = {
      "The quick brown fox 0123456789",
      "\x1a\x1b\x18\x19 \x01\x02\x03\x04\x05\x06 \xc9\xcd\xbb\xba\xc8\xbc \xb0\xb1\xb2\xdb \x7f \x81\x82\xe1\xe6"};
  struct Font {
    const uint8_t* table;
    int height;
  };
  const Font fonts[] = {{v.font8x8(), 8}, {v.font8x14(), 14}, {v.font8x16(), 16}};
  int y = 8;
  for (const Font& f : fonts) {
    for (const std::string& line : lines) {
      for (size_t i = 0; i < line.size(); ++i) {
        const uint8_t* g = f.table + uint8_t(line[i]) * f.height;
        for (int r = 0; r < f.height; ++r)
          for (int b = 0; b < 8; ++b)
            if (g[r] & (0x80 >> b))
              v.fillRect(8 + (int(i) * 8 + b) * 2, y + r * 2, 9 + (int(i) * 8 + b) * 2, y + r * 2 + 1, 15);
      }
      y += f.height * 2 + 6;
    }
    y += 8;
  }
  std::vector<uint32_t> px;
  int w, h;
  v.render(px, w, h);
  const char* dir = std::getenv("QUIB_SHOT_DIR");
  const std::string path = dir ? std::string(dir) + "/fonts.png" : tempPath("fonts.png");
  ASSERT_TRUE(WritePng(path, px, w, h));
  std::vector<uint32_t> back;
  ASSERT_TRUE(ReadPng(path, back, w, h));
  EXPECT_EQ(back, px);
}

}  // namespace
