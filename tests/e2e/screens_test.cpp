// The README's pictures: `make screenshots` runs scripts/screenshots/make-screens,
// which must keep working as the program changes, writing every picture of
// the screen it is meant to show.
#include <gtest/gtest.h>

#include <string>

#include "e2e_util.h"
#include "support/process.h"

namespace {

using namespace testsupport;

TEST(ReadmeScreens, TheScriptWritesEveryPicture) {
  const std::string dir = MakeTempDir("quibscreens");
  std::string out;
  std::string emulator;
  for (const std::string& w : Emulator()) emulator += (emulator.empty() ? "" : " ") + w;
  ASSERT_EQ(
      testsupport::Run({"sh", std::string(QUIB_SOURCE_DIR) + "/scripts/screenshots/make-screens", QUIB_BINARY, dir},
                       &out, {"QUIB_EMULATOR=" + emulator}),
      0)
      << out;
  // The program's screens are 640 x 480 graphics; the player's is its
  // 640 x 400 text screen.
  const struct {
    const char* file;
    int height;
  } pictures[] = {{"title", 480}, {"setup", 480}, {"main", 480}, {"fileinfo", 480}, {"help", 480}, {"player", 400}};
  e2e::Picture previous;
  for (const auto& p : pictures) {
    e2e::Picture pic;
    ASSERT_TRUE(pic.read(dir + "/" + p.file + ".png")) << p.file;
    EXPECT_EQ(pic.width, 640) << p.file;
    EXPECT_EQ(pic.height, p.height) << p.file;
    // Each shows something else than the one before it: the script's
    // steps all took effect.
    std::string why;
    EXPECT_FALSE(e2e::SamePixels(pic, previous, {}, why)) << p.file;
    previous = pic;
  }
  if (!::testing::Test::HasFailure()) RemoveTree(dir);
}

}  // namespace
