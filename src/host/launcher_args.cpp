#include "host/launcher_args.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>

namespace host {

namespace {

const char kUsage[] =
    "usage: quib [OPTIONS] [TAIL]\n"
    "  --drive-c DIR       host folder that is drive C: (default: $XDG_DATA_HOME/quib/C)\n"
    "  --mount L=DIR[,ro]  another drive letter on a host folder (repeatable); H: is $HOME, read-only\n"
    "  --mods DIR          DIR read-only as drive M:, and M:\\ the MOD directory for this start\n"
    "  --headless          no window and no sound device; emulated time\n"
    "  --script FILE       drive the session from FILE; \"-\" reads standard input\n"
    "  --record FILE.wav   write everything the machine sounds to a WAV file\n"
    "  --scale N | --fullscreen   window size\n"
    "  --no-mouse          the machine has no mouse driver\n"
    "  --no-sound          the machine has no sound card and no FM chip\n"
    "  --version           print the version and end\n"
    "  --help              print this and end\n"
    "  TAIL                the command tail of the first program run (e.g. S.1.7.2.3)\n"
    "Every option with a value also takes the form --option=value.\n"
    "\n"
    "For scripting and benchmarks:\n"
    "  --run COMMAND       type COMMAND at the prompt instead of starting QUIB\n"
    "  --screenshot-dir DIR  the folder where F12 in the window saves its pictures\n"
    "  --dump-frames DIR   every picture the window presents, as a PNG file in DIR\n"
    "  --report-first-frame  print when the window first shows a picture and when the program first waits\n"
    "                      for input\n"
    "  --report-latency    print each click, when the sound effect it started reached the sound device, each\n"
    "                      open and close of the sound device with its period, how each sound ring fared, and\n"
    "                      how far the screen of a program that streams is from the sound handed to the device\n"
    "  --audio-period N    the sound device's period, in frames (64 to 16384)\n";

const char kVersion[] = "quib (Quib-Ma-Dunk) 1.3\n";

const char kModsDrive = 'M';

std::string DefaultDriveC(const LaunchEnv& env) {
  if (!env.xdgDataHome.empty()) return env.xdgDataHome + "/quib/C";
  return (env.home.empty() ? std::string(".") : env.home) + "/.local/share/quib/C";
}

bool Usable(const std::string& dir) { return access(dir.c_str(), R_OK | X_OK) == 0; }

bool ParseMount(const std::string& spec, Mount& mt, std::string& error) {
  if (spec.size() < 3 || spec[1] != '=' || !std::isalpha(static_cast<unsigned char>(spec[0]))) {
    error = "--mount needs L=DIR[,ro], not '" + spec + "'";
    return false;
  }
  mt.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(spec[0])));
  mt.dir = spec.substr(2);
  if (mt.dir.size() > 3 && mt.dir.compare(mt.dir.size() - 3, 3, ",ro") == 0) {
    mt.readOnly = true;
    mt.dir.resize(mt.dir.size() - 3);
  }
  if (mt.letter == 'C') {
    error = "drive C: is set with --drive-c";
    return false;
  }
  if (!Usable(mt.dir)) {
    error = "cannot use " + mt.dir + " as drive " + mt.letter + ":";
    return false;
  }
  return true;
}

}  // namespace

const char* LaunchUsage() { return kUsage; }
const char* LaunchVersion() { return kVersion; }

bool ParseLaunchArgs(const std::vector<std::string>& args, const LaunchEnv& env, LaunchRequest& out,
                     std::string& error) {
  out = LaunchRequest{};
  SessionOptions& o = out.session;
  o.headless = false;
  std::string tail;
  auto addTail = [&](const std::string& word) { tail += (tail.empty() ? "" : " ") + word; };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (!tail.empty() || word.empty() || word[0] != '-' || word == "-") {
      addTail(word);  // the tail: this word and every one after it
      continue;
    }
    if (word == "--") {
      for (++i; i < args.size(); ++i) addTail(args[i]);
      break;
    }
    // "--name=value" or "--name value".
    std::string name = word, inlineValue;
    bool hasInline = false;
    if (size_t eq = word.find('='); word.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = word.substr(0, eq);
      inlineValue = word.substr(eq + 1);
      hasInline = true;
    }
    auto value = [&](std::string& v) {
      if (hasInline) {
        v = inlineValue;
        return true;
      }
      if (i + 1 >= args.size()) return false;
      v = args[++i];
      return true;
    };
    auto flag = [&](bool& target, bool to) {
      if (hasInline) {
        error = name + " takes no value";
        return false;
      }
      target = to;
      return true;
    };
    bool help = false, version = false;
    if (name == "--help" || name == "-h") {
      if (!flag(help, true)) return false;
      out.action = LaunchRequest::Help;
      return true;
    } else if (name == "--version") {
      if (!flag(version, true)) return false;
      out.action = LaunchRequest::Version;
      return true;
    } else if (name == "--drive-c") {
      if (!value(o.driveC) || o.driveC.empty()) return error = "--drive-c needs a folder", false;
    } else if (name == "--mount") {
      std::string spec;
      if (!value(spec)) return error = "--mount needs L=DIR[,ro]", false;
      Mount mt;
      if (!ParseMount(spec, mt, error)) return false;
      o.mounts.push_back(mt);
    } else if (name == "--mods") {
      std::string dir;
      if (!value(dir) || dir.empty()) return error = "--mods needs a folder", false;
      if (!Usable(dir)) return error = "cannot use " + dir + " as drive M:", false;
      o.mounts.push_back({kModsDrive, dir, true});
      o.startModPath = std::string(1, kModsDrive) + ":\\";
    } else if (name == "--headless") {
      if (!flag(o.headless, true)) return false;
    } else if (name == "--script") {
      if (!value(out.scriptFile) || out.scriptFile.empty()) return error = "--script needs a file", false;
    } else if (name == "--record") {
      if (!value(o.recordFile) || o.recordFile.empty()) return error = "--record needs a file", false;
    } else if (name == "--scale") {
      std::string n;
      if (!value(n)) return error = "--scale needs a number", false;
      char* end = nullptr;
      long s = std::strtol(n.c_str(), &end, 10);
      if (n.empty() || *end || s < 1 || s > 16) return error = "--scale needs a whole number from 1 to 16", false;
      o.scale = static_cast<int>(s);
    } else if (name == "--fullscreen") {
      if (!flag(o.fullscreen, true)) return false;
    } else if (name == "--no-mouse") {
      if (!flag(o.mouse, false)) return false;
    } else if (name == "--no-sound") {
      if (!flag(o.sound, false)) return false;
    } else if (name == "--run") {
      if (!value(o.firstCommand)) return error = "--run needs a command", false;
      o.startQuib = false;
    } else if (name == "--report-first-frame") {
      if (!flag(o.reportStartup, true)) return false;
    } else if (name == "--report-latency") {
      if (!flag(o.reportLatency, true)) return false;
    } else if (name == "--audio-period") {
      std::string n;
      if (!value(n)) return error = "--audio-period needs a number", false;
      char* end = nullptr;
      long p = std::strtol(n.c_str(), &end, 10);
      if (n.empty() || *end || p < 64 || p > 16384)
        return error = "--audio-period needs a whole number from 64 to 16384", false;
      o.audioPeriod = static_cast<int>(p);
    } else if (name == "--dump-frames") {
      if (!value(o.dumpFramesDir) || o.dumpFramesDir.empty()) return error = "--dump-frames needs a folder", false;
    } else if (name == "--screenshot-dir") {
      if (!value(o.screenshotDir)) return error = "--screenshot-dir needs a folder", false;
    } else {
      return error = "unknown option " + name + " (see --help)", false;
    }
  }
  // A letter given twice: the later mount would silently hide the earlier.
  for (size_t a = 0; a < o.mounts.size(); ++a)
    for (size_t b = a + 1; b < o.mounts.size(); ++b)
      if (o.mounts[a].letter == o.mounts[b].letter)
        return error = std::string("drive ") + o.mounts[a].letter + ": is given twice", false;
  o.tail = tail;
  if (o.driveC.empty()) o.driveC = DefaultDriveC(env);
  bool mountedH = false;
  for (const auto& mt : o.mounts) mountedH |= mt.letter == 'H';
  if (!mountedH && !env.home.empty() && Usable(env.home)) o.mounts.push_back({'H', env.home, true});
  return true;
}

}  // namespace host
