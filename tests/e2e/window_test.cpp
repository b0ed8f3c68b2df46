// The real window under Xvfb, driven with xdotool, must show the same
// pixels as the headless host given the same input as a script.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <thread>

#include "e2e_util.h"
#include "host/png.h"
#include "host/scaler.h"
#include "support/process.h"

namespace fs = std::filesystem;
using namespace testsupport;
using e2e::SamePixels;
using e2e::Xvfb;

namespace {

struct Step {
  std::string script;                // the headless script line(s)
  std::vector<std::string> xdotool;  // the same input for the window
};

// Runs `steps` both ways and compares the final screens.
void CompareWindowWithHeadless(const std::string& firstCommand, const std::vector<Step>& steps, double settle,
                               const std::string& name) {
  Xvfb x;
  if (!x.start()) GTEST_SKIP() << "Xvfb or xdotool not installed";
  std::string dir = MakeTempDir("quibe2e");
  std::string headlessShot = dir + "/headless.png";

  std::string script = "wait " + std::to_string(settle) + "\n";
  for (const auto& s : steps) script += s.script + "\n";
  script += "wait 1\nshot " + headlessShot + "\nquit\n";
  WriteFile(dir + "/script.txt", script);
  std::vector<std::string> common = {"--drive-c", "", "--run", firstCommand};
  std::vector<std::string> args = {QUIB_TESTLAUNCHER, "--headless", "--script", dir + "/script.txt"};
  common[1] = dir + "/c1";
  for (const char* c : {"/c1/QUIB", "/c2/QUIB"}) {
    fs::create_directories(dir + c);
    WriteFile(dir + c + "/MACHTEST.EXE", "MZ machine test program\r\n");
  }
  args.insert(args.end(), common.begin(), common.end());
  std::string out;
  ASSERT_EQ(Run(args, &out), 0) << out;
  ASSERT_TRUE(fs::exists(headlessShot)) << out;

  // The window, driven by xdotool in real time.
  std::string shots = dir + "/shots";
  fs::create_directories(shots);
  common[1] = dir + "/c2";
  std::vector<std::string> win = {QUIB_TESTLAUNCHER, "--scale", "1", "--screenshot-dir", shots};
  win.insert(win.end(), common.begin(), common.end());
  std::vector<std::string> env = {"DISPLAY=" + x.display(), "SDL_AUDIODRIVER=dummy"};
  pid_t pid = Spawn(win, env, dir + "/window.log");
  ASSERT_GT(pid, 0);
  std::string wid;
  Run({"xdotool", "search", "--sync", "--onlyvisible", "--name", "Quib-Ma-Dunk"}, &wid, env, 60000);
  wid = wid.substr(0, wid.find('\n'));
  ASSERT_FALSE(wid.empty()) << ReadFile(dir + "/window.log");
  std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(settle * 1000)));
  for (const auto& s : steps) {
    for (const auto& cmd : s.xdotool) {
      std::vector<std::string> a = {"xdotool"};
      std::string word;
      std::stringstream ss(cmd);
      while (ss >> word) a.push_back(word == "WID" ? wid : word);
      ASSERT_EQ(Run(a, nullptr, env, 10000), 0) << cmd;
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  Run({"xdotool", "key", "--window", wid, "F12"}, nullptr, env);
  auto firstShot = [&] {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(shots, ec)) return e.path().string();
    return std::string();
  };
  std::string windowShot;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while ((windowShot = firstShot()).empty() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  Kill(pid);
  ASSERT_FALSE(windowShot.empty()) << ReadFile(dir + "/window.log");
  std::string why;
  EXPECT_TRUE(SamePixels(headlessShot, windowShot, why)) << name << ": " << why;
  if (!::testing::Test::HasFailure()) RemoveTree(dir);
}

TEST(Window, MachineTestProgramLooksTheSameAsHeadless) {
  // Text typed, a left and a right click: the same pixels in both hosts.
  std::vector<Step> steps = {
      {"move 100 100", {"mousemove --window WID 100 100"}},
      {"click", {"click 1"}},
      {"type hello", {"type --delay 80 hello"}},
      {"move 200 150", {"mousemove --window WID 200 150"}},
      {"click right", {"click 3"}},
  };
  CompareWindowWithHeadless("MACHTEST", steps, 1.5, "MACHTEST");
}

// The main screen in the window, as the headless host shows it without the
// pointer drawn, after a return from a song (no title screen).
class MainScreenWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!x.start()) GTEST_SKIP() << "Xvfb or xdotool not installed";
    dir = MakeTempDir("quibe2ewin");
    WriteFile(dir + "/script.txt", "wait 3\nshot " + dir + "/main.png\nquit\n");
    std::string out;
    ASSERT_EQ(
        testsupport::Run(
            {QUIB_BINARY, "--headless", "--drive-c", dir + "/c1", "--script", dir + "/script.txt", "S.0.1.2.1"}, &out),
        0)
        << out;
    ASSERT_TRUE(main.read(dir + "/main.png"));
    fs::create_directories(dir + "/shots");
    fs::create_directories(dir + "/frames");
    w = std::make_unique<e2e::Window>(x, dir + "/shots");
    std::string why;
    std::vector<std::string> args = {"--scale",       "1",         "--screenshot-dir", dir + "/shots", "--dump-frames",
                                     dir + "/frames", "--drive-c", dir + "/c2"};
    args.insert(args.end(), scaling.begin(), scaling.end());
    args.push_back("S.0.1.2.1");
    ASSERT_TRUE(w->start(args, dir + "/window.log", why)) << why;
    // Seconds on a loaded machine: a minute only when something is wrong.
    ASSERT_TRUE(w->waitFor(main, {{0, 200}}, 60000, why)) << why;
  }
  void TearDown() override {
    w.reset();
    if (!dir.empty() && !::testing::Test::HasFailure()) RemoveTree(dir);
  }
  // The scaling the window is started with (at 640 x 480 both show the
  // picture as it is); the integer one's frame of black is tested here.
  std::vector<std::string> scaling = {"--scaling", "integer"};
  // What the X server shows of the window, once it has `width` x `height`
  // (and, given `x0`, once it shows the picture at (x0, y0): the launcher
  // draws again only after it has seen the new size, late on a loaded machine).
  bool Capture(int width, int height, e2e::Picture& got, int x0 = -1, int y0 = -1) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    do {
      if (e2e::CaptureWindow(x.display(), w->id(), got) && got.width == width && got.height == height &&
          (x0 < 0 || IsCentred(got, x0, y0)))
        return true;
      e2e::SleepMs(100);
    } while (std::chrono::steady_clock::now() < end);
    return false;
  }
  bool IsCentred(const e2e::Picture& got, int x0, int y0) {
    e2e::Picture inside;
    inside.width = 640;
    inside.height = 480;
    for (int y = 0; y < got.height; ++y)
      for (int xx = 0; xx < got.width; ++xx) {
        const uint32_t p = got.rgb[size_t(y) * got.width + xx];
        const bool in = xx >= x0 && xx < x0 + 640 && y >= y0 && y < y0 + 480;
        if (in) inside.rgb.push_back(p);
        if (!in && p != 0) return false;
      }
    return e2e::SameBesidesPointer(inside, main);
  }
  // The window shows the main screen at scale 1 with its top left at (x0, y0), black around it.
  void ExpectCentred(const e2e::Picture& got, int x0, int y0) {
    e2e::Picture inside;
    inside.width = 640;
    inside.height = 480;
    size_t blackOutside = 0, outside = 0;
    for (int y = 0; y < got.height; ++y)
      for (int xx = 0; xx < got.width; ++xx) {
        const uint32_t p = got.rgb[size_t(y) * got.width + xx];
        if (xx >= x0 && xx < x0 + 640 && y >= y0 && y < y0 + 480) {
          inside.rgb.push_back(p);
        } else {
          ++outside;
          blackOutside += p == 0;
        }
      }
    EXPECT_EQ(blackOutside, outside) << "the border is black";
    EXPECT_TRUE(e2e::SameBesidesPointer(inside, main)) << "the picture at (" << x0 << ", " << y0 << "): see " << dir;
    if (::testing::Test::HasFailure()) WritePng(dir + "/window.png", got.rgb, got.width, got.height);
  }

  // Where the machine's pointer stands in the last picture the window
  // presented: the arrow's outline (entry 0) and fill (entry 15) in the
  // start-up palette, found whole.
  bool PointerInLastFrame(int& px, int& py) {
    e2e::SleepMs(400);
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(dir + "/frames")) files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    e2e::Picture f;
    if (files.empty() || !f.read(files.back())) return false;
    const uint16_t screen[16] = {0x9FFF, 0x8FFF, 0x87FF, 0x83FF, 0x81FF, 0x80FF, 0x807F, 0x803F,
                                 0x801F, 0x800F, 0x8007, 0x807F, 0x887F, 0xBC3F, 0xFC3F, 0xFE3F};
    const uint16_t cursor[16] = {0x0000, 0x2000, 0x3000, 0x3800, 0x3C00, 0x3E00, 0x3F00, 0x3F80,
                                 0x3FC0, 0x3FE0, 0x3F00, 0x2300, 0x0300, 0x0180, 0x0180, 0x0000};
    auto up = [](uint32_t v) { return (v << 2) | (v >> 4); };
    const uint32_t outline = up(0) << 16 | up(0) << 8 | up(33), fill = up(45) << 16 | up(50) << 8 | up(55);
    for (int y = 0; y + 16 <= f.height; ++y)
      for (int x = 0; x + 16 <= f.width; ++x) {
        bool match = true;
        for (int r = 0; r < 16 && match; ++r)
          for (int c = 0; c < 16 && match; ++c) {
            const bool sm = (screen[r] >> (15 - c)) & 1, cm = (cursor[r] >> (15 - c)) & 1;
            if (sm) continue;
            match = f.rgb[size_t(y + r) * f.width + x + c] == (cm ? fill : outline);
          }
        if (match) {
          px = x + 1;  // the arrow's hot spot is (1, -1)
          py = y - 1;
          return true;
        }
      }
    return false;
  }
  // The pointer, read from the frames until it stands at (wantX, wantY): a
  // loaded machine may take seconds to get there. False with where it was
  // seen last when it never did.
  bool PointerComesTo(int wantX, int wantY, int& px, int& py) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool seen = false;
    do {
      seen = PointerInLastFrame(px, py);
      if (seen && px == wantX && py == wantY) return true;
    } while (std::chrono::steady_clock::now() < end);
    return seen;
  }

  e2e::Xvfb x;
  std::string dir;
  e2e::Picture main;
  std::unique_ptr<e2e::Window> w;
};

TEST_F(MainScreenWindow, AfterAWindowHeldThePointerTheHandMovesItFromWhereItIs) {
  // Help holds the pointer on its "Ok" (x 480-500, y 320-333) whatever the
  // hand does: the hand going up and left leaves it at the corner. A key
  // closes the window. The hand then moves one pixel: so does the pointer,
  // from where it stands, not from where the hand had gone.
  ASSERT_TRUE(w->xdotool("mousemove --window WID 330 412"));
  e2e::SleepMs(300);
  ASSERT_TRUE(w->xdotool("click 1"));
  e2e::SleepMs(800);
  ASSERT_TRUE(w->xdotool("mousemove --window WID 200 100"));
  e2e::SleepMs(300);
  int x0 = 0, y0 = 0;
  ASSERT_TRUE(PointerComesTo(480, 320, x0, y0));
  EXPECT_EQ(x0, 480);
  EXPECT_EQ(y0, 320);
  ASSERT_TRUE(w->xdotool("key --window WID space"));
  e2e::SleepMs(500);
  ASSERT_TRUE(w->xdotool("mousemove_relative 1 0"));
  int x1 = 0, y1 = 0;
  ASSERT_TRUE(PointerComesTo(x0 + 1, y0, x1, y1));
  EXPECT_EQ(x1, x0 + 1);
  EXPECT_EQ(y1, y0);
}

TEST_F(MainScreenWindow, AnInterruptEndsTheSessionWhileNothingMoves) {
  // Ctrl-C in the terminal (or a desktop's logout): the window closes soon
  // even though nothing on the screen or at the X server has changed.
  e2e::SleepMs(500);
  w->signal(SIGINT);
  EXPECT_EQ(w->wait(30000), 0) << ReadFile(dir + "/window.log");
}

TEST_F(MainScreenWindow, AResizedWindowShowsThePictureCentredAtTheScaleThatFits) {
  // At the screen's top left, so that all of it can be read back.
  ASSERT_TRUE(w->xdotool("windowmove WID 0 0"));
  ASSERT_TRUE(w->xdotool("windowsize WID 1000 700"));
  e2e::Picture got;
  ASSERT_TRUE(Capture(1000, 700, got)) << "the window is " << got.width << "x" << got.height;
  Capture(1000, 700, got, 180, 110);
  ExpectCentred(got, 180, 110);

  // Fullscreen and back: the window has its size, place and picture again,
  // with no window manager to restore them.
  ASSERT_TRUE(w->xdotool("key --window WID alt+Return"));
  e2e::SleepMs(500);
  ASSERT_TRUE(w->xdotool("key --window WID alt+Return"));
  ASSERT_TRUE(Capture(1000, 700, got)) << "after fullscreen: " << got.width << "x" << got.height;
  Capture(1000, 700, got, 180, 110);
  ExpectCentred(got, 180, 110);
  std::string where;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  do {
    testsupport::Run({"xdotool", "getwindowgeometry", w->id()}, &where, w->env());
    if (where.find("Position: 0,0") == std::string::npos) e2e::SleepMs(100);
  } while (where.find("Position: 0,0") == std::string::npos && std::chrono::steady_clock::now() < end);
  EXPECT_NE(where.find("Position: 0,0"), std::string::npos) << where;
}

// The default scaling: a resized window filled at 4:3, the picture as the
// sharp stretch of the headless host's makes it, the pointer's corner aside.
class SharpMainScreenWindow : public MainScreenWindow {
 protected:
  void SetUp() override {
    scaling.clear();
    MainScreenWindow::SetUp();
  }
};

TEST_F(SharpMainScreenWindow, AResizedWindowIsFilledAt43WithTheSharpStretch) {
  ASSERT_TRUE(w->xdotool("windowmove WID 0 0"));
  ASSERT_TRUE(w->xdotool("windowsize WID 1000 700"));
  host::Scaler scaler;
  scaler.fit(1000, 700, host::Scaling::Sharp);
  const host::Fit f = scaler.where();
  ASSERT_EQ(f.w, 933);
  ASSERT_EQ(f.x, 33);
  std::vector<uint32_t> want(size_t(1000) * 700, 0);
  int first = 0, end = 0;
  scaler.draw(main.rgb.data(), 480, 0, 480, want.data(), 1000 * 4, 1000, 700, 0, first, end);
  e2e::Picture got;
  size_t differ = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  do {
    differ = 0;
    if (!Capture(1000, 700, got)) break;
    for (int y = 0; y < 700; ++y)
      for (int xx = 0; xx < 1000; ++xx) {
        int sx = 0, sy = 0;
        host::WindowToScreen(f, xx, y, sx, sy);
        const bool pointer = xx >= f.x && xx < f.x + f.w && sx < 20 && sy >= 195 && sy < 220;
        differ += !pointer && got.rgb[size_t(y) * 1000 + xx] != want[size_t(y) * 1000 + xx];
      }
    if (differ) e2e::SleepMs(100);
  } while (differ && std::chrono::steady_clock::now() < until);
  EXPECT_EQ(got.width, 1000);
  EXPECT_EQ(differ, 0u) << "window pixels unlike the sharp stretch; see " << dir;
  if (differ) WritePng(dir + "/window.png", got.rgb, got.width, got.height);
}

TEST(Window, F12InTwoSessionsKeepsBothPictures) {
  // Each F12 adds a file to the pictures folder, named by the time and the
  // next free number, and says where on standard error.
  e2e::Xvfb x;
  if (!x.start()) GTEST_SKIP() << "Xvfb or xdotool not installed";
  const std::string dir = MakeTempDir("quibe2ef12");
  const std::string pictures = dir + "/Pictures";
  fs::create_directories(pictures);
  std::vector<std::string> before;
  for (int session = 1; session <= 2; ++session) {
    SCOPED_TRACE("session " + std::to_string(session));
    e2e::Window w(x, pictures);
    w.addEnv("XDG_PICTURES_DIR=" + pictures);
    const std::string log = dir + "/window" + std::to_string(session) + ".log";
    std::string why;
    ASSERT_TRUE(w.start({"--scale", "1", "--drive-c", dir + "/c", "S.0.1.2.1"}, log, why)) << why;
    e2e::SleepMs(1000);
    e2e::Picture shot;
    std::string file;
    // A key pressed while the launcher is still starting may be lost: press again.
    bool shotTaken = false;
    for (int attempt = 0; attempt < 3 && !shotTaken; ++attempt) shotTaken = w.shoot(shot, &file);
    ASSERT_TRUE(shotTaken) << ReadFile(log);
    EXPECT_EQ(shot.width, 640);
    EXPECT_EQ(shot.height, 480);
    // Every picture of the sessions before is still there, and this one beside them.
    const std::vector<std::string> now = w.shots();
    for (const std::string& f : before) EXPECT_NE(std::find(now.begin(), now.end(), f), now.end()) << f;
    EXPECT_GT(now.size(), before.size());
    EXPECT_EQ(std::count(now.begin(), now.end(), file), 1);
    before = now;
    std::string said;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (said.find(file) == std::string::npos && std::chrono::steady_clock::now() < end) {
      e2e::SleepMs(100);
      said = ReadFile(log);
    }
    EXPECT_NE(said.find("quib: the screen saved to " + file + "\n"), std::string::npos) << said;
  }
  e2e::Picture first, second;
  ASSERT_GE(before.size(), 2u);
  EXPECT_TRUE(first.read(before.front()));
  EXPECT_TRUE(second.read(before.back()));
  if (!::testing::Test::HasFailure()) RemoveTree(dir);
}

TEST(Window, OpensAtTheLargestIntegerScaleThatFitsTheScreen) {
  struct Case {
    const char* screen;
    const char* size;  // what xdotool reports
  } cases[] = {{"1024x768x24", "640x480"}, {"1400x1100x24", "1280x960"}, {"2000x1600x24", "1920x1440"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    e2e::Xvfb x;
    if (!x.start(c.screen)) GTEST_SKIP() << "Xvfb or xdotool not installed";
    const std::string dir = MakeTempDir("quibe2escale");
    e2e::Window w(x, dir);
    // No window kept from an earlier start.
    w.addEnv("XDG_STATE_HOME=" + dir + "/state");
    std::string why;
    ASSERT_TRUE(w.start({"--drive-c", dir + "/c", "S.0.1.2.1"}, dir + "/window.log", why)) << why;
    std::string geometry;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (geometry.find(c.size) == std::string::npos && std::chrono::steady_clock::now() < end) {
      e2e::SleepMs(100);
      testsupport::Run({"xdotool", "getwindowgeometry", w.id()}, &geometry, w.env());
    }
    EXPECT_NE(geometry.find(std::string("Geometry: ") + c.size), std::string::npos) << geometry;
    if (!::testing::Test::HasFailure()) RemoveTree(dir);
  }
}

// The window as it was left, at the next start: its size and place (and
// fullscreen, in-process in host/sdl_host_test.cpp), kept in the state
// folder.
TEST(Window, OpensAgainWithTheSizeAndPlaceItWasLeftWith) {
  e2e::Xvfb x;
  if (!x.start("1400x1100x24")) GTEST_SKIP() << "Xvfb or xdotool not installed";
  const std::string dir = MakeTempDir("quibe2ekept");
  auto geometryOf = [&](e2e::Window& w, const std::string& want) {
    std::string geometry;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    do {
      testsupport::Run({"xdotool", "getwindowgeometry", w.id()}, &geometry, w.env());
      if (geometry.find(want) == std::string::npos) e2e::SleepMs(100);
    } while (geometry.find(want) == std::string::npos && std::chrono::steady_clock::now() < end);
    return geometry;
  };
  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    e2e::Window w(x, dir);
    w.addEnv("XDG_STATE_HOME=" + dir + "/state");
    std::string why;
    ASSERT_TRUE(w.start({"--drive-c", dir + "/c", "S.0.1.2.1"}, dir + "/window.log", why)) << why;
    if (start == 1) {
      EXPECT_NE(geometryOf(w, "Geometry: 1280x960").find("Geometry: 1280x960"), std::string::npos);
      ASSERT_TRUE(w.xdotool("windowmove WID 30 40"));
      ASSERT_TRUE(w.xdotool("windowsize WID 900 700"));
      const std::string g = geometryOf(w, "Position: 30,40");
      EXPECT_NE(g.find("Geometry: 900x700"), std::string::npos) << g;
    } else {
      const std::string g = geometryOf(w, "Geometry: 900x700");
      EXPECT_NE(g.find("Geometry: 900x700"), std::string::npos) << g;
      EXPECT_NE(g.find("Position: 30,40"), std::string::npos) << g;
    }
    e2e::SleepMs(300);
    w.signal(SIGINT);
    EXPECT_EQ(w.wait(30000), 0) << ReadFile(dir + "/window.log");
  }
  if (!::testing::Test::HasFailure()) RemoveTree(dir);
}

}  // namespace
