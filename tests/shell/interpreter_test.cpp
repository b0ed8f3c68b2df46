#include <gtest/gtest.h>

#include <filesystem>

#include "host/session.h"
#include "host/wav.h"
#include "pc/machine.h"
#include "support/machtest.h"
#include "support/mod_file.h"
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
  ShellRun r = RunShell(
      "A one", {{"A.BAT", "@echo off\r\necho in a %1\r\nB two\r\necho never\r\n"}, {"B.BAT", "echo in b %1\r\n"}});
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
  ShellRun r = RunShell("GO", {{"GO.BAT",
                                "@echo off\r\necho one> OUT.TXT\r\ntype OUT.TXT >> OUT.TXT\r\n"
                                "type OUT.TXT\r\n"}});
  std::vector<std::string> want = {"C:\\QUIB>GO", "one", "one"};
  EXPECT_EQ(r.result.transcript, want);
  RemoveTree(r.dir);
}

}  // namespace

namespace {

// A program that starts a second of a 500 Hz square wave from its own
// memory, lets 100 ms of it play and ends; the session goes on at the
// prompt.
int PlayAndLeave(pc::Machine& m, const std::string&) {
  constexpr size_t kLength = 10000;
  std::vector<uint8_t> wave;
  for (size_t i = 0; i < kLength; ++i) wave.push_back(i / 10 % 2 ? 36 : 220);
  m.sb.setDma(wave.data(), wave.size());
  // Speaker on, 10 kHz, the whole wave by DMA.
  for (uint8_t b :
       {0xD1, 0x40, 156, 0x14, static_cast<int>((kLength - 1) & 0xFF), static_cast<int>((kLength - 1) >> 8)}) {
    m.out8(0x22C, b);
  }
  m.sleepUntil(m.clock.now() + 100000);
  return 0;
}

// Sign changes of the left channel in frames [from, to).
int Crossings(const std::vector<int16_t>& s, size_t from, size_t to) {
  int n = 0;
  for (size_t f = from + 1; f < to && 2 * f < s.size(); ++f) n += (s[2 * f] < 0) != (s[2 * f - 2] < 0);
  return n;
}

TEST(Interpreter, AProgramsSoundEndsWithTheProgram) {
  // Its memory goes with it: the card plays nothing of it afterwards (what
  // is left is the output's filters settling, without a crossing).
  const std::string dir = MakeTempDir("quibshellsound");
  fs::create_directories(dir + "/C/QUIB");
  WriteFile(dir + "/C/QUIB/BEEP.EXE", "MZ test\r\n");
  host::SessionOptions o;
  o.driveC = dir + "/C";
  o.headless = true;
  o.startQuib = false;
  o.firstCommand = "BEEP";
  o.echoTranscript = false;
  o.recordFile = dir + "/out.wav";
  o.programs = {{"BEEP", PlayAndLeave}};
  int line;
  std::string err;
  ASSERT_TRUE(host::ParseScript("wait 1\n", o.script, line, err));
  o.hasScript = true;
  host::RunSession(o);
  std::vector<int16_t> s;
  int rate = 0;
  ASSERT_TRUE(host::ReadWav(dir + "/out.wav", s, rate));
  ASSERT_GE(s.size(), 2u * 44100);
  EXPECT_GE(Crossings(s, 0, 4410), 90) << "the tone while the program ran";
  EXPECT_LE(Crossings(s, 4410 + 441, 44100), 1) << "after its end";
  RemoveTree(dir);
}

// ---- The long output a program may ask for ----

namespace longoutput {

// Asks the machine for a long output, then ends as its tail says.
int Ask(pc::Machine& m, const std::string& tail) {
  m.mixer.setLongOutput(true);
  if (tail.find("exit") != std::string::npos) m.exitProgram(3);
  return 0;
}

// Prints which output the machine has been asked for.
int Probe(pc::Machine& m, const std::string&) {
  m.printError(m.mixer.longOutput() ? "long\r\n" : "quick\r\n");
  return 0;
}

}  // namespace longoutput

TEST(Interpreter, AProgramsLongOutputEndsWithTheProgram) {
  const std::string dir = MakeTempDir("quiblongout");
  fs::create_directories(dir + "/C/QUIB");
  for (const char* name : {"ASK.EXE", "PROBE.EXE"}) WriteFile(dir + "/C/QUIB/" + name, "MZ test\r\n");
  // A song of 32 rows (about four seconds) for WOWII.
  std::vector<int8_t> square;
  for (int i = 0; i < 32; ++i) square.push_back(static_cast<int8_t>(i < 16 ? 64 : -64));
  ModFile song("long output");
  song.sample(1, "square", square, 64, 0, 16).emptySamplesLoopOneWord();
  for (int r = 0; r < 32; r += 4) song.cell(r, 0, 1, 428);
  WriteFile(dir + "/C/QUIB/SONG.MOD", song.breakAt(31).str());
  WriteFile(dir + "/C/QUIB/RUN.BAT",
            "Echo off\r\n"
            "PROBE\r\n"
            "ASK return\r\n"
            "PROBE\r\n"
            "ASK exit\r\n"
            "PROBE\r\n"
            "Wowii C:\\QUIB\\SONG.MOD /H:22000 /I:7 /B:31000 /PRO >nul\r\n"
            "PROBE\r\n");
  host::SessionOptions o;
  o.driveC = dir + "/C";
  o.startQuib = false;
  o.firstCommand = "RUN";
  o.echoTranscript = false;
  o.programs = {{"ASK", longoutput::Ask}, {"PROBE", longoutput::Probe}};
  // Two looks while the song plays: the player has asked.
  std::vector<std::string> whilePlaying;
  o.onShot = [&](const std::string&, pc::Machine& m) {
    whilePlaying.push_back(m.mixer.longOutput() ? "long" : "quick");
  };
  int line;
  std::string err;
  ASSERT_TRUE(host::ParseScript("wait 1\nshot a.png\nwait 1\nshot b.png\nwait 4\n", o.script, line, err)) << err;
  o.hasScript = true;
  const host::SessionResult r = host::RunSession(o);
  const std::vector<std::string> want = {"C:\\QUIB>RUN", "C:\\QUIB>Echo off", "quick", "quick", "quick", "quick"};
  EXPECT_EQ(r.transcript, want);
  EXPECT_EQ(whilePlaying, (std::vector<std::string>{"long", "long"}));
  RemoveTree(dir);
}

}  // namespace

namespace {

// A program's window title (interrupt 2Fh function 168Eh) is its own: the
// interpreter clears it when the program ends, however it ends.
TEST(Interpreter, AProgramsWindowTitleEndsWithTheProgram) {
  const std::string dir = MakeTempDir("quibshelltitle");
  fs::create_directories(dir + "/C/QUIB");
  WriteFile(dir + "/C/QUIB/TITLED.EXE", "MZ test\r\n");
  host::SessionOptions o;
  o.driveC = dir + "/C";
  o.headless = true;
  o.startQuib = false;
  o.firstCommand = "TITLED";
  o.echoTranscript = false;
  std::string during, after = "unset";
  o.programs = {{"TITLED", [&](pc::Machine& m, const std::string&) {
                   m.setWindowTitle("Lorn Vale.mod");
                   during = m.windowTitle();
                   m.exitProgram(0);
                   return 0;
                 }}};
  int line;
  std::string err;
  ASSERT_TRUE(host::ParseScript("wait 1\nshot x.png\n", o.script, line, err));
  o.hasScript = true;
  o.onShot = [&](const std::string&, pc::Machine& m) { after = m.windowTitle(); };
  host::RunSession(o);
  EXPECT_EQ(during, "Lorn Vale.mod");
  EXPECT_EQ(after, "");
  RemoveTree(dir);
}

}  // namespace
