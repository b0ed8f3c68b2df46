// A whole session in the real window under Xvfb, driven with xdotool in
// real time, against the headless host given the same input as a script:
// the title screen, two songs tagged, Setup with new values, Play Song with
// both songs and the pause between them, the main screen again on the page
// of the cursor the play run carried, a song tagged and its File
// Information, Quit. At each step the window's F12 screenshot must show the
// headless screenshot's pixels.
//
// The window runs in real time, so a step's picture is awaited: screenshots
// are taken until one matches (or a step's time is up). Screens that stand
// still are compared whole. Two depend on timing and are compared in part
// or at a moment of their own choosing:
//  - the title screen flashes; it must match between the flashes;
//  - the player's screen moves with the song (position, time, level bars,
//    spectrum); only its still rows are compared: the header with the file,
//    its title and format (y 0-79) and the bottom lines with the settings the
//    player was given (y 352-399).
// The pause panel counts down; each digit stands for a second, so the
// window is caught showing the same digit as the headless picture.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_util.h"
#include "support/mod_file.h"
#include "support/process.h"

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

// A ProTracker M.K. module of one pattern, a looped square wave struck
// every four rows, and a pattern break after `rows` rows: at speed 6 and
// tempo 125 a row lasts 0.12 s.
std::string TinyModule(const std::string& title, int rows, int period) {
  std::vector<int8_t> square;
  for (int i = 0; i < 32; ++i) square.push_back(static_cast<int8_t>(i < 16 ? 64 : -64));
  ModFile f(title);
  f.sample(1, "square", square, 64, 0, 16).emptySamplesLoopOneWord().restartByte(127);
  for (int r = 0; r < rows; r += 4) f.cell(r, 0, 1, period);
  return f.breakAt(rows - 1, 1).str();
}

enum class Look { Whole, PlayerStillRows, TitleBetweenFlashes };

struct Step {
  std::string name;
  std::string script;               // the headless script lines before its shot
  std::vector<std::string> window;  // xdotool commands; "sleep MS" pauses
  Look look;
  int timeoutMs;
};

TEST(WindowSession, WholeSessionLooksTheSameAsHeadless) {
  e2e::Xvfb x;
  if (!x.start()) GTEST_SKIP() << "Xvfb or xdotool not installed";
  const std::string dir = MakeTempDir("quibe2esession");

  // Tagging, Setup and Play Song, with their places on the main screen.
  const std::string tag1 = "mousemove --window WID 30 45", tag2 = "mousemove --window WID 30 72";
  const std::string setup = "mousemove --window WID 270 412", play = "mousemove --window WID 40 410";
  const std::string title = "mousemove --window WID 20 10", quit = "mousemove --window WID 385 412";
  auto field = [](const std::string& text) {
    return std::vector<std::string>{"type --delay 80 " + text, "sleep 200", "key Return", "sleep 400"};
  };
  std::vector<std::string> setupKeys = {setup, "click 1", "sleep 1000"};
  for (const char* v : {"22050", "5", "16000", "1", "1", "1"}) {
    auto f = field(v);
    setupKeys.insert(setupKeys.end(), f.begin(), f.end());
  }

  const std::vector<Step> steps = {
      {"title", "wait 1.5", {}, Look::TitleBetweenFlashes, 4000},
      {"main", "wait 5", {}, Look::Whole, 15000},
      {"tagged",
       "move 30 45\nclick\nmove 30 72\nclick\nwait 1",
       {tag1, "click 1", "sleep 300", tag2, "click 1"},
       Look::Whole,
       6000},
      {"setup",
       "move 270 412\nclick\nwait 1\n"
       "type 22050\nkey Enter\ntype 5\nkey Enter\ntype 16000\nkey Enter\n"
       "type 1\nkey Enter\ntype 1\nkey Enter\ntype 1\nkey Enter\nwait 0.5",
       setupKeys, Look::Whole, 8000},
      {"settings", "key Space\nwait 1", {"key space"}, Look::Whole, 6000},
      {"player1", "move 40 410\nclick\nwait 3.5", {play, "click 1"}, Look::PlayerStillRows, 15000},
      {"pause", "wait 3", {}, Look::Whole, 15000},
      {"player2", "wait 6.5", {}, Look::PlayerStillRows, 15000},
      {"back", "wait 6", {}, Look::Whole, 20000},
      {"fileinfo",
       "move 30 45\nclick\nwait 0.5\nmove 20 10\nclick\nwait 1",
       {tag1, "click 1", "sleep 500", title, "click 1"},
       Look::Whole,
       6000},
      {"closed", "key Esc\nwait 1", {"key Escape"}, Look::Whole, 6000},
  };

  // The drive: the two short songs only, so no demo modules are seeded.
  for (const char* c : {"/c1", "/c2"}) {
    fs::create_directories(dir + c);
    WriteFile(dir + c + "/BLIP1.MOD", TinyModule("Blip One", 20, 428));  // 2.4 s
    WriteFile(dir + c + "/BLIP2.MOD", TinyModule("Blip Two", 25, 320));  // 3.0 s
  }

  // The headless run.
  std::string script;
  for (const Step& s : steps) script += s.script + "\nshot " + dir + "/" + s.name + ".png\n";
  script += "move 385 412\nclick\nwait 5\n";
  WriteFile(dir + "/script.txt", script);
  std::string out;
  const std::vector<std::string> headless = {QUIB_BINARY, "--headless", "--drive-c", dir + "/c1",
                                             "--mount",   "H=" + dir,   "--script",  dir + "/script.txt"};
  ASSERT_EQ(testsupport::Run(headless, &out), 0) << out;
  EXPECT_NE(out.find("Kill.exe"), std::string::npos) << "the headless session quit: " << out;

  // The window, in real time.
  const std::string shots = dir + "/shots";
  fs::create_directories(shots);
  e2e::Window w(x, shots);
  std::string why;
  ASSERT_TRUE(w.start({"--scale", "1", "--screenshot-dir", shots, "--drive-c", dir + "/c2", "--mount", "H=" + dir},
                      dir + "/window.log", why))
      << why;
  for (const Step& s : steps) {
    for (const std::string& cmd : s.window) {
      if (cmd.rfind("sleep ", 0) == 0) {
        e2e::SleepMs(std::stoi(cmd.substr(6)));
        continue;
      }
      ASSERT_TRUE(w.xdotool(cmd)) << s.name << ": " << cmd;
      e2e::SleepMs(150);
    }
    e2e::Picture want;
    ASSERT_TRUE(want.read(dir + "/" + s.name + ".png")) << s.name;
    std::vector<e2e::Rows> bands;
    if (s.look == Look::PlayerStillRows) bands = {{0, 80}, {352, 400}};
    // The headless picture is of the screen meant: the player's text screen
    // is 640 x 400, the program's graphics 640 x 480.
    EXPECT_EQ(want.height, s.look == Look::PlayerStillRows ? 400 : 480) << s.name;
    const auto t0 = std::chrono::steady_clock::now();
    const int shots0 = w.shotCount();
    EXPECT_TRUE(w.waitFor(want, bands, s.timeoutMs, why)) << s.name << ": " << why;
    std::printf("%-9s %2d screenshots, %5.1f s\n", s.name.c_str(), w.shotCount() - shots0,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  ASSERT_TRUE(w.xdotool(quit));
  e2e::SleepMs(150);
  ASSERT_TRUE(w.xdotool("click 1"));
  EXPECT_EQ(w.wait(20000), 0) << "Quit ends the session and the launcher: " << ReadFile(dir + "/window.log");
  // Both sessions left the same files: the settings typed into Setup, the
  // last batch file, and no play list (quitting deletes it).
  EXPECT_EQ(ReadFile(dir + "/c2/QUIB/QUIB.CFG"), "C:\\\r\n22050\r\n5\r\n16000\r\nSB PRO\r\nOn\r\nOn\r\n");
  for (const char* f : {"/QUIB/QUIB.CFG", "/QUIB/0.BAT"})
    EXPECT_EQ(ReadFile(dir + "/c1" + f), ReadFile(dir + "/c2" + f)) << f;
  for (const char* c : {"/c1", "/c2"}) {
    for (const auto& e : fs::directory_iterator(dir + c + "/QUIB")) {
      std::string name = e.path().filename().string();
      for (char& ch : name) ch = char(std::toupper(static_cast<unsigned char>(ch)));
      EXPECT_NE(name, "QUIBPLAY.LST") << c << ": the play list is left behind";
    }
  }
  if (!::testing::Test::HasFailure()) RemoveTree(dir);
}

}  // namespace
