// Every picture the window presents on the way to the main screen is one
// the machine really showed: the title screen, one of its flashes, the
// cleared screen, or the main screen in its own colours. Never the main
// screen in the colours of the moments before it was drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "e2e_util.h"
#include "support/process.h"

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

std::vector<std::string> FramesIn(const std::string& dir) {
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.path().extension() == ".png") files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

struct Start {
  const char* name;
  const char* tail;  // the command tail (empty: a fresh start with the title screen)
  double titleAt;    // when the headless run shows the title between flashes (0: no title)
};

void PrintTo(const Start& s, std::ostream* os) { *os << s.name; }

class FirstFrames : public ::testing::TestWithParam<Start> {};

TEST_P(FirstFrames, AreOnlyPicturesTheMachineShowed) {
  const Start& start = GetParam();
  e2e::Xvfb x;
  if (!x.start()) GTEST_SKIP() << "Xvfb or xdotool not installed";
  const std::string dir = MakeTempDir("quibframes");
  std::vector<std::string> tail;
  if (*start.tail) tail.push_back(start.tail);

  // The pictures to expect, from the headless host.
  std::string script;
  if (start.titleAt > 0) script += "wait " + std::to_string(start.titleAt) + "\nshot " + dir + "/title.png\n";
  script += "wait 8\nshot " + dir + "/main.png\nquit\n";
  WriteFile(dir + "/script.txt", script);
  std::vector<std::string> headless = {QUIB_BINARY, "--headless", "--drive-c",
                                       dir + "/c1", "--script",   dir + "/script.txt"};
  headless.insert(headless.end(), tail.begin(), tail.end());
  std::string out;
  ASSERT_EQ(testsupport::Run(headless, &out), 0) << out;
  e2e::Picture main, title, flash;
  ASSERT_TRUE(main.read(dir + "/main.png"));
  if (start.titleAt > 0) {
    ASSERT_TRUE(title.read(dir + "/title.png"));
    // A flash turns the black background (entry 0) white.
    flash = title;
    for (uint32_t& p : flash.rgb)
      if (p == 0) p = 0xFFFFFF;
  }

  // The window, until it shows the main screen.
  const std::string frames = dir + "/frames";
  fs::create_directories(frames);
  e2e::Window w(x, dir);
  std::vector<std::string> args = {"--scale", "1", "--dump-frames", frames, "--drive-c", dir + "/c2"};
  args.insert(args.end(), tail.begin(), tail.end());
  std::string why;
  ASSERT_TRUE(w.start(args, dir + "/window.log", why)) << why;
  bool reached = false;
  // Eight seconds of the machine's time; up to a minute on a loaded machine.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!reached && std::chrono::steady_clock::now() < end) {
    e2e::SleepMs(100);
    std::vector<std::string> files = FramesIn(frames);
    e2e::Picture last;
    reached = !files.empty() && last.read(files.back()) && e2e::SameBesidesPointer(last, main);
  }
  e2e::SleepMs(300);
  ASSERT_TRUE(reached) << "the main screen never came: " << ReadFile(dir + "/window.log");

  int titles = 0, flashes = 0, blacks = 0, mains = 0, others = 0;
  for (const std::string& file : FramesIn(frames)) {
    e2e::Picture f;
    ASSERT_TRUE(f.read(file)) << file;
    const bool black = std::all_of(f.rgb.begin(), f.rgb.end(), [](uint32_t p) { return p == 0; });
    if (black) {
      ++blacks;
    } else if (e2e::SameBesidesPointer(f, main)) {
      ++mains;
    } else if (start.titleAt > 0 && e2e::SameBesidesPointer(f, title)) {
      ++titles;
    } else if (start.titleAt > 0 && e2e::SameBesidesPointer(f, flash)) {
      ++flashes;
    } else {
      ++others;
      ADD_FAILURE() << file << " is none of the pictures the machine showed";
    }
  }
  // The figures of bench/README.md's first-frames row.
  std::printf("first frames, %s: %d presented: %d title, %d flashes, %d black, %d main screen, %d none of these\n",
              start.name, titles + flashes + blacks + mains + others, titles, flashes, blacks, mains, others);
  EXPECT_GE(mains, 1);
  if (start.titleAt > 0) {
    EXPECT_GE(titles, 1);
    // The three flashes are each seen.
    EXPECT_EQ(flashes, 3);
  }
  if (!::testing::Test::HasFailure()) RemoveTree(dir);
}

INSTANTIATE_TEST_SUITE_P(Window, FirstFrames,
                         ::testing::Values(Start{"FreshStart", "", 0.5}, Start{"BackFromASong", "S.0.1.2.1", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
