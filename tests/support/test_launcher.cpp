// quib_testlauncher: a session like the launcher's with the machine's test
// program MACHTEST known to the interpreter, for the tests that compare the
// window with the headless host on it. Only what those tests pass:
//
//   quib_testlauncher --drive-c DIR --run COMMAND
//                     (--headless --script FILE | --scale N --screenshot-dir DIR)
//                     [--disk-steps FILE] [--kill-after-step N]
//
// The last two are the fault injector of disk_faults.h, for the tests that
// kill a session at every point of a save.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "host/session.h"
#include "pc/machine.h"
#include "support/disk_faults.h"
#include "support/machtest.h"

int main(int argc, char** argv) {
  std::map<std::string, std::string> values;
  bool headless = false;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--headless") {
      headless = true;
    } else if (word.rfind("--", 0) == 0 && i + 1 < argc) {
      values[word] = argv[++i];
    } else {
      std::fprintf(stderr, "quib_testlauncher: unexpected %s\n", word.c_str());
      return 2;
    }
  }
  host::SessionOptions o;
  o.headless = headless;
  o.driveC = values["--drive-c"];
  o.startQuib = false;
  o.firstCommand = values["--run"];
  o.window.screenshotDir = values["--screenshot-dir"];
  if (values.count("--scale")) o.window.scale = std::atoi(values["--scale"].c_str());
  o.programs = {{"MACHTEST", testsupport::MachTestMain}};
  if (values.count("--disk-steps") || values.count("--kill-after-step")) {
    const std::string trace = values["--disk-steps"];
    const long killAfter = std::atol(values["--kill-after-step"].c_str());
    o.onMachine = [trace, killAfter](pc::Machine& m) { testsupport::AttachDiskFaults(m.dos, trace, killAfter); };
  }
  if (values.count("--script")) {
    std::ifstream f(values["--script"], std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    int line = 0;
    std::string error;
    if (!f || !host::ParseScript(text, o.script, line, error)) {
      std::fprintf(stderr, "quib_testlauncher: %s line %d: %s\n", values["--script"].c_str(), line, error.c_str());
      return 2;
    }
    o.hasScript = true;
  }
  if (o.driveC.empty() || o.firstCommand.empty()) {
    std::fprintf(stderr, "quib_testlauncher: needs --drive-c and --run\n");
    return 2;
  }
  return host::RunSession(o).exitCode;
}
