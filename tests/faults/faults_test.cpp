// Faults a user can run into, each in a whole headless session: the folder
// of the MOD directory removed while the program runs, a read-only program
// folder, a full disk while the settings are saved, the tune and clip files
// missing or cut short, and a MOD file that turned into a folder. The
// program keeps working, and QUIB.CFG keeps the user's settings.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "host/session.h"
#include "pc/machine.h"
#include "settings/config.h"
#include "support/drive_c.h"
#include "support/process.h"
#include "support/quib_rig.h"
#include "support/soak_user.h"

namespace fs = std::filesystem;

namespace {

using Probe = std::function<void(pc::Machine&)>;

// The settings of these tests, none of them the defaults, so that a file
// written with defaults or half written shows.
quib::Settings UserSettings(const std::string& modPath) {
  quib::Settings t;
  t.modPath = modPath;
  t.frequency = "16000";
  t.interrupt = "5";
  t.dmaBuffer = "16000";
  t.sbType = "SB PRO";
  t.sbProFilter = "On";
  t.spectrumAnalyzer = "Off";
  return t;
}

class Faults : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = testsupport::MakeTempDir("quibfaults");
    c_ = root_ + "/C";
    fs::create_directories(c_);
    mod("SONGA.MOD", "Fault song A", 8);
    mod("SONGB.MOD", "Fault song B", 8);
  }
  void TearDown() override {
    for (const std::string& m : mounted_) umount2(m.c_str(), MNT_DETACH);
    testsupport::RemoveTree(root_);
  }

  void mod(const std::string& rel, const std::string& title, int rows) {
    const std::vector<uint8_t> bytes = testsupport::SoakModule(title, rows, 12);
    fs::create_directories(fs::path(c_ + "/" + rel).parent_path());
    testsupport::WriteFile(c_ + "/" + rel, std::string(bytes.begin(), bytes.end()));
  }
  std::string cfgPath() const { return c_ + "/QUIB/QUIB.CFG"; }
  void writeCfg(const quib::Settings& t) {
    fs::create_directories(c_ + "/QUIB");
    testsupport::WriteFile(cfgPath(), quib::SettingsFileText(t));
  }

  // Runs a session with `script`; `probes` are called at the `shot` lines
  // of their names.
  host::SessionResult run(const std::string& script, std::map<std::string, Probe> probes,
                          std::vector<host::Mount> mounts = {}, const std::string& dataDir = "") {
    host::SessionOptions o;
    o.driveC = c_;
    o.mounts = std::move(mounts);
    o.hasScript = true;
    o.echoTranscript = false;
    o.dataDir = dataDir;
    int line = 0;
    std::string error;
    EXPECT_TRUE(host::ParseScript(script, o.script, line, error)) << line << ": " << error;
    o.onShot = [&](const std::string& file, pc::Machine& m) {
      seen_[file] = true;
      auto it = probes.find(file);
      if (it != probes.end()) it->second(m);
    };
    return host::RunSession(o);
  }
  bool seen(const std::string& shot) { return seen_[shot]; }

  // The main screen is up, with `first` in cell 1, untagged or tagged.
  static void ExpectMainScreen(pc::Machine& m, const std::string& first) {
    ASSERT_EQ(m.vga.mode(), pc::VideoMode::Graphics640x480);
    std::string why, whyTagged;
    std::string cell = first;
    cell.resize(8, ' ');
    EXPECT_TRUE(quibrig::TextAt(m, 12, 34, cell, 6, 15, false, 8, &why) ||
                quibrig::TextAt(m, 12, 34, first, 11, -1, false, 8, &whyTagged))
        << why << " / " << whyTagged;
    if (::testing::Test::HasFailure()) quibrig::Screenshot(m, "/tmp/faults-" + first + ".png");
  }

  std::string root_, c_;
  std::vector<std::string> mounted_;
  std::map<std::string, bool> seen_;
};

// Cell 1 and 2, the buttons.
constexpr const char* kTagFirst = "move 40 42\nclick\nwait 1\n";
constexpr const char* kTagSecond = "move 40 69\nclick\nwait 1\n";
constexpr const char* kTitle = "move 30 10\nclick\nwait 1\n";
constexpr const char* kPlay = "move 40 410\nclick\n";
constexpr const char* kChangeDir = "move 160 410\nclick\nwait 1\n";
constexpr const char* kSetup = "move 270 410\nclick\nwait 1\n";

TEST_F(Faults, ModFolderRemovedWhileRunning) {
  // E: is another folder with the modules; it goes away under the program.
  const std::string e = root_ + "/E";
  fs::create_directories(e);
  testsupport::WriteSoakModules(e, {"ONE.MOD", "TWO.MOD", "THREE.MOD"});
  writeCfg(UserSettings("E:\\"));
  const std::string script = std::string("wait 7\nshot main\n") + kTagFirst + "shot remove\n" + kTagSecond + kTitle +
                             "key Esc\nwait 1\n" + kChangeDir +
                             "type E:\\\nkey Enter\nwait 2\nshot nothing\nkey Space\nwait 1\n"
                             "type C:\\\nkey Enter\nwait 3\nshot back\nwait 1\nquit\n";
  host::SessionResult r =
      run(script,
          {
              {"main", [](pc::Machine& m) { ExpectMainScreen(m, "ONE"); }},
              {"remove", [&](pc::Machine&) { fs::remove_all(e); }},
              {"nothing",
               [](pc::Machine& m) {
                 std::string why;
                 EXPECT_TRUE(quibrig::TextAt(m, 110, 117, "No MOD files found in E:\\", 14, 0, false, 8, &why)) << why;
               }},
              {"back", [](pc::Machine& m) { ExpectMainScreen(m, "SONGA"); }},
          },
          {host::Mount{'E', e, false}});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(seen("back"));
  // The new directory is saved with every setting kept.
  EXPECT_EQ(testsupport::ReadFile(cfgPath()), quib::SettingsFileText(UserSettings("C:\\")));
}

TEST_F(Faults, PlayRunWhoseFolderWentAway) {
  // The songs' folder goes while the hand-off is under way: the player
  // cannot open the song, and the restarted program finds no modules and
  // asks for a directory.
  const std::string e = root_ + "/E";
  fs::create_directories(e);
  const auto bytes = testsupport::SoakModule("gone", 8, 12);
  testsupport::WriteFile(e + "/GONE.MOD", std::string(bytes.begin(), bytes.end()));
  writeCfg(UserSettings("E:\\"));
  const std::string script = std::string("wait 7\n") + kTagFirst + kPlay + "wait 0.5\nshot remove\nwait 12\n" +
                             "type C:\\\nkey Enter\nwait 4\nshot back\nwait 1\nquit\n";
  host::SessionResult r = run(script,
                              {
                                  {"remove", [&](pc::Machine&) { fs::remove_all(e); }},
                                  {"back", [](pc::Machine& m) { ExpectMainScreen(m, "SONGA"); }},
                              },
                              {host::Mount{'E', e, false}});
  EXPECT_EQ(r.exitCode, 0);
  bool asked = false;
  for (const std::string& l : r.transcript)
    asked = asked || l.find("No MOD files where found in! E:\\") != std::string::npos;
  EXPECT_TRUE(asked) << "the restarted program asks for a directory";
  EXPECT_TRUE(seen("back"));
  EXPECT_EQ(testsupport::ReadFile(cfgPath()), quib::SettingsFileText(UserSettings("C:\\")));
}

// Setup typed through: 11025 Hz, IRQ 7, buffer 8192, SB, analyser on.
constexpr const char* kSetupValues =
    "type 11025\nkey Enter\ntype 7\nkey Enter\ntype 8192\nkey Enter\ntype 0\nkey Enter\ntype 1\nkey Enter\n"
    "wait 1\nkey Space\nwait 1\n";

void ExpectPanelShowsNewSettings(pc::Machine& m) {
  std::string why;
  EXPECT_TRUE(quibrig::TextAt(m, 430, 390, "Frequency: 11025", 7, 9, true, 8, &why)) << why;
  EXPECT_TRUE(quibrig::TextAt(m, 430, 435, "SB Type: SB", 7, 9, true, 8, &why)) << why;
}

// What the program may leave in its folder when nothing can be written
// there: exactly what was there before.
std::map<std::string, std::string> FolderFiles(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) files[e.path().filename().string()] = testsupport::ReadFile(e.path().string());
  return files;
}

TEST_F(Faults, ReadOnlyProgramFolder) {
  // C:\QUIB seeded, then the whole drive C made read-only on the host (a
  // read-only bind mount: even root cannot write there).
  std::string error;
  ASSERT_TRUE(host::SeedDriveC(c_, host::DefaultDataDir(), error)) << error;
  mod("MORE/SONGC.MOD", "Fault song C", 8);
  writeCfg(UserSettings("C:\\"));
  const std::string ro = root_ + "/RO";
  fs::create_directories(ro);
  if (mount(c_.c_str(), ro.c_str(), nullptr, MS_BIND, nullptr) != 0) GTEST_SKIP() << "no bind mount here (not root?)";
  mounted_.push_back(ro);
  if (mount(nullptr, ro.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
    GTEST_SKIP() << "no read-only bind mount here";
  const auto before = FolderFiles(c_ + "/QUIB");
  c_ = ro;
  const std::string script = std::string("wait 7\n") + kSetup + kSetupValues + "shot panel\n" + kChangeDir +
                             "type C:\\MORE\\\nkey Enter\nwait 3\nshot more\n" + kTagFirst + kPlay +
                             "wait 1.5\nshot ended\nwait 3\nshot after\nwait 1\nquit\n";
  host::SessionResult r =
      run(script, {
                      {"panel", ExpectPanelShowsNewSettings},
                      {"more", [](pc::Machine& m) { ExpectMainScreen(m, "SONGC"); }},
                      {"ended",
                       [](pc::Machine& m) {
                         std::string why;
                         EXPECT_TRUE(quibrig::TextAt(m, 7, 435, "Cannot write QuibPlay.Lst - play run ended", 11, -1,
                                                     false, 8, &why))
                             << why;
                       }},
                      {"after", [](pc::Machine& m) { ExpectMainScreen(m, "SONGC"); }},
                  });
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(seen("after"));
  EXPECT_EQ(FolderFiles(c_ + "/QUIB"), before) << "nothing written, the old QUIB.CFG kept";
}

TEST_F(Faults, FullDiskWhileSavingSettings) {
  // The program's folder on a small RAM disk, filled up to the last byte.
  const std::string quib = c_ + "/QUIB";
  fs::create_directories(quib);
  if (mount("tmpfs", quib.c_str(), "tmpfs", 0, "size=1200k") != 0)
    GTEST_SKIP() << "cannot mount a RAM disk here (not root?)";
  mounted_.push_back(quib);
  std::string error;
  ASSERT_TRUE(host::SeedDriveC(c_, host::DefaultDataDir(), error)) << error;
  writeCfg(UserSettings("C:\\"));
  mod("MORE/SONGC.MOD", "Fault song C", 8);
  {
    std::ofstream fill(quib + "/FILLER.BIN", std::ios::binary);
    const std::string block(4096, 'x');
    while (fill.write(block.data(), block.size())) fill.flush();
  }
  {
    std::ofstream fill(quib + "/FILLER.BIN", std::ios::binary | std::ios::app);
    while (fill.put('x')) fill.flush();
  }
  ASSERT_EQ(fs::space(quib).available, 0u);
  const auto before = FolderFiles(quib);
  const std::string script = std::string("wait 7\n") + kSetup + kSetupValues + "shot panel\n" + kChangeDir +
                             "type C:\\MORE\\\nkey Enter\nwait 3\nshot more\n" + kTagFirst + kPlay +
                             "wait 1.5\nshot ended\nwait 3\nshot after\nwait 1\nquit\n";
  host::SessionResult r = run(script, {
                                          {"panel", ExpectPanelShowsNewSettings},
                                          {"more", [](pc::Machine& m) { ExpectMainScreen(m, "SONGC"); }},
                                          {"after", [](pc::Machine& m) { ExpectMainScreen(m, "SONGC"); }},
                                      });
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(seen("after"));
  const auto after = FolderFiles(quib);
  EXPECT_EQ(after.at("QUIB.CFG"), quib::SettingsFileText(UserSettings("C:\\"))) << "the old file intact";
  for (const auto& [name, data] : after)
    if (name != "QUIB.CFG") {
      EXPECT_TRUE(before.count(name)) << "left behind: " << name << " (" << data.size() << " bytes)";
    }
}

struct DataCase {
  const char* what;
  long music;   // bytes of Music.000 kept: -1 all, 0 none (missing)
  long sounds;  // the same for Sounds.000
};

int FmKeysDown(pc::Machine& m) {
  int keys = 0;
  for (int ch = 0; ch < 9; ++ch) keys += (m.opl.reg(0xB0 + ch) & 0x20) != 0;
  return keys;
}

class DataFiles : public Faults, public ::testing::WithParamInterface<DataCase> {};

TEST_P(DataFiles, ProgramRunsWithWhatIsThere) {
  // A data folder of our own, so that the launcher does not put the whole
  // files back: it copies only what is missing.
  const DataCase& dc = GetParam();
  const std::string data = root_ + "/data";
  fs::create_directories(data + "/QUIB");
  const std::string built = std::string(QUIB_DATA_DIR) + "/QUIB/";
  fs::create_directories(c_ + "/QUIB");
  for (const char* f : {"QUIB.EXE", "WOWII.EXE"}) fs::copy_file(built + f, data + "/QUIB/" + f);
  for (auto [file, keep] : {std::pair{"Music.000", dc.music}, std::pair{"Sounds.000", dc.sounds}}) {
    if (keep == 0) continue;
    std::string bytes = testsupport::ReadFile(built + file);
    if (keep > 0) bytes.resize(static_cast<size_t>(keep));
    testsupport::WriteFile(c_ + "/QUIB/" + file, bytes);
  }
  writeCfg(UserSettings("C:\\"));

  double sum = 0;
  long samples = 0;
  auto listen = [&](pc::Machine& m) {
    m.mixer.sink = [&](const int16_t* f, size_t n) {
      for (size_t i = 0; i < 2 * n; ++i) sum += static_cast<double>(f[i]) * f[i];
      samples += static_cast<long>(2 * n);
    };
  };
  const std::string script = std::string("wait 7\nshot main\nshot listen\n") + kTagFirst + kTagSecond +
                             "move 60 460\nclick\nwait 2\nclick\nwait 2\nshot tune\n" + kTitle + "key Esc\nwait 4\n" +
                             "shot done\nwait 1\nquit\n";
  double rms = -1;
  host::SessionResult r = run(script,
                              {
                                  {"main", [](pc::Machine& m) { ExpectMainScreen(m, "SONGA"); }},
                                  {"listen", listen},
                                  {"tune",
                                   [&](pc::Machine& m) {
                                     // The tune box holds a number whatever the tunes were.
                                     EXPECT_GT(quibrig::CountColour(m, 167, 455, 190, 469, 14), 0);
                                     if (dc.music == 0) {
                                       EXPECT_EQ(FmKeysDown(m), 0) << "no tunes: the FM chip stays quiet";
                                     }
                                   }},
                                  {"done",
                                   [&](pc::Machine& m) {
                                     ExpectMainScreen(m, "SONGA");
                                     if (dc.music == 0) {
                                       EXPECT_EQ(FmKeysDown(m), 0);
                                     }
                                     rms = samples ? std::sqrt(sum / static_cast<double>(samples)) : 0;
                                     m.mixer.sink = nullptr;
                                   }},
                              },
                              {}, data);
  EXPECT_EQ(r.exitCode, 0);
  ASSERT_TRUE(seen("done"));
  if (dc.music == 0 && dc.sounds == 0) {
    EXPECT_EQ(rms, 0.0) << "nothing to play: silence";
  }
  EXPECT_EQ(testsupport::ReadFile(cfgPath()), quib::SettingsFileText(UserSettings("C:\\")));
}

INSTANTIATE_TEST_SUITE_P(Cases, DataFiles,
                         ::testing::Values(DataCase{"BothMissing", 0, 0}, DataCase{"MusicMissing", 0, -1},
                                           DataCase{"SoundsMissing", -1, 0}, DataCase{"MusicCutShort", 3000, -1},
                                           DataCase{"SoundsCutShort", -1, 700},
                                           DataCase{"BothCutInHalf", 352966, 45587}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(Faults, ModFileReplacedByFolder) {
  // SONGB.MOD is a folder by the time the user tags it: its information is
  // empty, the Title window shows nothing of SONGA's, and playing it with
  // SONGA goes on to the end of the run.
  writeCfg(UserSettings("C:\\"));
  const std::string script = std::string("wait 7\n") + kTagFirst + "shot swap\n" + kTagSecond + "shot tagged\n" +
                             kTitle + "shot info\nkey Esc\nwait 1\n" + kPlay + "wait 30\nshot back\nwait 1\nquit\n";
  host::SessionResult r =
      run(script, {
                      {"swap",
                       [&](pc::Machine&) {
                         fs::remove(c_ + "/SONGB.MOD");
                         fs::create_directory(c_ + "/SONGB.MOD");
                       }},
                      {"tagged",
                       [](pc::Machine& m) {
                         // The title field is empty: SONGA's title is not shown as SONGB's.
                         EXPECT_EQ(quibrig::CountColour(m, 66, 5, 235, 17, 15), (235 - 66 + 1) * (17 - 5 + 1));
                       }},
                      {"info",
                       [](pc::Machine& m) {
                         std::string why;
                         EXPECT_TRUE(quibrig::TextAt(m, 410, 105, "Size: 0k", 14, 0, false, 8, &why)) << why;
                         EXPECT_TRUE(quibrig::TextAt(m, 110, 125, "Patterns: 0", 14, 0, false, 8, &why)) << why;
                       }},
                      {"back", [](pc::Machine& m) { ExpectMainScreen(m, "SONGA"); }},
                  });
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(seen("back"));
  EXPECT_TRUE(fs::is_directory(c_ + "/SONGB.MOD"));
  EXPECT_EQ(testsupport::ReadFile(cfgPath()), quib::SettingsFileText(UserSettings("C:\\")));
}

}  // namespace
