// One session per drive folder: a second launcher on the drive C of a
// running session says so and ends with status 2, touching nothing; a
// session that was killed leaves nothing that blocks the next one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "host/drive_lock.h"
#include "support/process.h"

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

class DriveLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTempDir("quibdrivelock");
    c_ = dir_ + "/C";
    WriteFile(dir_ + "/quit.txt", "wait 1\nquit\n");
    WriteFile(dir_ + "/long.txt", "wait 100000\nquit\n");
  }
  void TearDown() override { RemoveTree(dir_); }

  int launch(const std::string& script, std::string* out) {
    return testsupport::Run(
        {QUIB_BINARY, "--headless", "--no-sound", "--drive-c", c_, "--script", dir_ + "/" + script, "X"}, out, {},
        60000);
  }
  std::string refusal() const { return "quib: drive C (" + c_ + ") is in use by another session\n"; }

  std::string dir_, c_;
};

TEST_F(DriveLockTest, SecondSessionOnTheSameDriveIsRefused) {
  const std::string log = dir_ + "/first.txt";
  pid_t first =
      Spawn({QUIB_BINARY, "--headless", "--no-sound", "--drive-c", c_, "--script", dir_ + "/long.txt", "X"}, {}, log);
  ASSERT_GT(first, 0);
  // Once the first session has typed its command, it holds the drive.
  // (Seconds on a loaded machine: a minute only when something is wrong.)
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (ReadFile(log).find("C:\\QUIB>QUIB X") == std::string::npos && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_NE(ReadFile(log).find("C:\\QUIB>QUIB X"), std::string::npos) << ReadFile(log);
  const std::string cfg = ReadFile(c_ + "/QUIB/QUIB.CFG");

  std::string out;
  EXPECT_EQ(launch("quit.txt", &out), 2);
  EXPECT_EQ(out, refusal());
  // Another drive C at the same time is no obstacle.
  std::string other;
  EXPECT_EQ(testsupport::Run({QUIB_BINARY, "--headless", "--no-sound", "--drive-c", dir_ + "/D", "--script",
                              dir_ + "/quit.txt", "X"},
                             &other),
            0)
      << other;
  ASSERT_EQ(waitpid(first, nullptr, WNOHANG), 0) << "the first session was still running throughout";
  Kill(first);
  EXPECT_EQ(ReadFile(c_ + "/QUIB/QUIB.CFG"), cfg);
  // With the first one gone, the drive is free again.
  EXPECT_EQ(launch("quit.txt", &out), 0) << out;
}

TEST_F(DriveLockTest, RefusedBeforeAnythingIsWritten) {
  host::DriveLock held;
  std::string error;
  ASSERT_TRUE(held.take(c_, error)) << error;
  std::string out;
  EXPECT_EQ(launch("quit.txt", &out), 2);
  EXPECT_EQ(out, refusal());
  EXPECT_TRUE(fs::is_empty(c_)) << "the refused session seeded nothing";
}

TEST_F(DriveLockTest, KilledSessionDoesNotBlockTheNext) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    host::DriveLock lock;
    std::string error;
    bool ok = lock.take(c_, error);
    char c = ok ? 1 : 0;
    ssize_t w = write(ready[1], &c, 1);
    (void)w;
    for (;;) pause();
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 1);
  std::string out;
  EXPECT_EQ(launch("quit.txt", &out), 2) << "held while the holder lives";
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  EXPECT_EQ(launch("quit.txt", &out), 0) << out;
  EXPECT_TRUE(fs::exists(c_ + "/QUIB/QUIB.EXE")) << "the free drive is seeded as a new one";
}

}  // namespace

namespace {

// Every writable drive is locked like C: a folder another session holds as
// its drive C cannot be mounted writable beside it; read-only it can.
TEST_F(DriveLockTest, AWritableMountOfAHeldFolderIsRefused) {
  host::DriveLock held;
  std::string error;
  ASSERT_TRUE(held.take(c_, error)) << error;
  for (const bool readOnly : {false, true}) {
    std::string out;
    const int status =
        testsupport::Run({QUIB_BINARY, "--headless", "--no-sound", "--drive-c", dir_ + "/OTHER", "--mount",
                          "D=" + c_ + (readOnly ? ",ro" : ""), "--script", dir_ + "/quit.txt", "X"},
                         &out, {}, 60000);
    if (readOnly) {
      EXPECT_EQ(status, 0) << out;
    } else {
      EXPECT_EQ(status, 2);
      EXPECT_EQ(out, "quib: drive D (" + c_ + ") is in use by another session\n");
    }
  }
}

}  // namespace
