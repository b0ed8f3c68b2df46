// quib: the launcher. Sets up drive C, the machine and its host, types
// "QUIB <tail>" at the prompt and runs the session to its end.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "common/host_path.h"
#include "host/drive_lock.h"
#include "host/host_os.h"
#include "host/launcher_args.h"
#include "host/session.h"
#include "host/text_file.h"

namespace {

int Fail(const std::string& msg) {
  std::fprintf(stderr, "quib: %s\n", host::Printable(msg).c_str());
  return 2;
}

std::string Env(const char* name) { return host::os::Environment(name); }

// Where the 8.3 aliases given to long host names are kept between runs.
std::string DefaultStateDir() { return host::os::StateHome(Env("XDG_STATE_HOME"), Env("HOME")) + "/quib"; }

// A folder the launcher is to write into, made when it is not there: empty
// when it can be written, else why not.
std::string WhyNotWritable(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(common::HostPath(dir), ec);
  if (ec) return ec.message();
  if (!host::os::CanWrite(dir)) return std::strerror(errno);
  return "";
}

// The aliases are kept only where they can be written; without them, long
// names may get other aliases at the next start, which the user should know.
void SayWhenAliasesCannotBeKept(const std::string& stateDir) {
  const std::string dir = stateDir + "/aliases";
  const std::string why = WhyNotWritable(dir);
  if (!why.empty())
    std::fprintf(stderr, "quib: the DOS aliases cannot be kept in %s (%s); they hold for this session only\n",
                 host::Printable(dir).c_str(), why.c_str());
}

// Every writable drive is locked like drive C, so that no two sessions
// write the same folder; a folder mounted twice is locked once.
bool LockWritableDrives(const host::SessionOptions& o, std::vector<std::unique_ptr<host::DriveLock>>& locks,
                        std::string& error) {
  std::vector<std::string> locked;
  auto lock = [&](const std::string& dir, char letter) {
    const std::string real = host::os::Resolved(dir);
    for (const std::string& l : locked)
      if (l == real) return true;
    locked.push_back(real);
    locks.push_back(std::make_unique<host::DriveLock>());
    return locks.back()->take(dir, error, letter);
  };
  if (!lock(o.driveC, 'C')) return false;
  for (const host::Mount& mt : o.mounts)
    if (!mt.readOnly && !lock(mt.dir, mt.letter)) return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  host::LaunchRequest req;
  std::string error;
  if (!host::ParseLaunchArgs(host::os::Arguments(argc, argv), {Env("HOME"), Env("XDG_DATA_HOME")}, req, error))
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
    if (!host::ReadTextFile(req.scriptFile, text, error)) return Fail(error);
    int line = 0;
    if (!host::ParseScript(text, o.script, line, error))
      return Fail(req.scriptFile + " line " + std::to_string(line) + ": " + error);
    o.hasScript = true;
  }
  if (!o.window.dumpFramesDir.empty()) {
    const std::string why = WhyNotWritable(o.window.dumpFramesDir);
    if (!why.empty()) return Fail("cannot write frames to " + o.window.dumpFramesDir + ": " + why);
  }
  std::vector<std::unique_ptr<host::DriveLock>> locks;
  if (!LockWritableDrives(o, locks, error)) return Fail(error);
  SayWhenAliasesCannotBeKept(o.stateDir);
  return host::RunSession(o).exitCode;
}
