// The window's icon, as the window manager reads it from the window: the
// icon theme's picture at 64 x 64, from the program's own font.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_util.h"
#include "host/icon_art.h"
#include "pc/font.h"
#include "support/process.h"

namespace {

using namespace testsupport;

TEST(WindowIcon, TheWindowShowsTheProgramsIcon) {
  e2e::Xvfb x;
  if (!x.start()) GTEST_SKIP() << "Xvfb or xdotool not installed";
  if (FindProgram("xprop").empty()) GTEST_SKIP() << "xprop not installed (x11-utils)";
  const std::string dir = MakeTempDir("quibicon");
  e2e::Window w(x, dir);
  std::string why;
  ASSERT_TRUE(w.start({"--scale", "1", "--drive-c", dir + "/c", "--mount", "H=" + dir}, dir + "/log.txt", why)) << why;
  // The launcher sets the icon just after it made the window, which may
  // already be found: read again until the icon is there.
  std::string out;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  do {
    ASSERT_EQ(testsupport::Run({"xprop", "-id", w.id(), "-notype", "32c", "_NET_WM_ICON"}, &out, w.env()), 0) << out;
    if (out.find(" = ") == std::string::npos) e2e::SleepMs(100);
  } while (out.find(" = ") == std::string::npos && std::chrono::steady_clock::now() < end);
  // "_NET_WM_ICON = 64, 64, ARGB, ARGB, ..."
  const size_t eq = out.find(" = ");
  ASSERT_NE(eq, std::string::npos) << out;
  std::stringstream values(out.substr(eq + 3));
  std::vector<uint32_t> icon;
  std::string word;
  while (std::getline(values, word, ',')) icon.push_back(uint32_t(std::stoul(word)));
  ASSERT_GE(icon.size(), 2u) << out;
  EXPECT_EQ(icon[0], 64u);
  EXPECT_EQ(icon[1], 64u);
  std::vector<uint32_t> want = host::IconPixels(64, &pc::InstalledBiosFonts().f16[uint8_t(host::kIconLetter) * 16]);
  for (uint32_t& p : want) p |= 0xFF000000u;  // opaque
  EXPECT_TRUE(std::vector<uint32_t>(icon.begin() + 2, icon.end()) == want) << "the icon's pixels";
  RemoveTree(dir);
}

}  // namespace
