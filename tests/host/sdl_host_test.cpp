// The window's presenter in-process, on SDL's dummy video driver and the
// machine's emulated time: which pictures it presents and when.
#include "host/sdl_host.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "host/png.h"
#include "host/scaler.h"
#include "host/sound_margins.h"
#include "host/window_state.h"
#include "pc/machine.h"
#include "support/process.h"

namespace fs = std::filesystem;

// Every allocation of this test program is counted, so that a test can
// tell that a stretch of work allocated nothing.
namespace {
std::atomic<long> allocations{0};
}  // namespace
// The replaced operators pair malloc with free, which GCC (with the
// sanitizers inlining them) takes for a mismatch of new and free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

class Presenter : public ::testing::Test {
 protected:
  void SetUp() override {
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    dir = testsupport::MakeTempDir("quibpresent");
    host::WindowOptions o;
    o.scale = 1;
    o.audio = false;
    o.dumpFramesDir = dir;
    o.scaling = scaling;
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

  // The launcher's window and what its surface shows at (x, y).
  static SDL_Window* TheWindow() {
    for (Uint32 id = 1; id < 1000; ++id) {
      SDL_Window* w = SDL_GetWindowFromID(id);
      if (w && std::string(SDL_GetWindowTitle(w)) == "Quib-Ma-Dunk") return w;
    }
    return nullptr;
  }
  static uint32_t WindowPixel(int x, int y) {
    SDL_Surface* s = SDL_GetWindowSurface(TheWindow());
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
    return row[x] & 0xFFFFFF;
  }

  // Where the hand is in the machine after the host's cursor moved to
  // window pixel (x, y).
  void MoveHand(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = SDL_GetWindowID(TheWindow());
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
  }

  host::Scaling scaling = host::Scaling::Integer;
  std::string dir;
  std::unique_ptr<host::SdlHost> host;
  std::unique_ptr<pc::Machine> m;
};

class SharpPresenter : public Presenter {
 protected:
  void SetUp() override {
    scaling = host::Scaling::Sharp;
    Presenter::SetUp();
  }
};

constexpr pc::Rgb6 kWhite{63, 63, 63}, kBlack{0, 0, 0}, kRed{63, 0, 0};

// A program's title (interrupt 2Fh function 168Eh, code page 437) shown
// decoded before the window's name; none, the window's name alone.
TEST_F(Presenter, TheWindowsTitleSaysWhatTheProgramGaveIt) {
  SDL_Window* window = TheWindow();
  ASSERT_NE(window, nullptr);
  PumpAt(1000);
  EXPECT_STREQ(SDL_GetWindowTitle(window), "Quib-Ma-Dunk");
  m->setWindowTitle("Caf\x82 del Mar.mod");
  PumpAt(2000);
  EXPECT_STREQ(SDL_GetWindowTitle(window), "Caf\xc3\xa9 del Mar.mod - Quib-Ma-Dunk");
  m->setWindowTitle("");
  PumpAt(3000);
  EXPECT_STREQ(SDL_GetWindowTitle(window), "Quib-Ma-Dunk");
}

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

TEST(Scaler, FitsThePictureAtTheLargestIntegerScaleCentred) {
  struct Case {
    int w, h;
    host::Fit want;
  } cases[] = {
      {640, 480, {1, 0, 0}},      {1000, 700, {1, 180, 110}}, {1280, 960, {2, 0, 0}},    {1300, 970, {2, 10, 5}},
      {1920, 1080, {2, 320, 60}}, {2000, 1000, {2, 360, 20}}, {600, 400, {1, -20, -40}}, {1920, 1440, {3, 0, 0}},
  };
  for (const Case& c : cases) {
    host::Fit f = host::FitPicture(c.w, c.h);
    EXPECT_EQ(f.scale, c.want.scale) << c.w << "x" << c.h;
    EXPECT_EQ(f.x, c.want.x) << c.w << "x" << c.h;
    EXPECT_EQ(f.y, c.want.y) << c.w << "x" << c.h;
  }
}

TEST(Scaler, TheTextScreensRowsAreStretchedAsBefore) {
  // The rows SDL's stretch showed for the 400 text rows in 480 and 960.
  const int at480[] = {0, 1, 2, 2, 3, 4, 5, 6, 7, 7, 8, 9, 10, 11, 12, 12, 13, 14, 15, 16, 17, 17, 18, 19, 20};
  const int at960[] = {0, 0, 1, 1, 1, 2, 2, 3, 3, 3, 4, 4, 5, 5, 6, 6, 6, 7, 7, 8, 8, 8, 9, 9, 10};
  for (int y = 0; y < 25; ++y) {
    EXPECT_EQ(host::SourceRow(y, 400, 480), at480[y]) << y;
    EXPECT_EQ(host::SourceRow(y, 400, 960), at960[y]) << y;
  }
  EXPECT_EQ(host::SourceRow(479, 400, 480), 399);
  // Graphics rows are each repeated `scale` times.
  for (int y = 0; y < 960; ++y) ASSERT_EQ(host::SourceRow(y, 480, 960), y / 2) << y;
}

TEST_F(Presenter, TheWindowShowsThePictureAt43CentredOnBlackAfterAResize) {
  // A mark at each corner of the screen.
  m->vga.fillRect(0, 0, 9, 9, 4);
  m->vga.fillRect(630, 470, 639, 479, 2);
  PumpAt(0);
  const uint32_t red = 0xAA0000, green = 0x00AA00;
  EXPECT_EQ(WindowPixel(0, 0), red);
  EXPECT_EQ(WindowPixel(639, 479), green);
  struct Case {
    int w, h, scale, x, y;
  } cases[] = {{1000, 700, 1, 180, 110}, {1400, 1000, 2, 60, 20}, {640, 480, 1, 0, 0}};
  uint64_t t = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    SDL_SetWindowSize(TheWindow(), c.w, c.h);
    PumpAt(t += 20000);
    SDL_Surface* s = SDL_GetWindowSurface(TheWindow());
    ASSERT_EQ(s->w, c.w);
    ASSERT_EQ(s->h, c.h);
    const int right = c.x + 640 * c.scale - 1, bottom = c.y + 480 * c.scale - 1;
    EXPECT_EQ(WindowPixel(c.x, c.y), red);
    EXPECT_EQ(WindowPixel(c.x + 10 * c.scale - 1, c.y + 10 * c.scale - 1), red);
    EXPECT_EQ(WindowPixel(c.x + 10 * c.scale, c.y), 0u);
    EXPECT_EQ(WindowPixel(right, bottom), green);
    EXPECT_EQ(WindowPixel(right - 10 * c.scale + 1, bottom), green);
    EXPECT_EQ(WindowPixel(right - 10 * c.scale, bottom), 0u);
    if (c.x > 0) {
      EXPECT_EQ(WindowPixel(c.x - 1, c.y), 0u);
    }
    if (c.y > 0) {
      EXPECT_EQ(WindowPixel(c.x, c.y - 1), 0u);
    }
  }
}

TEST_F(Presenter, TheTextScreenFillsTheSame43Area) {
  m->vga.setMode(pc::VideoMode::Text80x25);
  m->vga.setCell(0, 0, {219, 0x0C});    // a full block, light red, top left
  m->vga.setCell(79, 24, {219, 0x0A});  // light green, bottom right
  SDL_SetWindowSize(TheWindow(), 1000, 700);
  PumpAt(0);
  EXPECT_EQ(WindowPixel(180, 110), 0xFF5555u);
  EXPECT_EQ(WindowPixel(180 + 639, 110 + 479), 0x55FF55u);
  EXPECT_EQ(WindowPixel(180 + 639, 110 + 480), 0u);
  // The first cell's 16 rows stand on 19 window rows (each row 1.2).
  int rows = 0;
  for (int y = 110; y < 110 + 40; ++y) rows += WindowPixel(184, y) == 0xFF5555u;
  EXPECT_EQ(rows, 19);
}

TEST_F(SharpPresenter, AResizedWindowIsFilledAt43AndThePointerLandsOnThePixelUnderIt) {
  m->vga.fillRect(0, 0, 9, 9, 4);
  m->vga.fillRect(630, 470, 639, 479, 2);
  m->mouse.reset();
  const uint32_t red = 0xAA0000, green = 0x00AA00;
  struct Case {
    int w, h;
  } cases[] = {{900, 700}, {1920, 1080}, {1000, 750}};
  uint64_t t = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    SDL_SetWindowSize(TheWindow(), c.w, c.h);
    PumpAt(t += 20000);
    const host::Fit f = host::FitPicture(c.w, c.h, host::Scaling::Sharp);
    const int right = f.x + f.w - 1, bottom = f.y + f.h - 1;
    // The corners of the picture at the corners of the 4:3 area, unmixed.
    EXPECT_EQ(WindowPixel(f.x, f.y), red);
    EXPECT_EQ(WindowPixel(right, bottom), green);
    // Black around it, where the window is not 4:3.
    if (f.y > 0) {
      EXPECT_EQ(WindowPixel(f.x, f.y - 1), 0u);
    }
    if (bottom + 1 < c.h) {
      EXPECT_EQ(WindowPixel(right, bottom + 1), 0u);
    }
    if (f.x > 0) {
      EXPECT_EQ(WindowPixel(f.x - 1, f.y), 0u);
    }
    if (right + 1 < c.w) {
      EXPECT_EQ(WindowPixel(right + 1, bottom), 0u);
    }
    // The mark's 10 pixels cover 10 pixels' width of the window.
    int reds = 0;
    for (int x = f.x; x < f.x + 40; ++x) reds += WindowPixel(x, f.y) == red;
    EXPECT_NEAR(reds, 10.0 * f.w / 640, 2.0);  // its right edge mixed
    // The hand where the cursor is: the corners, and a pixel in between.
    const struct {
      int wx, wy, x, y;
    } hands[] = {{f.x, f.y, 0, 0}, {right, bottom, 639, 479}, {0, 0, 0, 0}, {c.w - 1, c.h - 1, 639, 479}};
    for (const auto& hand : hands) {
      MoveHand(hand.wx, hand.wy);
      PumpAt(t += 20000);
      EXPECT_EQ(m->mouse.x(), hand.x) << hand.wx << "," << hand.wy;
      EXPECT_EQ(m->mouse.y(), hand.y) << hand.wx << "," << hand.wy;
    }
    for (int wx = f.x; wx <= right; wx += 37) {
      MoveHand(wx, f.y + f.h / 2);
      PumpAt(t += 20000);
      int x = 0, y = 0;
      host::WindowToScreen(f, wx, f.y + f.h / 2, x, y);
      EXPECT_EQ(m->mouse.x(), x) << wx;
      EXPECT_EQ(m->mouse.x(), int((2 * int64_t(wx - f.x) + 1) * 640 / (2 * f.w))) << wx;
    }
  }
}

TEST(PresenterWork, APumpAllocatesNothing) {
  // Pictures that change every frame: drawing, a palette flash, the pointer
  // moving; after the first frames have sized everything, no allocation.
  SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
  host::WindowOptions o;
  o.scale = 1;
  o.audio = false;
  host::SdlHost h(o, host::ScriptPlayer());
  std::string why;
  ASSERT_TRUE(h.open(why)) << why;
  pc::Machine m(pc::MachineConfig{}, &h);
  m.vga.setMode(pc::VideoMode::Graphics640x480);
  m.mouse.reset();
  m.mouse.show();
  uint64_t t = 0;
  auto frame = [&](int i) {
    m.vga.fillRect(i % 600, 100, i % 600 + 20, 120, uint8_t(i % 16));
    if (i % 10 == 0) {
      m.vga.setPaletteEntry(0, {63, 63, 63});
      m.vga.setPaletteEntry(0, {0, 0, 0});
    }
    m.mouse.moveTo(100 + i % 300, 200);
    m.clock.advanceTo(t += 20000);
    h.pump(m);
  };
  for (int i = 0; i < 20; ++i) frame(i);
  const long before = allocations.load();
  for (int i = 20; i < 220; ++i) frame(i);
  EXPECT_EQ(allocations.load() - before, 0);
}

TEST(WindowSound, ALongOutputGetsTheLongPeriodUntilItIsDropped) {
  // On SDL's dummy drivers: the period the sound device has after each
  // poll, as programs ask for a long output and drop it; a period given on
  // the command line stays whatever they ask.
  SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
  SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
  const size_t kQuick = host::QuickSoundFor("dummy").periodFrames;
  struct Case {
    int option;              // --audio-period (0: none)
    std::vector<bool> asks;  // long output asked for at each poll
    std::vector<size_t> periods;
  } cases[] = {
      {0, {false, true, true, false, false, true, false}, {kQuick, 8192, 8192, kQuick, kQuick, 8192, kQuick}},
      {2048, {false, true, false}, {2048, 2048, 2048}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    host::WindowOptions o;
    o.scale = 1;
    o.audioPeriod = c.option;
    host::SdlHost h(o, host::ScriptPlayer());
    std::string why;
    ASSERT_TRUE(h.open(why)) << why;
    pc::Machine m(pc::MachineConfig{}, &h);
    EXPECT_EQ(h.audioPeriod(), c.option ? size_t(c.option) : kQuick);
    uint64_t t = 0;
    for (size_t i = 0; i < c.asks.size(); ++i) {
      m.mixer.setLongOutput(c.asks[i]);
      m.clock.advanceTo(t += 20000);
      h.pump(m);
      EXPECT_EQ(h.audioPeriod(), c.periods[i]) << "poll " << i;
    }
  }
}

// The window's size, place and fullscreen state, kept in its state file
// when the window closes and given back to the next, unless that one is
// asked for a scale or fullscreen.
TEST(WindowKept, SizePlaceAndFullscreenComeBackAtTheNextStart) {
  SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
  const std::string dir = testsupport::MakeTempDir("quibwindowkept");
  const std::string file = dir + "/state/quib/window";
  auto window = [] {
    for (Uint32 id = 1; id < 1000; ++id)
      if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
    return static_cast<SDL_Window*>(nullptr);
  };
  struct Opened {
    int x, y, w, h;
    bool fullscreen;
  };
  // Opens a window, tells how it opened, and does `then` before it closes.
  auto start = [&](int scale, const std::function<void(SDL_Window*, pc::Machine&, host::SdlHost&)>& then) {
    host::WindowOptions o;
    o.audio = false;
    o.scale = scale;
    o.stateFile = file;
    host::SdlHost h(o, host::ScriptPlayer());
    std::string why;
    EXPECT_TRUE(h.open(why)) << why;
    pc::Machine m(pc::MachineConfig{}, &h);
    SDL_Window* w = window();
    Opened got{};
    SDL_GetWindowPosition(w, &got.x, &got.y);
    SDL_GetWindowSize(w, &got.w, &got.h);
    got.fullscreen = (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (then) then(w, m, h);
    return got;
  };
  auto altEnter = [](SDL_Window* w, pc::Machine& m, host::SdlHost& h) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = SDL_GetWindowID(w);
    e.key.keysym.sym = SDLK_RETURN;
    e.key.keysym.mod = KMOD_LALT;
    SDL_PushEvent(&e);
    m.clock.advanceTo(m.clock.now() + 20000);
    h.pump(m);
  };
  start(0, [](SDL_Window* w, pc::Machine&, host::SdlHost&) {
    SDL_SetWindowSize(w, 900, 700);
    SDL_SetWindowPosition(w, 40, 30);
  });
  Opened o = start(0, altEnter);
  EXPECT_EQ(o.w, 900);
  EXPECT_EQ(o.h, 700);
  EXPECT_EQ(o.x, 40);
  EXPECT_EQ(o.y, 30);
  EXPECT_FALSE(o.fullscreen);
  // Left in fullscreen: it opens in fullscreen, and leaving it gives back
  // the window's size.
  o = start(0, [&](SDL_Window* w, pc::Machine& m, host::SdlHost& h) {
    altEnter(w, m, h);
    int width = 0, height = 0;
    SDL_GetWindowSize(w, &width, &height);
    EXPECT_EQ(width, 900);
    EXPECT_EQ(height, 700);
    altEnter(w, m, h);  // and back into fullscreen, as it was left
  });
  EXPECT_TRUE(o.fullscreen);
  // A scale asked for wins.
  o = start(1, nullptr);
  EXPECT_FALSE(o.fullscreen);
  EXPECT_EQ(o.w, 640);
  EXPECT_EQ(o.h, 480);
  // Whatever was asked for, how it was left is kept: 640 x 480 now.
  host::WindowState kept;
  ASSERT_TRUE(host::LoadWindowState(file, kept));
  EXPECT_EQ(kept.w, 640);
  EXPECT_FALSE(kept.fullscreen);
  testsupport::RemoveTree(dir);
}

}  // namespace
