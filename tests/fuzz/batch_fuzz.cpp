// libFuzzer target for the command interpreter's batch files: a .BAT of any
// bytes, started with a tail, runs line by line (echo, redirection, drive and
// folder changes, DEL, TYPE, DIR, other batch files, programs) and ends,
// within a bounded run, without touching anything outside its drives.
//
// Drive C holds C:\QUIB with MACHTEST.EXE, QUIB.EXE, WOWII.EXE and the batch
// FUZZ.BAT; drive D is a read-only folder with one file. QUIB and WOWII are
// registered as small programs that print their tails; MACHTEST is the real
// one (its interactive mode ends when the session's poll budget runs out).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz_support.h"
#include "pc/machine.h"
#include "shell/interpreter.h"
#include "support/machtest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The input is the batch file; its first line also serves as the tail it
  // is started with (at most 40 bytes of it).
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string tail = bytes.substr(0, std::min<size_t>(bytes.find_first_of("\r\n"), 40));

  const std::string& root = fuzz::ScratchDir("batch");
  std::filesystem::create_directories(root + "/C/QUIB");
  std::filesystem::create_directories(root + "/C/MODS");
  std::filesystem::create_directories(root + "/D");
  for (const char* prog : {"MACHTEST.EXE", "QUIB.EXE", "WOWII.EXE"})
    fuzz::WriteHostFile(root + "/C/QUIB/" + prog, "MZ a built-in program\r\n");
  fuzz::WriteHostFile(root + "/C/QUIB/FUZZ.BAT", bytes);
  fuzz::WriteHostFile(root + "/C/MODS/SONG.MOD", "a module\r\n");
  fuzz::WriteHostFile(root + "/D/README.TXT", "read only\r\n");

  // 10 emulated seconds or 600 polls: every program that waits ends, and
  // so does a batch file that starts itself (a poll at each round).
  fuzz::DeadlineHost host(10'000'000, 600);
  pc::MachineConfig config;
  config.sound = false;
  pc::Machine m(config, &host);
  m.dos.mount('C', root + "/C", false);
  m.dos.mount('D', root + "/D", true);
  m.dos.changeDir("C:\\QUIB");
  shell::Interpreter shell(m);
  shell.registerProgram("MACHTEST", testsupport::MachTestMain);
  auto echoTail = [](pc::Machine& mm, const std::string& t) {
    mm.print("tail: " + t + "\r\n");
    return 0;
  };
  shell.registerProgram("QUIB", echoTail);
  shell.registerProgram("WOWII", echoTail);

  try {
    shell.runTyped("FUZZ " + tail);
  } catch (const pc::SessionEnd&) {
    // EXIT, or the poll budget ran out.
  }
  m.shutdown();
  m.dos.closeAll();

  // Nothing was written outside drive C (drive D is read-only).
  FUZZ_CHECK(fuzz::ReadHostFile(root + "/D/README.TXT") == "read only\r\n", "the read-only drive was changed");
  size_t entries = 0;
  for (auto it = std::filesystem::directory_iterator(root); it != std::filesystem::directory_iterator(); ++it)
    ++entries;
  FUZZ_CHECK(entries == 2, "something was written beside the drives' folders");
  return 0;
}
