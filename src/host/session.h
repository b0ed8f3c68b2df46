// A session: the machine, its drives, the command interpreter and the host
// that presents it, from start to end. The launcher runs one; tests run as
// many as they like in one process.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/drive_seed.h"
#include "host/script.h"
#include "host/window_options.h"

namespace pc {
class Machine;
}
namespace shell {
class Interpreter;
}

namespace host {

struct Mount {
  char letter = 'H';
  std::string dir;
  bool readOnly = false;
};

struct SessionOptions {
  std::string driveC;         // host folder of drive C:
  std::vector<Mount> mounts;  // further drives
  bool headless = true;
  bool hasScript = false;
  Script script;           // with hasScript
  std::string recordFile;  // --record
  // Without `headless`. Its place is kept in `stateDir` and its sound
  // follows `sound`: the session fills those two in.
  WindowOptions window;
  bool mouse = true;
  bool sound = true;
  std::string tail;  // command tail of the first QUIB run
  // --mods: the MOD directory for this start ("M:\\"), written into
  // QUIB.CFG as the directory dialog would; the one it replaced is put back
  // at the end unless the user chose another meanwhile.
  std::string startModPath;
  // Files of the --mods folder (host names) to play at once, as the songs of
  // a play run; the tail then starts it.
  std::vector<std::string> openFiles;
  bool startQuib = true;       // false: start at the prompt with `firstCommand`
  std::string firstCommand;    // typed at the prompt instead of "QUIB tail"
  bool echoTranscript = true;  // headless: text-screen lines to stdout
  std::string dataDir;         // generated data files (default: the build's)
  std::string stateDir;        // the DOS aliases given and the window's place are kept here ("": for this session only)
  // Tests: called at every `shot` line with its file name and the machine,
  // instead of writing the PNG file, so that pixels can be probed in place.
  std::function<void(const std::string& file, pc::Machine& m)> onShot;
  // Tests: called once the machine is built, before anything runs on it
  // (to attach a fault injector to its DOS, for instance).
  std::function<void(pc::Machine& m)> onMachine;
  // Tests: called before each step of seeding drive C that changes it.
  SeedStep onSeedStep;
  // Programs the interpreter knows besides QUIB and WOWII (a later one of
  // the same name wins), by name.
  std::vector<std::pair<std::string, std::function<int(pc::Machine&, const std::string& tail)>>> programs;
};

struct SessionResult {
  int exitCode = 0;
  std::vector<std::string> transcript;  // every completed text-screen line
};

// Runs a whole session.
SessionResult RunSession(const SessionOptions& options);

// The folder of the generated data files of this build.
std::string DefaultDataDir();

}  // namespace host
