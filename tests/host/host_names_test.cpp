// Host names beyond ASCII where the launcher meets them: its own words (a
// module opened with it, its drive C, its script, its recording, a picture)
// and the folders it makes. Inside the program every host path is UTF-8, on
// every host; each name here has a letter beyond any one ANSI code page
// (the Greek omega beside German and French letters).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/host_path.h"
#include "host/launcher_args.h"
#include "host/png.h"
#include "support/mod_file.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;
using common::HostPath;

const std::string kOmega = "\xce\xa9";
const std::string kFolder = "M\xc3\xbcsik-" + kOmega;          // Müsik-Ω
const std::string kModule = "Caf\xc3\xa9-" + kOmega + ".mod";  // Café-Ω.mod

// The names in `dir` as the host spells them.
std::vector<std::string> NamesIn(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(HostPath(dir), ec)) names.push_back(common::Utf8Of(e.path().filename()));
  std::sort(names.begin(), names.end());
  return names;
}

class HostNames : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(HostPath(dir + "/" + kFolder));
    testsupport::WriteFile(dir + "/" + kFolder + "/" + kModule, testsupport::ModFile("Cafe").songLength(3).str());
  }
  testsupport::TempFolder tree{"quibnames"};
  const std::string dir = tree.path();
};

// A file manager's "open with" of a module so named: its folder is drive
// M:, and the module is played by its long name.
TEST_F(HostNames, AModuleOpenedByItsNameIsPlayed) {
  host::LaunchRequest req;
  std::string error;
  ASSERT_TRUE(host::ParseLaunchArgs({"--headless", "--drive-c", dir + "/c", dir + "/" + kFolder + "/" + kModule},
                                    {dir, ""}, req, error))
      << error;
  EXPECT_EQ(req.session.tail, "S.0.0.1.1");
  EXPECT_EQ(req.session.openFiles, std::vector<std::string>{kModule});
  const auto m = std::find_if(req.session.mounts.begin(), req.session.mounts.end(),
                              [](const host::Mount& mt) { return mt.letter == 'M'; });
  ASSERT_NE(m, req.session.mounts.end());
  EXPECT_EQ(common::Utf8Of(HostPath(m->dir).filename()), kFolder);
}

// The launcher started with such words: every file and folder it makes has
// the name it was given, and holds what it should.
TEST_F(HostNames, TheLauncherMakesItsFilesByTheNamesItWasGiven) {
  const std::string drive = "Laufwerk-" + kOmega, script = "Skript-" + kOmega + ".txt";
  const std::string record = "Aufnahme-" + kOmega + ".wav", shot = "Bild-" + kOmega + ".png";
  const std::string state = "Zustand-" + kOmega;
  testsupport::WriteFile(dir + "/" + script, "wait 3\nshot " + dir + "/" + shot + "\nquit\n");
  std::string out;
  EXPECT_EQ(testsupport::Run({QUIB_BINARY, "--headless", "--drive-c", dir + "/" + drive, "--script", dir + "/" + script,
                              "--record", dir + "/" + record, dir + "/" + kFolder + "/" + kModule},
                             &out, {"XDG_STATE_HOME=" + dir + "/" + state}),
            0)
      << out;
  std::vector<std::string> want = {drive, script, record, shot, state, kFolder};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(NamesIn(dir), want);
  EXPECT_FALSE(testsupport::ReadFile(dir + "/" + drive + "/QUIB/QUIB.CFG").empty()) << "drive C was seeded";
  EXPECT_GT(testsupport::ReadFile(dir + "/" + record).size(), 44u + 44100u * 4) << "a second of sound at least";
  std::vector<uint32_t> rgb;
  int w = 0, h = 0;
  EXPECT_TRUE(ReadPng(dir + "/" + shot, rgb, w, h));
  EXPECT_EQ(w * h, 640 * 480);
  EXPECT_FALSE(NamesIn(dir + "/" + state + "/quib").empty()) << "the aliases were kept in the state folder";
}

}  // namespace
