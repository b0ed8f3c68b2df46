// The window without any sound device to be had: one line from us on
// standard error, nothing from the libraries SDL tried on the way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/process.h"

namespace {

using testsupport::MakeTempDir;
using testsupport::ReadFile;
using testsupport::RemoveTree;
using testsupport::Spawn;
using testsupport::WaitFor;
using testsupport::WriteFile;

TEST(NoSoundDevice, OneLineOnStandardErrorAndTheSessionRuns) {
  const std::string dir = MakeTempDir("quibnosound");
  WriteFile(dir + "/script.txt", "wait 0.5\nquit\n");
  WriteFile(dir + "/asound.conf", "");  // ALSA knows no devices at all
  // No sound server to be reached, whatever the machine running the test
  // has: an empty runtime folder, a server address that leads nowhere; the
  // picture goes to SDL's offscreen driver, so no display is needed either.
  const std::vector<std::string> env = {"SDL_AUDIODRIVER",
                                        "AUDIODEV",
                                        "DISPLAY",
                                        "WAYLAND_DISPLAY",
                                        "SDL_VIDEODRIVER=offscreen",
                                        "XDG_RUNTIME_DIR=" + dir,
                                        "PULSE_SERVER=unix:" + dir + "/no-server",
                                        "ALSA_CONFIG_PATH=" + dir + "/asound.conf",
                                        "JACK_NO_START_SERVER=1",
                                        "HOME=" + dir};
  const pid_t pid =
      Spawn({QUIB_BINARY, "--drive-c", dir + "/C", "--script", dir + "/script.txt", "X"}, env, dir + "/log");
  ASSERT_GT(pid, 0);
  EXPECT_EQ(WaitFor(pid, 30000), 0);
  const std::vector<std::string> lines = testsupport::Lines(ReadFile(dir + "/log"));
  ASSERT_EQ(lines.size(), 1u) << ReadFile(dir + "/log");
  EXPECT_EQ(lines[0].rfind("quib: no sound device (", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("); running silently"), std::string::npos) << lines[0];
  RemoveTree(dir);
}

}  // namespace
