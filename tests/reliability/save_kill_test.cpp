// Sessions killed in the middle of a save. Whenever the program dies, the
// next start reads the old settings or the new ones, never the defaults, and
// no temporary file of a save stays behind.
//
// Two ways of killing: a session run headless as a child process that
// kills itself right after each step that changes the drive (every point of
// a save, one run per point), and a child that saves again and again and is
// killed from outside at a random moment, hundreds of times.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <thread>

#include "dosio/dosfiles.h"
#include "flow/recover.h"
#include "flow/state.h"
#include "host/session.h"
#include "pc/machine.h"
#include "settings/config.h"
#include "support/drive_c.h"
#include "support/process.h"
#include "support/quib_rig.h"
#include "support/scripted_host.h"
#include "support/soak_user.h"

namespace fs = std::filesystem;

namespace {

// Neither is the defaults, so that a file of defaults shows.
quib::Settings OldSettings() {
  quib::Settings t;
  t.modPath = "C:\\";
  t.frequency = "16000";
  t.interrupt = "5";
  t.dmaBuffer = "16000";
  t.sbProFilter = "On";
  return t;
}

// Setup typed through: 11025, then Enter in every other field.
quib::Settings SetupSettings() {
  quib::Settings t = OldSettings();
  t.frequency = "11025";
  return t;
}

quib::Settings DirectorySettings() {
  quib::Settings t = OldSettings();
  t.modPath = "C:\\MORE\\";
  return t;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
    lines.push_back(text.substr(at, nl - at));
  return lines;
}

class SaveKill : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = testsupport::MakeTempDir("quibsavekill");
    c_ = root_ + "/C";
  }
  void TearDown() override { testsupport::RemoveTree(root_); }

  // A drive C as a user has it: the program's folder, two modules at the
  // root and one in MORE, and QUIB.CFG with the old settings.
  void freshDrive() {
    testsupport::RemoveTree(c_);
    fs::create_directories(c_ + "/MORE");
    std::string error;
    ASSERT_TRUE(host::SeedDriveC(c_, host::DefaultDataDir(), error)) << error;
    testsupport::WriteSoakModules(c_, {"SONGA.MOD", "SONGB.MOD", "MORE/SONGC.MOD"});
    testsupport::WriteFile(cfg(), quib::SettingsFileText(OldSettings()));
  }
  std::string cfg() const { return c_ + "/QUIB/QUIB.CFG"; }

  // The test launcher, headless, starting QUIB with `script`; `faults` are
  // its fault injector's options.
  int launch(const std::string& script, const std::vector<std::string>& faults) {
    const std::string file = root_ + "/script.txt";
    testsupport::WriteFile(file, script);
    std::vector<std::string> argv = {QUIB_TESTLAUNCHER, "--headless", "--drive-c", c_,
                                     "--run",           "QUIB X",     "--script",  file};
    argv.insert(argv.end(), faults.begin(), faults.end());
    return testsupport::Run(argv, nullptr, {}, 60000);
  }

  // The next start, in-process: the main screen as it comes up, probed.
  void nextStart(const std::function<void(pc::Machine&)>& probe) {
    host::SessionOptions o;
    std::string error;
    ASSERT_TRUE(testsupport::QuibScriptSession(c_, "wait 2\nshot main\nquit\n", o, error)) << error;
    bool shot = false;
    o.onShot = [&](const std::string&, pc::Machine& m) {
      shot = true;
      probe(m);
    };
    host::RunSession(o);
    EXPECT_TRUE(shot) << "the next start never reached its main screen";
  }

  std::string root_, c_;
};

struct SaveCase {
  const char* what;
  const char* script;  // from the main screen to the end of the save
  quib::Settings (*saved)();
  bool playFiles = false;  // writes the play list and the batch file
};

constexpr const char* kSetupSave =
    "wait 1\nmove 270 410\nclick\nwait 1\ntype 11025\nkey Enter\nkey Enter\nkey Enter\nkey Enter\nkey Enter\n"
    "key Enter\nwait 1\nkey Space\nwait 1\nquit\n";
constexpr const char* kPlayHandOff = "wait 1\nmove 40 42\nclick\nwait 1\nmove 40 410\nclick\nwait 12\nquit\n";
constexpr const char* kDirectorySave =
    "wait 1\nmove 160 410\nclick\nwait 1\ntype C:\\MORE\\\nkey Enter\nwait 2\nquit\n";

class EveryPoint : public SaveKill, public ::testing::WithParamInterface<SaveCase> {};

// What the user sees of each settings file: the frequency in the panel and
// the first module of the MOD directory.
bool Shows(pc::Machine& m, const quib::Settings& t, std::string* why) {
  std::string first = t.modPath == "C:\\" ? "SONGA" : "SONGC";
  std::string cell = first;
  cell.resize(8, ' ');
  return quibrig::TextAt(m, 430, 390, "Frequency: " + t.frequency, 7, 9, true, 8, why) &&
         (quibrig::TextAt(m, 12, 34, cell, 6, 15, false, 8, why) ||
          quibrig::TextAt(m, 12, 34, first, 11, -1, false, 8, why));
}

TEST_P(EveryPoint, NextStartFindsOldOrNewSettings) {
  const SaveCase& sc = GetParam();
  const quib::Settings before = OldSettings(), after = sc.saved();

  // The steps of the save, counted in a run that is not killed.
  freshDrive();
  const std::string trace = root_ + "/steps.txt";
  ASSERT_EQ(launch(sc.script, {"--disk-steps", trace}), 0);
  const std::vector<std::string> steps = Lines(testsupport::ReadFile(trace));
  ASSERT_GE(steps.size(), 5u) << "a save takes at least: create, write, commit, close, rename";
  ASSERT_EQ(testsupport::ReadFile(cfg()), quib::SettingsFileText(after));
  std::string list;
  for (const std::string& s : steps) list += " [" + s + "]";
  std::printf("steps of the save:%s\n", list.c_str());

  // The step that puts the new file in the old one's place; at the latest
  // the last one.
  size_t replaced = steps.size();
  for (size_t i = 0; i < steps.size(); ++i)
    if (steps[i].find(" replace") != std::string::npos) replaced = std::min(replaced, i + 1);

  int playFilesSeen = 0;
  for (size_t n = 1; n <= steps.size(); ++n) {
    SCOPED_TRACE("killed after step " + steps[n - 1]);
    freshDrive();
    ASSERT_EQ(launch(sc.script, {"--kill-after-step", std::to_string(n)}), 128 + SIGKILL);
    int which = -1;
    nextStart([&](pc::Machine& m) {
      std::string whyOld, whyNew;
      if (Shows(m, before, &whyOld))
        which = 0;
      else if (Shows(m, after, &whyNew))
        which = 1;
      else
        ADD_FAILURE() << "neither the old nor the new settings on the screen: " << whyOld << " / " << whyNew;
    });
    const std::string text = testsupport::ReadFile(cfg());
    EXPECT_TRUE(text == quib::SettingsFileText(before) || text == quib::SettingsFileText(after)) << text;
    EXPECT_EQ(testsupport::SaveTempFiles(c_), std::vector<std::string>{});
    // The play list and the batch file are there whole, or not at all.
    for (const char* f : {"/QUIB/QUIBPLAY.LST", "/QUIB/0.BAT"}) {
      if (!fs::exists(c_ + f)) continue;
      ++playFilesSeen;
      const std::string data = testsupport::ReadFile(c_ + f);
      EXPECT_TRUE(data == "SONGA\r\n" || (data.rfind("Echo off\r\n", 0) == 0 && Lines(data).size() == 3))
          << f << ": " << data;
    }
    // Once the file has taken the old one's place, the new settings stay.
    if (n >= replaced && quib::SettingsFileText(before) != quib::SettingsFileText(after)) {
      EXPECT_EQ(which, 1);
    }
  }
  if (sc.playFiles) {
    EXPECT_GT(playFilesSeen, 0) << "the play list and batch file were never there to check";
  }
}

INSTANTIATE_TEST_SUITE_P(Saves, EveryPoint,
                         ::testing::Values(SaveCase{"Setup", kSetupSave, SetupSettings},
                                           SaveCase{"ChangeDirectory", kDirectorySave, DirectorySettings},
                                           SaveCase{"PlayHandOff", kPlayHandOff, OldSettings, true}),
                         [](const auto& info) { return std::string(info.param.what); });

// A headless machine with the program's state on drive C, for the child
// that saves and for the start after it.
struct Program {
  testsupport::ScriptedHost host;
  pc::Machine m;
  quib::State s;
  explicit Program(const std::string& driveC) : m(pc::MachineConfig{false, false, false}, &host), s(m, "") {
    m.dos.mount('C', driveC, false);
    m.dos.setDrive('C');
    m.dos.changeDir("C:\\QUIB");
    s.programDir = "C:\\QUIB\\";
    s.configFile = "C:\\QUIB\\QUIB.CFG";
  }
};

TEST_F(SaveKill, KilledAtRandomWhileSavingOverAndOver) {
  freshDrive();
  const quib::Settings a = OldSettings(), b = SetupSettings();
  // The child counts its saves here, where the parent can see them.
  auto* saves = static_cast<std::atomic<long>*>(
      mmap(nullptr, sizeof(std::atomic<long>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(saves, MAP_FAILED);
  std::random_device seed;
  const unsigned seedValue = seed();
  std::mt19937 random(seedValue);
  SCOPED_TRACE("seed " + std::to_string(seedValue));

  // The saving child's machine is made once, before the forks: each child
  // starts saving at once.
  Program saver(c_);
  // At least 300 kills and 500 saves; a slow disk (a save commits the file
  // and its folder) takes more kills.
  long total = 0;
  int kills = 0, lost = 0, stray = 0, oldSeen = 0, newSeen = 0;
  for (; kills < 2000 && (kills < 300 || total < 500); ++kills) {
    saves->store(-1);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      saves->store(0);
      for (long i = 0;; ++i) {
        saver.s.settings = i % 2 ? a : b;
        quib::SaveSettings(saver.s, saver.s.configFile);
        saves->fetch_add(1);
      }
    }
    while (saves->load() < 0) std::this_thread::yield();
    // Somewhere within the first few saves (a save takes from well under a
    // millisecond to tens of them on a busy disk).
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 30000)(random)));
    ::kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    total += saves->load();

    Program next(c_);
    quib::RecoverInterruptedSaves(next.s, next.s);
    quib::LoadSettings(next.s, next.s.configFile);
    const std::string read = quib::SettingsFileText(next.s.settings);
    if (read == quib::SettingsFileText(a))
      ++oldSeen;
    else if (read == quib::SettingsFileText(b))
      ++newSeen;
    else
      ++lost;
    if (!testsupport::SaveTempFiles(c_).empty()) ++stray;
  }
  munmap(saves, sizeof(std::atomic<long>));
  std::printf("%d kills, %ld saves: %d read a, %d read b, %d lost, %d with a temporary file left\n", kills, total,
              oldSeen, newSeen, lost, stray);
  EXPECT_GE(total, 500) << "the loop must save at least 500 times";
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(stray, 0);
}

}  // namespace
