// quib: the launcher. Sets up drive C, the machine and its host, types
// "QUIB <tail>" at the prompt and runs the session to its end.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "host/drive_lock.h"
#include "host/session.h"

namespace {

const char kUsage[] =
    "usage: quib [OPTIONS] [TAIL]\n"
    "  --drive-c DIR       host folder that is drive C: (default: $XDG_DATA_HOME/quib/C)\n"
    "  --mount L=DIR[,ro]  another drive letter on a host folder (repeatable); H: is $HOME, read-only\n"
    "  --headless          no window and no sound device; emulated time\n"
    "  --script FILE       drive the session from FILE; \"-\" reads standard input\n"
    "  --record FILE.wav   write everything the machine sounds to a WAV file\n"
    "  --scale N | --fullscreen   window size\n"
    "  --no-mouse          the machine has no mouse driver\n"
    "  --no-sound          the machine has no sound card and no FM chip\n"
    "  TAIL                the command tail of the first program run (e.g. S.1.7.2.3)\n";

int Fail(const std::string& msg) {
  std::fprintf(stderr, "quib: %s\n", msg.c_str());
  return 2;
}

std::string DefaultDriveC() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg) return std::string(xdg) + "/quib/C";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.local/share/quib/C";
}

}  // namespace

int main(int argc, char** argv) {
  host::SessionOptions o;
  o.headless = false;
  std::string scriptFile;
  bool mountedH = false;
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    if (!tail.empty() || (a.empty() || a[0] != '-') || a == "-") {
      // The tail: this word and every one after it.
      tail += (tail.empty() ? "" : " ") + a;
      continue;
    }
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--drive-c") {
      if (!value(o.driveC) || o.driveC.empty()) return Fail("--drive-c needs a folder");
    } else if (a == "--mount") {
      std::string spec;
      if (!value(spec)) return Fail("--mount needs L=DIR[,ro]");
      if (spec.size() < 3 || spec[1] != '=' || !std::isalpha(static_cast<unsigned char>(spec[0])))
        return Fail("--mount needs L=DIR[,ro], not '" + spec + "'");
      host::Mount mt;
      mt.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(spec[0])));
      mt.dir = spec.substr(2);
      if (mt.dir.size() > 3 && mt.dir.compare(mt.dir.size() - 3, 3, ",ro") == 0) {
        mt.readOnly = true;
        mt.dir.resize(mt.dir.size() - 3);
      }
      if (mt.letter == 'C') return Fail("drive C: is set with --drive-c");
      if (access(mt.dir.c_str(), R_OK | X_OK) != 0) return Fail("cannot use " + mt.dir + " as drive " + mt.letter + ":");
      if (mt.letter == 'H') mountedH = true;
      o.mounts.push_back(mt);
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--script") {
      if (!value(scriptFile) || scriptFile.empty()) return Fail("--script needs a file");
    } else if (a == "--record") {
      if (!value(o.recordFile) || o.recordFile.empty()) return Fail("--record needs a file");
    } else if (a == "--scale") {
      std::string n;
      if (!value(n)) return Fail("--scale needs a number");
      char* end = nullptr;
      long s = std::strtol(n.c_str(), &end, 10);
      if (*end || s < 1 || s > 16) return Fail("--scale needs a whole number from 1 to 16");
      o.scale = static_cast<int>(s);
    } else if (a == "--fullscreen") {
      o.fullscreen = true;
    } else if (a == "--no-mouse") {
      o.mouse = false;
    } else if (a == "--no-sound") {
      o.sound = false;
    } else if (a == "--run") {
      // For tests of the machine: type this command at the prompt instead.
      if (!value(o.firstCommand)) return Fail("--run needs a command");
      o.startQuib = false;
    } else if (a == "--report-first-frame") {
      // For the start-up benchmark: the window prints when its first
      // picture is shown and when the program first waits for input.
      o.reportStartup = true;
    } else if (a == "--dump-frames") {
      // For tests of the window: every picture it presents, as a PNG file.
      if (!value(o.dumpFramesDir) || o.dumpFramesDir.empty()) return Fail("--dump-frames needs a folder");
    } else if (a == "--screenshot-dir") {
      if (!value(o.screenshotDir)) return Fail("--screenshot-dir needs a folder");
    } else if (a == "--") {
      for (++i; i < argc; ++i) tail += (tail.empty() ? "" : " ") + std::string(argv[i]);
    } else {
      return Fail("unknown option " + a + " (see --help)");
    }
  }
  o.tail = tail;
  if (o.driveC.empty()) o.driveC = DefaultDriveC();
  if (!mountedH) {
    const char* home = std::getenv("HOME");
    if (home && *home && access(home, R_OK | X_OK) == 0) o.mounts.push_back({'H', home, true});
  }
  if (!scriptFile.empty()) {
    std::string text;
    if (scriptFile == "-") {
      text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
      std::ifstream f(scriptFile, std::ios::binary);
      if (!f) return Fail("cannot read " + scriptFile);
      text.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    int line = 0;
    std::string error;
    if (!host::ParseScript(text, o.script, line, error)) {
      std::fprintf(stderr, "quib: %s line %d: %s\n", scriptFile.c_str(), line, error.c_str());
      return 2;
    }
    o.hasScript = true;
  }
  host::DriveLock lock;
  std::string lockError;
  if (!lock.take(o.driveC, lockError)) return Fail(lockError);
  host::SessionResult r = host::RunSession(o);
  return r.exitCode;
}
