// libFuzzer target for the resume tail: the tail the batch file starts the
// program with (and anything typed in its place). ParseResumeTail either
// refuses it or gives four numbers that read back the same from the tail it
// would write; then QUIB starts with that tail on a drive with three modules
// and a play list, resumes the play run or falls back to the main screen,
// and within a few emulated seconds hands over a 0.bat whose resume line is
// one a later start reads again, or is still running.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "flow/playoff.h"
#include "flow/quib.h"
#include "fuzz_support.h"
#include "pc/machine.h"
#include "support/mod_file.h"

namespace {

// The header and the first row of a pattern: enough for the list.
std::string Mod(const std::string& title) { return testsupport::ModFile(title).size(1084 + 64).str(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A command tail: one line, at most 126 characters.
  std::string tail;
  for (size_t i = 0; i < size && tail.size() < 126; ++i) {
    if (data[i] == '\r' || data[i] == '\n' || data[i] == 0) break;
    tail.push_back(static_cast<char>(data[i]));
  }

  int tune = 0, cursor = 0, next = 0, count = 0;
  const bool parsed = quib::ParseResumeTail(tail, tune, cursor, next, count);
  if (parsed) {
    const std::string again = "S." + std::to_string(tune) + "." + std::to_string(cursor) + "." + std::to_string(next) +
                              "." + std::to_string(count);
    int t2 = 0, c2 = 0, n2 = 0, k2 = 0;
    FUZZ_CHECK(quib::ParseResumeTail(again, t2, c2, n2, k2), "refused its own form " + again);
    FUZZ_CHECK(t2 == tune && c2 == cursor && n2 == next && k2 == count, "read back other numbers: " + again);
  }

  const std::string& root = fuzz::ScratchDir("tail");
  std::filesystem::create_directories(root + "/QUIB");
  fuzz::WriteHostFile(root + "/QUIB/QUIB.EXE", "MZ a built-in program\r\n");
  for (const char* name : {"ALPHA", "BRAVO", "CHARLIE"}) fuzz::WriteHostFile(root + "/" + name + ".MOD", Mod(name));
  fuzz::WriteHostFile(root + "/QUIB/QuibPlay.Lst", "ALPHA\r\nBRAVO\r\nCHARLIE\r\n");

  // A resumed run hands over after its pause (4 s) and the hand-off (2 s).
  // No sound card: the sound paths have targets of their own, and the run
  // is four times faster without rendering the chips.
  fuzz::DeadlineHost host(parsed ? 7'000'000 : 500'000, 1'000'000);
  pc::MachineConfig config;
  config.sound = false;
  pc::Machine m(config, &host);
  m.dos.mount('C', root, false);
  m.dos.changeDir("C:\\QUIB");
  m.dos.programPath = "C:\\QUIB\\QUIB.EXE";
  m.dos.commandTail = tail;
  bool exited = false;
  try {
    quib::QuibMain(m, tail);
  } catch (const pc::ProgramExit&) {
    exited = true;
  } catch (const pc::SessionEnd&) {
  }
  m.dos.closeAll();
  m.shutdown();

  // New files get their DOS names on the host.
  const std::string batch = root + "/QUIB/0.BAT";
  if (std::filesystem::exists(batch)) {
    FUZZ_CHECK(parsed && next >= 1 && next <= count, "a hand-off for tail " + tail);
    const std::string text = fuzz::ReadHostFile(batch);
    const size_t q = text.find("\r\nQuib ");
    FUZZ_CHECK(text.rfind("Echo off\r\nWowii C:\\", 0) == 0 && q != std::string::npos, "0.bat: " + text);
    std::string line = text.substr(q + 7);
    FUZZ_CHECK(line.size() >= 2 && line.substr(line.size() - 2) == "\r\n", "0.bat's last line: " + text);
    line.resize(line.size() - 2);
    int t2 = 0, c2 = 0, n2 = 0, k2 = 0;
    FUZZ_CHECK(quib::ParseResumeTail(line, t2, c2, n2, k2), "0.bat's tail does not read back: " + line);
    FUZZ_CHECK(n2 > next && k2 == count && n2 <= count + 1, "0.bat's tail " + line + " after " + tail);
  } else {
    FUZZ_CHECK(!exited, "the program ended without a hand-off for tail " + tail);
  }
  return 0;
}
