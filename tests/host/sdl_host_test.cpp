// The window's presenter in-process, on SDL's dummy video driver and the
// machine's emulated time: which pictures it presents and when.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/png.h"
#include "host/sdl_host.h"
#include "pc/machine.h"
#include "support/process.h"

namespace fs = std::filesystem;

namespace {

class Presenter : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    dir = testsupport::MakeTempDir("quibpresent");
    host::WindowOptions o;
    o.scale = 1;
    o.audio = false;
    o.dumpFramesDir = dir;
    host = std::make_unique<host::SdlHost>(o, host::ScriptPlayer());
    std::string why;
    ASSERT_TRUE(host->open(why)) << why;
    m = std::make_unique<pc::Machine>(pc::MachineConfig{}, host.get());
    m->vga.setMode(pc::VideoMode::Graphics640x480);
  }
  void TearDown() override {
    m.reset();
    host.reset();
    testsupport::RemoveTree(dir);
  }
  // Pumps the host at `us` of emulated time.
  void PumpAt(uint64_t us) {
    m->clock.advanceTo(us);
    host->pump(*m);
  }
  // The frames presented so far, as the colour of one pixel.
  std::vector<uint32_t> FramesAt(int x, int y) const {
    std::vector<uint32_t> out;
    for (int i = 0;; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "/frame-%05d.png", i);
      std::vector<uint32_t> rgb;
      int w = 0, h = 0;
      if (!ReadPng(dir + name, rgb, w, h)) return out;
      out.push_back(rgb[size_t(y) * w + x]);
    }
  }

  std::string dir;
  std::unique_ptr<host::SdlHost> host;
  std::unique_ptr<pc::Machine> m;
};

constexpr pc::Rgb6 kWhite{63, 63, 63}, kBlack{0, 0, 0}, kRed{63, 0, 0};

TEST_F(Presenter, TheFirstPictureGoesOutAtOnce) {
  m->vga.fillRect(0, 0, 9, 9, 4);
  PumpAt(0);
  EXPECT_EQ(FramesAt(5, 5).size(), 1u) << "nothing presented at the first pump";
}

TEST_F(Presenter, APaletteStateIsShownOnlyWithTheDisplayMemoryOfItsTime) {
  const uint32_t white = 0xFFFFFF, black = 0, red = 0xFF0000;
  struct Case {
    const char* what;
    std::vector<pc::Rgb6> entry0;  // entry 0 set to these in turn
    bool drawnAfter;               // and then a pixel drawn elsewhere
    std::vector<uint32_t> frames;  // what the background shows frame by frame after the first
  } cases[] = {
      // A flash shorter than a frame is still seen, for one frame.
      {"flash", {kWhite, kBlack}, false, {white, black}},
      {"two colours then back", {kWhite, kRed, kBlack}, false, {white, red, black}},
      // Colours set before the picture was drawn were never seen with it.
      {"set, then drawn", {kWhite, kRed}, true, {red}},
      {"flash, then drawn", {kWhite, kBlack}, true, {black}},
  };
  uint64_t t = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    t = 0;
    PumpAt(t);  // the cleared screen
    for (const pc::Rgb6& rgb : c.entry0) m->vga.setPaletteEntry(0, rgb);
    if (c.drawnAfter) m->vga.putPixel(600, 400, 4);
    for (int i = 0; i < 6; ++i) PumpAt(t += 20000);
    std::vector<uint32_t> frames = FramesAt(5, 5);
    ASSERT_FALSE(frames.empty());
    frames.erase(frames.begin());
    EXPECT_EQ(frames, c.frames);
  }
}

}  // namespace
