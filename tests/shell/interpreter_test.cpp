#include <gtest/gtest.h>

#include <filesystem>

#include "host/session.h"
#include "pc/machine.h"
#include "support/machtest.h"
#include "support/process.h"

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

struct ShellRun {
  std::string dir;
  host::SessionResult result;
};

// Runs a headless session that types `command` at the prompt of C:\QUIB,
// with MACHTEST.EXE and the given files in C:\QUIB.
ShellRun RunShell(const std::string& command, const std::vector<std::pair<std::string, std::string>>& files,
                  const std::string& script = "wait 1\n") {
  ShellRun r;
  r.dir = MakeTempDir("quibshell");
  fs::create_directories(r.dir + "/C/QUIB");
  WriteFile(r.dir + "/C/QUIB/MACHTEST.EXE", "MZ test\r\n");
  for (const auto& f : files) WriteFile(r.dir + "/C/QUIB/" + f.first, f.second);
  host::SessionOptions o;
  o.driveC = r.dir + "/C";
  o.headless = true;
  o.startQuib = false;
  o.firstCommand = command;
  o.echoTranscript = false;
  o.programs = {{"MACHTEST", testsupport::MachTestMain}};
  int line;
  std::string err;
  EXPECT_TRUE(host::ParseScript(script, o.script, line, err));
  o.hasScript = true;
  r.result = host::RunSession(o);
  return r;
}

TEST(Interpreter, RunsABatchFileOfTheTestProgramWithItsTail) {
  ShellRun r = RunShell("RUN first", {{"RUN.BAT",
                                       "Echo off\r\n"
                                       "MACHTEST TEXT %1\r\n"
                                       "MACHTEST TEXT hidden >nul\r\n"
                                       "NoSuchProgram\r\n"}});
  EXPECT_EQ(r.result.exitCode, 0);
  std::vector<std::string> want = {"C:\\QUIB>RUN first", "C:\\QUIB>Echo off", "MACHTEST tail: TEXT first",
                                   "Bad command or file name"};
  EXPECT_EQ(r.result.transcript, want);
  RemoveTree(r.dir);
}

TEST(Interpreter, ReadsCommandsLeftInTheKeyboardBuffer) {
  // The script types at the prompt, as a program's keystrokes would arrive.
  ShellRun r = RunShell("MACHTEST TEXT a", {}, "wait 0.5\ntype MACHTEST TEXT b\nkey Enter\nwait 0.5\n");
  std::vector<std::string> want = {"C:\\QUIB>MACHTEST TEXT a", "MACHTEST tail: TEXT a", "C:\\QUIB>MACHTEST TEXT b",
                                   "MACHTEST tail: TEXT b"};
  EXPECT_EQ(r.result.transcript, want);
  RemoveTree(r.dir);
}

TEST(Interpreter, UnknownCommandsAndInternalOnes) {
  ShellRun r = RunShell("GO", {{"GO.BAT", "echo hello there\r\n@echo off\r\nkill.exe\r\nver >nul\r\necho done\r\n"}});
  std::vector<std::string> want = {"C:\\QUIB>GO", "C:\\QUIB>echo hello there", "hello there",
                                   "Bad command or file name", "done"};
  EXPECT_EQ(r.result.transcript, want);
  RemoveTree(r.dir);
}

}  // namespace

namespace {

TEST(Interpreter, QuittingTheFrontEndLeavesKillExeForThePrompt) {
  // Esc on the main screen: the program ends and the prompt receives the
  // keystrokes it left, which name a program this machine does not have.
  std::string dir = MakeTempDir("quibquit");
  host::SessionOptions o;
  o.driveC = dir + "/C";
  o.headless = true;
  o.tail = "X";
  o.echoTranscript = false;
  o.programs = {{"MACHTEST", testsupport::MachTestMain}};
  int line;
  std::string err;
  ASSERT_TRUE(host::ParseScript("wait 2\nkey Esc\nwait 4\n", o.script, line, err));
  o.hasScript = true;
  host::SessionResult r = host::RunSession(o);
  EXPECT_EQ(r.exitCode, 0);
  ASSERT_GE(r.transcript.size(), 3u);
  EXPECT_EQ(r.transcript[0], "C:\\QUIB>QUIB X");
  EXPECT_EQ(r.transcript[r.transcript.size() - 2], "C:\\QUIB>Kill.exe");
  EXPECT_EQ(r.transcript.back(), "Bad command or file name");
  RemoveTree(dir);
}

}  // namespace

namespace {

TEST(Interpreter, ABatchFileNamedInABatchFileTakesOverAndDoesNotReturn) {
  ShellRun r = RunShell("A one", {{"A.BAT", "@echo off\r\necho in a %1\r\nB two\r\necho never\r\n"},
                                  {"B.BAT", "echo in b %1\r\n"}});
  std::vector<std::string> want = {"C:\\QUIB>A one", "in a one", "in b two"};
  EXPECT_EQ(r.result.transcript, want);
  RemoveTree(r.dir);
}

TEST(Interpreter, ABatchFileThatStartsItselfRunsUntilTheSessionEnds) {
  // An endless chain, as DOS runs it: round after round, each hand-over a
  // moment of time, until the script is over (this once overflowed the
  // stack by nesting a level deeper every round).
  ShellRun r = RunShell("LOOP", {{"LOOP.BAT", "@echo round\r\n@LOOP\r\n"}}, "wait 5\n");
  ASSERT_GE(r.result.transcript.size(), 1000u);
  EXPECT_EQ(r.result.transcript[0], "C:\\QUIB>LOOP");
  for (size_t i = 1; i < r.result.transcript.size(); ++i) ASSERT_EQ(r.result.transcript[i], "round") << i;
  RemoveTree(r.dir);
}

}  // namespace

namespace {

TEST(Interpreter, TypeAppendedToItsOwnFileCopiesItOnce) {
  // The file grows while TYPE reads it; TYPE shows what it held at the start.
  ShellRun r = RunShell("GO", {{"GO.BAT", "@echo off\r\necho one> OUT.TXT\r\ntype OUT.TXT >> OUT.TXT\r\n"
                                          "type OUT.TXT\r\n"}});
  std::vector<std::string> want = {"C:\\QUIB>GO", "one", "one"};
  EXPECT_EQ(r.result.transcript, want);
  RemoveTree(r.dir);
}

}  // namespace
