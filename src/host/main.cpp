// quib: the launcher. Sets up drive C, the machine and its host, types
// "QUIB <tail>" at the prompt and runs the session to its end.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "host/drive_lock.h"
#include "host/launcher_args.h"
#include "host/session.h"
#include "host/text_file.h"

namespace {

int Fail(const std::string& msg) {
  std::fprintf(stderr, "quib: %s\n", msg.c_str());
  return 2;
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Where the 8.3 aliases given to long host names are kept between runs.
std::string DefaultStateDir() {
  const std::string xdg = Env("XDG_STATE_HOME");
  if (!xdg.empty()) return xdg + "/quib";
  const std::string home = Env("HOME");
  return (home.empty() ? std::string(".") : home) + "/.local/state/quib";
}

}  // namespace

int main(int argc, char** argv) {
  host::LaunchRequest req;
  std::string error;
  if (!host::ParseLaunchArgs(std::vector<std::string>(argv + 1, argv + argc), {Env("HOME"), Env("XDG_DATA_HOME")}, req,
                             error))
    return Fail(error);
  if (req.action == host::LaunchRequest::Help) {
    std::fputs(host::LaunchUsage().c_str(), stdout);
    return 0;
  }
  if (req.action == host::LaunchRequest::Version) {
    std::fputs(host::LaunchVersion(), stdout);
    return 0;
  }
  host::SessionOptions& o = req.session;
  if (o.stateDir.empty()) o.stateDir = DefaultStateDir();
  if (!req.scriptFile.empty()) {
    std::string text;
    if (req.scriptFile == "-") {
      text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
      if (!host::ReadTextFile(req.scriptFile, text, error)) return Fail(error);
    }
    int line = 0;
    if (!host::ParseScript(text, o.script, line, error)) {
      std::fprintf(stderr, "quib: %s line %d: %s\n", req.scriptFile.c_str(), line, error.c_str());
      return 2;
    }
    o.hasScript = true;
  }
  host::DriveLock lock;
  std::string lockError;
  if (!lock.take(o.driveC, lockError)) return Fail(lockError);
  return host::RunSession(o).exitCode;
}
