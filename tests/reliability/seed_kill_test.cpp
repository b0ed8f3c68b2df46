// The first start killed while it seeds drive C: at every step of the
// seeding, and at random moments of it, hundreds of times. Whenever the
// launcher dies, a plain start afterwards finds the full seed (every
// program and demo module whole, nothing of ours left behind) and reaches
// the main screen; a file the user added meanwhile keeps drive C as the
// user's, without demo modules, and keeps its bytes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "host/session.h"
#include "support/drive_c.h"
#include "support/main_screen.h"
#include "support/process.h"

namespace fs = std::filesystem;

namespace {

// Shards of the kills, so that ctest runs them side by side.
constexpr int kShards = 8;
// Random kills in all, besides one at every step.
constexpr int kRandomKills = 160;

std::vector<std::string> Shipped(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) names.push_back(e.path().filename().string());
  return names;
}

class SeedKill : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    root_ = testsupport::MakeTempDir("quibseedkill");
    c_ = root_ + "/C";
    data_ = host::DefaultDataDir();
  }
  void TearDown() override { testsupport::RemoveTree(root_); }

  void newDrive() {
    testsupport::RemoveTree(c_);
    fs::create_directories(c_);
  }

  // Seeds in a child that kills itself at the start of step `killAt` (0:
  // never); the steps the child took when it was not killed.
  long seedInChild(long killAt) {
    pid_t pid = fork();
    if (pid == 0) {
      long step = 0;
      std::string error;
      const bool ok = host::SeedDriveC(c_, data_, error, [&] {
        if (++step == killAt) raise(SIGKILL);
      });
      _exit(ok ? static_cast<int>(std::min(step, 255L)) : 255);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Seeds in a child killed from outside after `us` microseconds.
  void seedKilledAfter(int us) {
    pid_t pid = fork();
    if (pid == 0) {
      std::string error;
      _exit(host::SeedDriveC(c_, data_, error) ? 0 : 1);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(us));
    ::kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
  }

  // A plain start: the main screen reached, the full seed in place.
  void expectFullSeed(const std::string& what) {
    SCOPED_TRACE(what);
    host::SessionOptions o;
    std::string why;
    ASSERT_TRUE(testsupport::QuibScriptSession(c_, "wait 2\nshot end\nquit\n", o, why)) << why;
    bool shown = false;
    o.onShot = [&](const std::string&, pc::Machine& m) { shown = testsupport::MainScreenShown(m); };
    EXPECT_EQ(host::RunSession(o).exitCode, 0);
    EXPECT_TRUE(shown) << "the main screen was not reached";
    for (const std::string& n : Shipped(data_ + "/QUIB"))
      EXPECT_TRUE(testsupport::ReadFile(c_ + "/QUIB/" + n) == testsupport::ReadFile(data_ + "/QUIB/" + n)) << n;
    for (const std::string& n : Shipped(data_ + "/demo"))
      EXPECT_TRUE(testsupport::ReadFile(c_ + "/" + n) == testsupport::ReadFile(data_ + "/demo/" + n)) << n;
    for (const std::string& dir : {c_, c_ + "/QUIB"})
      for (const auto& e : fs::directory_iterator(dir))
        EXPECT_NE(e.path().filename().string()[0], '.') << "left behind: " << e.path();
  }

  std::string root_, c_, data_;
};

TEST_P(SeedKill, KilledAtEveryStepAndAtRandomThenAPlainStartFindsTheFullSeed) {
  const int shard = GetParam();
  newDrive();
  const long steps = seedInChild(0);
  ASSERT_GT(steps, 20) << "the seeding's steps were not counted";
  int kills = 0;
  for (long k = 1 + shard; k <= steps; k += kShards, ++kills) {
    newDrive();
    EXPECT_EQ(seedInChild(k), -1) << "not killed at step " << k;
    expectFullSeed("killed at step " + std::to_string(k) + " of " + std::to_string(steps));
  }
  // How long a whole seeding takes here, for the random moments.
  newDrive();
  const auto start = std::chrono::steady_clock::now();
  seedInChild(0);
  const int span = static_cast<int>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count());
  std::mt19937 random(static_cast<unsigned>(1000 + shard));
  for (int i = shard; i < kRandomKills; i += kShards, ++kills) {
    newDrive();
    const int us = std::uniform_int_distribution<int>(0, span * 5 / 4)(random);
    seedKilledAfter(us);
    expectFullSeed("killed after " + std::to_string(us) + " us of " + std::to_string(span));
  }
  std::printf("shard %d: %d kills of %ld steps (%d us a seeding)\n", shard, kills, steps, span);
}

INSTANTIATE_TEST_SUITE_P(Shards, SeedKill, ::testing::Range(0, kShards));

TEST(SeedKillUserFile, AFileAddedAfterAKillKeepsTheDriveTheUsers) {
  const std::string root = testsupport::MakeTempDir("quibseeduser");
  const std::string c = root + "/C";
  fs::create_directories(c);
  const std::string data = host::DefaultDataDir();
  // Killed once the first demo module is in place.
  pid_t pid = fork();
  if (pid == 0) {
    std::string error;
    host::SeedDriveC(c, data, error, [&] {
      for (const auto& e : fs::directory_iterator(c))
        if (e.path().filename().string()[0] != '.') raise(SIGKILL);
    });
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  testsupport::WriteFile(c + "/CANON.MOD", "the user's own");
  std::string error;
  ASSERT_TRUE(host::SeedDriveC(c, data, error)) << error;
  EXPECT_EQ(testsupport::ReadFile(c + "/CANON.MOD"), "the user's own");
  EXPECT_TRUE(fs::exists(c + "/QUIB/QUIB.EXE"));
  EXPECT_FALSE(fs::exists(c + "/ODE.MOD") && fs::exists(c + "/MINUET.MOD") && fs::exists(c + "/ELISE.MOD"))
      << "not all demo modules: the drive is the user's";
  testsupport::RemoveTree(root);
}

}  // namespace
