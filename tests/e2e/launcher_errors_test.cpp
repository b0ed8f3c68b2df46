// The launcher's errors: a script it cannot read, a recording it cannot
// write or that fills up. Each is one line on stderr and a non-zero exit,
// never an abort; a recording that stops early still plays.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host/wav.h"
#include "support/process.h"

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

// Starts the real launcher with arguments or surroundings that make something fail, then checks
// its exit status, its messages or the file it leaves. Each test has its own temporary folder for
// the drive, the scripts and the recordings, removed afterwards. Some tests compare the whole
// output, so that no other line may appear; others pass it through ErrorLines, because a session's
// own text may stand beside the message.
class LauncherErrors : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTempDir("quiblaunchererr");
    WriteFile(dir_ + "/quit.txt", "wait 1\nquit\n");
  }
  void TearDown() override { RemoveTree(dir_); }
  std::vector<std::string> quib(const std::vector<std::string>& extra) const {
    std::vector<std::string> argv = {QUIB_BINARY, "--headless", "--drive-c", dir_ + "/C"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return argv;
  }
  std::string dir_;
};

// Cuts the output at its newlines and keeps the lines that begin with "quib:", in order and with
// repeats, so a message said twice fails a comparison with one line. Text after the last newline
// is dropped.
std::vector<std::string> ErrorLines(const std::string& out) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t nl; (nl = out.find('\n', at)) != std::string::npos; at = nl + 1)
    if (out.compare(at, 5, "quib:") == 0) lines.push_back(out.substr(at, nl - at));
  return lines;
}

TEST_F(LauncherErrors, WhatCannotBeUsedIsOneLineAndStatusTwo) {
  fs::create_directories(dir_ + "/folder.wav");
  struct Case {
    std::vector<std::string> args;
    std::string line;
  };
  // The expected texts include the system's own reason for each failure. /dev/zero never reaches
  // an end, so that case finishes only if reading stops at the limit. /dev/full opens normally and
  // fails on writing.
  const std::vector<Case> cases = {
      {{"--script", dir_}, "quib: cannot read " + dir_ + ": Is a directory"},
      {{"--script", dir_ + "/none.txt"}, "quib: cannot read " + dir_ + "/none.txt: No such file or directory"},
      {{"--script", dir_ + "/quit.txt", "--record", dir_ + "/no/such/x.wav"},
       "quib: cannot write " + dir_ + "/no/such/x.wav: No such file or directory"},
      {{"--script", dir_ + "/quit.txt", "--record", dir_ + "/folder.wav"},
       "quib: cannot write " + dir_ + "/folder.wav: Is a directory"},
      {{"--script", dir_ + "/quit.txt", "--record", "/dev/full"},
       "quib: cannot write /dev/full: No space left on device"},
      {{"--script", "/dev/zero"}, "quib: /dev/zero is larger than 4 MiB: not a script"},
      {{"--script", dir_ + "/escape.txt"},
       "quib: " + dir_ + "/escape.txt line 2: unknown command '\\x1B[2j\\x1B]0;owned\\x07'"},
      {{"--script", dir_ + "/quit.txt", "--dump-frames", "/proc/frames"},
       "quib: cannot write frames to /proc/frames: No such file or directory"},
  };
  // The file has to exist before the loop runs its case. Its second line holds raw terminal
  // control bytes, and the message must show them as text: byte 1b comes out as the four
  // characters \x1B.
  WriteFile(dir_ + "/escape.txt", "wait 1\n\x1b[2J\x1b]0;owned\x07\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string out;
    EXPECT_EQ(testsupport::Run(quib(c.args), &out), 2);
    EXPECT_EQ(out, c.line + "\n") << "the one line and nothing else: no session ran";
  }
}

TEST_F(LauncherErrors, NoDisplayIsAnErrorNotASessionInAWindowNobodySees) {
  // No X server on that display and no other: SDL would fall back to its
  // offscreen driver and the session would run unseen, for ever.
  const std::string display = ":" + std::to_string(900 + getpid() % 90);
  // The process id picks a display from :900 to :989; id 12345 gives 15, so :915. substr(1) drops
  // the colon to form the socket name X915, which must not exist.
  ASSERT_FALSE(fs::exists("/tmp/.X11-unix/X" + display.substr(1)));
  std::string out;
  const int status = testsupport::Run({"env", "-u", "WAYLAND_DISPLAY", "-u", "SDL_VIDEODRIVER", "DISPLAY=" + display,
                                       "SDL_AUDIODRIVER=dummy", QUIB_BINARY, "--drive-c", dir_ + "/C", "X"},
                                      &out, {}, 30000);
  EXPECT_EQ(status, 2) << out;
  EXPECT_EQ(ErrorLines(out), std::vector<std::string>{"quib: cannot open a window: no display could be reached (is "
                                                      "DISPLAY or WAYLAND_DISPLAY set?)"})
      << out;
}

TEST_F(LauncherErrors, NoDisplayWithoutARuntimeFolderIsOurOneLineAlone) {
  // Nothing of the libraries' own before ours: without XDG_RUNTIME_DIR
  // Wayland's library complained on stderr at every try.
  const std::string display = "DISPLAY=:" + std::to_string(900 + getpid() % 90);
  for (const std::vector<std::string>& env :
       {std::vector<std::string>{"env", "-u", "XDG_RUNTIME_DIR", display},
        std::vector<std::string>{"env", "-u", "XDG_RUNTIME_DIR", "-u", "DISPLAY"}}) {
    std::vector<std::string> argv = {"env", "-u", "WAYLAND_DISPLAY", "-u", "SDL_VIDEODRIVER"};
    // The inner "env" is skipped because argv already begins with one. The -u options have to come
    // before the first NAME=value, as env reads what follows the assignments as the program to
    // run.
    argv.insert(argv.end(), env.begin() + 1, env.end());
    argv.push_back("SDL_AUDIODRIVER=dummy");
    for (const std::string& a : {std::string(QUIB_BINARY), std::string("--drive-c"), dir_ + "/C", std::string("X")})
      argv.push_back(a);
    std::string out;
    EXPECT_EQ(testsupport::Run(argv, &out, {}, 30000), 2) << out;
    EXPECT_EQ(out, "quib: cannot open a window: no display could be reached (is DISPLAY or WAYLAND_DISPLAY set?)\n");
  }
}

TEST_F(LauncherErrors, AliasesThatCannotBeKeptAreSaidOnceAndWhere) {
  std::string out;
  // /dev/null is not a folder, so nothing can be created below it, even by root. The session must
  // still run to its end with status 0.
  EXPECT_EQ(testsupport::Run({"env", "XDG_STATE_HOME=/dev/null/state", QUIB_BINARY, "--headless", "--drive-c",
                              dir_ + "/C", "--script", dir_ + "/quit.txt", "X"},
                             &out),
            0);
  EXPECT_EQ(ErrorLines(out), std::vector<std::string>{"quib: the DOS aliases cannot be kept in "
                                                      "/dev/null/state/quib/aliases (Not a directory); they hold for "
                                                      "this session only"})
      << out;
}

TEST_F(LauncherErrors, RecordingThatFillsUpSaysSoWhenItFailsAndKeepsWhatFitted) {
  // A file size limit of 400 KiB: about 2.3 s of sound. The drive is
  // seeded before, without the limit.
  ASSERT_EQ(testsupport::Run(quib({"--script", dir_ + "/quit.txt", "X"})), 0);
  WriteFile(dir_ + "/long.txt", "wait 8\nquit\n");
  const std::string wav = dir_ + "/rec.wav";
  // With XFSZ ignored, which exec passes on, a write past the limit fails with an error instead of
  // killing the launcher. exec also makes the launcher's exit status the one that Run sees.
  std::string cmd = "trap '' XFSZ; ulimit -f 400; exec";
  for (const std::string& a : quib({"--script", dir_ + "/long.txt", "--record", wav, "X"})) cmd += " '" + a + "'";
  std::string out;
  EXPECT_EQ(testsupport::Run({"bash", "-c", cmd}, &out), 1);
  EXPECT_EQ(ErrorLines(out), std::vector<std::string>{"quib: recording to " + wav + " failed: File too large"});
  std::vector<int16_t> samples;
  int rate = 0;
  ASSERT_TRUE(host::ReadWav(wav, samples, rate)) << "what fitted is a WAV file";
  // Two samples make one stereo frame of 4 bytes, so 400 KiB hold about 102400 frames; the check
  // asks for 88200, two whole seconds.
  EXPECT_GE(samples.size() / 2, 2u * 44100) << "its header counts the whole seconds written";
}

TEST_F(LauncherErrors, KilledWhileRecordingLeavesAPlayableFile) {
  WriteFile(dir_ + "/long.txt", "wait 100000\nquit\n");
  const std::string wav = dir_ + "/rec.wav";
  pid_t pid = Spawn(quib({"--script", dir_ + "/long.txt", "--record", wav, "X"}), {}, dir_ + "/log.txt");
  ASSERT_GT(pid, 0);
  // Three seconds of sound and more on disk, then killed.
  // (Seconds on a loaded machine: a minute only when something is wrong.)
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // file_size throws when the file is missing, so exists is asked first. The target is 3 x 44100 x
  // 4 = 529200 bytes.
  while ((!fs::exists(wav) || fs::file_size(wav) < 3u * 44100 * 4) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_GE(fs::file_size(wav), 3u * 44100 * 4);
  // SIGKILL cannot be caught, so the launcher gets no chance to complete the header on its way
  // out. Waiting for it ensures that it has ended before the file is read.
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  std::vector<int16_t> samples;
  int rate = 0;
  ASSERT_TRUE(host::ReadWav(wav, samples, rate));
  EXPECT_EQ(rate, 44100);
  EXPECT_GE(samples.size() / 2, 2u * 44100) << "at most the last second is missing from the header";
}

}  // namespace
