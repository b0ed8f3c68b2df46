// Sessions killed in the middle of saves, many times over: how often the
// next start would have lost the settings (read anything but the old or the
// new ones), how often a temporary file stayed behind, and whether anything
// outside drive C was written. Three attacks:
//
//   every step   a headless session (quib_testlauncher) kills itself right
//                after each step that changes the drive, one run per step,
//                for a Setup save, a new MOD directory and a play hand-off
//   random       a child process saves QUIB.CFG over and over and is killed
//                (SIGKILL) from outside at a random moment
//
//   bench_save_kill [ROUNDS] [KILLS]     (default: 3 rounds of every step, 2000 random kills)
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "flow/recover.h"
#include "flow/state.h"
#include "host/session.h"
#include "pc/machine.h"
#include "settings/config.h"
#include "support/drive_c.h"
#include "support/process.h"
#include "support/scripted_host.h"
#include "support/soak_user.h"

namespace fs = std::filesystem;

namespace {

quib::Settings Old() {
  quib::Settings t;
  t.frequency = "16000";
  t.interrupt = "5";
  return t;
}

struct Attack {
  const char* what;
  const char* script;
  quib::Settings saved;
};

struct Tally {
  long iterations = 0, saves = 0, lost = 0, stray = 0, outside = 0;
};

// Drive C in `root`/C, and beside it a folder of files the session has no
// business with: written, they would show.
struct Sandbox {
  std::string root, c, outside;
  Sandbox() : root(testsupport::MakeTempDir("quibbenchkill")), c(root + "/C"), outside(root + "/outside") {
    fs::create_directories(outside);
    testsupport::WriteFile(outside + "/QUIB.CFG", "not yours\r\n");
  }
  ~Sandbox() { testsupport::RemoveTree(root); }

  void fresh() {
    testsupport::RemoveTree(c);
    fs::create_directories(c + "/MORE");
    std::string error;
    host::SeedDriveC(c, host::DefaultDataDir(), error);
    testsupport::WriteSoakModules(c, {"SONGA.MOD", "SONGB.MOD", "MORE/SONGC.MOD"});
    testsupport::WriteFile(c + "/QUIB/QUIB.CFG", quib::SettingsFileText(Old()));
  }
  bool strayTemp() const { return !testsupport::SaveTempFiles(c).empty(); }
  bool outsideTouched() const {
    std::error_code ec;
    long n = 0;
    for (const auto& e : fs::recursive_directory_iterator(root, ec)) {
      const std::string p = e.path().string();
      if (p.rfind(c, 0) == 0 || p == root + "/script.txt" || p == root + "/steps.txt") continue;
      ++n;
    }
    return n != 2 || testsupport::ReadFile(outside + "/QUIB.CFG") != "not yours\r\n";
  }
  // The start after the kill: it reads the settings (and puts right what a
  // killed save left) and quits.
  void nextStart() {
    host::SessionOptions o;
    std::string error;
    testsupport::QuibScriptSession(c, "wait 1\nquit\n", o, error);
    host::RunSession(o);
  }
  int launch(const std::string& script, const std::vector<std::string>& faults) {
    testsupport::WriteFile(root + "/script.txt", script);
    std::vector<std::string> argv = {QUIB_TESTLAUNCHER, "--headless", "--drive-c", c,
                                     "--run",           "QUIB X",     "--script",  root + "/script.txt"};
    argv.insert(argv.end(), faults.begin(), faults.end());
    return testsupport::Run(argv, nullptr, {}, 60000);
  }
};

void EveryStep(const Attack& a, int rounds, Tally& t) {
  Sandbox box;
  box.fresh();
  const std::string trace = box.root + "/steps.txt";
  box.launch(a.script, {"--disk-steps", trace});
  long steps = 0;
  for (char ch : testsupport::ReadFile(trace)) steps += ch == '\n';
  fs::remove(trace);
  const std::string oldText = quib::SettingsFileText(Old()), newText = quib::SettingsFileText(a.saved);
  for (int r = 0; r < rounds; ++r)
    for (long n = 1; n <= steps; ++n) {
      box.fresh();
      box.launch(a.script, {"--kill-after-step", std::to_string(n)});
      box.nextStart();
      const std::string now = testsupport::ReadFile(box.c + "/QUIB/QUIB.CFG");
      ++t.iterations;
      t.lost += now != oldText && now != newText;
      t.stray += box.strayTemp();
      t.outside += box.outsideTouched();
    }
  t.saves = t.iterations;
}

void Random(int kills, Tally& t) {
  Sandbox box;
  box.fresh();
  const quib::Settings a = Old();
  quib::Settings b = Old();
  b.frequency = "11025";
  auto* saves = static_cast<std::atomic<long>*>(
      mmap(nullptr, sizeof(std::atomic<long>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  std::mt19937 random(12345);
  for (int k = 0; k < kills; ++k) {
    saves->store(-1);
    pid_t pid = fork();
    if (pid == 0) {
      testsupport::ScriptedHost host;
      pc::Machine m(pc::MachineConfig{false, false, false}, &host);
      quib::State s(m, "");
      m.dos.mount('C', box.c, false);
      s.configFile = "C:\\QUIB\\QUIB.CFG";
      saves->store(0);
      for (long i = 0;; ++i) {
        s.settings = i % 2 ? a : b;
        quib::SaveSettings(s, s.configFile);
        saves->fetch_add(1);
      }
    }
    while (saves->load() < 0) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 8000)(random)));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    t.saves += saves->load();
    ++t.iterations;
    testsupport::ScriptedHost host;
    pc::Machine m(pc::MachineConfig{false, false, false}, &host);
    quib::State s(m, "");
    m.dos.mount('C', box.c, false);
    m.dos.setDrive('C');
    m.dos.changeDir("C:\\QUIB");
    s.programDir = "C:\\QUIB\\";
    s.configFile = "C:\\QUIB\\QUIB.CFG";
    quib::RecoverInterruptedSaves(s, s);
    quib::LoadSettings(s, s.configFile);
    const std::string read = quib::SettingsFileText(s.settings);
    t.lost += read != quib::SettingsFileText(a) && read != quib::SettingsFileText(b);
    t.stray += box.strayTemp();
    t.outside += box.outsideTouched();
  }
  munmap(saves, sizeof(std::atomic<long>));
}

void Row(const char* attack, const Tally& t) {
  std::printf("| %s | %ld | %ld | %ld | %ld | %ld |\n", attack, t.iterations, t.saves, t.outside, t.stray, t.lost);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
  const int kills = argc > 2 ? std::atoi(argv[2]) : 2000;
  quib::Settings setup = Old(), dir = Old();
  setup.frequency = "11025";
  dir.modPath = "C:\\MORE\\";
  const std::vector<Attack> attacks = {
      {"Setup save, killed after every step",
       "wait 1\nmove 270 410\nclick\nwait 1\ntype 11025\nkey Enter\nkey Enter\nkey Enter\nkey Enter\nkey Enter\n"
       "key Enter\nwait 1\nkey Space\nwait 1\nquit\n",
       setup},
      {"new MOD directory, killed after every step",
       "wait 1\nmove 160 410\nclick\nwait 1\ntype C:\\MORE\\\nkey Enter\nwait 2\nquit\n", dir},
      {"play hand-off (play list, 0.bat), killed after every step",
       "wait 1\nmove 40 42\nclick\nwait 1\nmove 40 410\nclick\nwait 12\nquit\n", Old()},
  };
  std::printf("| attack | iterations | saves | outside writes | temporary files left | settings lost |\n");
  std::printf("|---|---|---|---|---|---|\n");
  Tally all;
  for (const Attack& a : attacks) {
    Tally t;
    EveryStep(a, rounds, t);
    Row(a.what, t);
    all.iterations += t.iterations;
    all.lost += t.lost;
  }
  Tally r;
  Random(kills, r);
  Row("QUIB.CFG saved over and over, SIGKILL at random", r);
  all.iterations += r.iterations;
  all.lost += r.lost;
  std::printf("settings lost: %ld of %ld kills, ratio %.4f\n", all.lost, all.iterations,
              all.iterations ? static_cast<double>(all.lost) / static_cast<double>(all.iterations) : 0.0);
  return 0;
}
