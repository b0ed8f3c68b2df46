// The window's kept state on its own: the file it is kept in, read back as
// written, and files that hold no usable state refused.
#include "host/window_state.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/process.h"

namespace {

TEST(WindowState, ReadsBackWhatWasWrittenIntoANewFolder) {
  const std::string dir = testsupport::MakeTempDir("quibwinstate");
  const std::string file = dir + "/state/quib/window";
  for (const host::WindowState& s :
       {host::WindowState{50, 60, 900, 700, false}, host::WindowState{-1200, 0, 1920, 1080, true}}) {
    ASSERT_TRUE(host::SaveWindowState(file, s));
    host::WindowState back;
    ASSERT_TRUE(host::LoadWindowState(file, back));
    EXPECT_EQ(back.x, s.x);
    EXPECT_EQ(back.y, s.y);
    EXPECT_EQ(back.w, s.w);
    EXPECT_EQ(back.h, s.h);
    EXPECT_EQ(back.fullscreen, s.fullscreen);
  }
  // Nothing else is left in the folder.
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir + "/state/quib")) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);
  testsupport::RemoveTree(dir);
}

TEST(WindowState, RefusesFilesWithoutAUsableState) {
  const std::string dir = testsupport::MakeTempDir("quibwinstate");
  const std::string file = dir + "/window";
  const char* bad[] = {
      "",
      "50 60 900 700 0\n",                   // no heading
      "quib window 2\n50 60 900 700 0\n",    // another format
      "quib window 1\n50 60 900\n",          // cut short
      "quib window 1\n50 60 100 700 0\n",    // narrower than the window can be
      "quib window 1\n50 60 900 700 2\n",    // fullscreen neither 0 nor 1
      "quib window 1\n50 60 900 700 0 7\n",  // more than it holds
      "quib window 1\n50 x 900 700 0\n",     // not a number
      "quib window 1\n50 60 99999 700 0\n",  // wider than any desktop
  };
  for (const char* text : bad) {
    testsupport::WriteFile(file, text);
    host::WindowState s;
    EXPECT_FALSE(host::LoadWindowState(file, s)) << text;
  }
  host::WindowState s;
  EXPECT_FALSE(host::LoadWindowState(dir + "/none", s));
  testsupport::RemoveTree(dir);
}

}  // namespace
