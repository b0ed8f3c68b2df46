// The real window under Xvfb, driven with xdotool, must show the same
// pixels as the headless host given the same input as a script.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "e2e_util.h"
#include "support/process.h"

namespace fs = std::filesystem;
using namespace testsupport;
using e2e::SamePixels;
using e2e::Xvfb;

namespace {

struct Step {
  std::string script;                 // the headless script line(s)
  std::vector<std::string> xdotool;   // the same input for the window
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
  Run({"xdotool", "search", "--sync", "--name", "Quib-Ma-Dunk"}, &wid, env, 20000);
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
  std::string windowShot = shots + "/quib0000.png";
  for (int i = 0; i < 100 && !fs::exists(windowShot); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  Kill(pid);
  ASSERT_TRUE(fs::exists(windowShot)) << ReadFile(dir + "/window.log");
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

}  // namespace
