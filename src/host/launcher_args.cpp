/*
 * Walks the command words once, left to right, writing what they ask for into one LaunchRequest.
 * An option word is looked up in the kOptions table, and that row's function checks the value and
 * stores it at once. The first other word is tried as a file or folder to open, and failing that
 * it begins the command tail, which takes the words after it too. Checks and defaults that depend
 * on several options run last, in Finish, because a mount or drive C may be given anywhere among
 * the options. A failure leaves one message in the shared error string and ends the parse with
 * false; --help and --version end it early with success.
 */
#include "host/launcher_args.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "common/host_path.h"
#include "host/host_os.h"

namespace host {

namespace {

// The newline belongs to the text, as the launcher prints the string just as it stands.
const char kVersion[] = "quib (Quib-Ma-Dunk) 1.3\n";

// Shared by --mods and by opened files or folders, so a --mount on M: beside either of them is
// caught by the duplicate check in Finish.
const char kModsDrive = 'M';

std::string DefaultDriveC(const LaunchEnv& env) { return os::DataHome(env.xdgDataHome, env.home) + "/quib/C"; }

// Asks only for listing and entering, not writing, since a folder mounted read-only must pass as
// well.
bool Usable(const std::string& dir) { return os::CanList(dir); }

// Returns false so that a caller can set the message and give up in one expression, either "return
// Fail(...)" or "check || Fail(...)".
bool Fail(std::string& error, std::string message) {
  error = std::move(message);
  return false;
}

// Splits the spec at fixed places: "d=/music,ro" gives letter D, folder "/music" and readOnly set.
// The minimum of three characters guarantees a folder of at least one. Letters are stored in upper
// case, which the later comparisons with 'C', 'H' and the other mounts rely on. A letter already
// taken is not noticed here but in Finish.
bool ParseMount(const std::string& spec, Mount& mt, std::string& error) {
  if (spec.size() < 3 || spec[1] != '=' || !std::isalpha(static_cast<unsigned char>(spec[0])))
    return Fail(error, "--mount needs L=DIR[,ro], not '" + spec + "'");
  mt.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(spec[0])));
  mt.dir = spec.substr(2);
  // Longer than three, so that stripping the suffix cannot leave an empty folder: "D=,ro" means a
  // folder named ",ro".
  if (mt.dir.size() > 3 && mt.dir.compare(mt.dir.size() - 3, 3, ",ro") == 0) {
    mt.readOnly = true;
    mt.dir.resize(mt.dir.size() - 3);
  }
  if (mt.letter == 'C') return Fail(error, "drive C: is set with --drive-c");
  if (!Usable(mt.dir)) return Fail(error, "cannot use " + mt.dir + " as drive " + mt.letter + ":");
  return true;
}

// A whole number from `low` to `high`, the whole of `text`.
bool WholeNumber(const std::string& text, long low, long high, int& out) {
  char* end = nullptr;
  long n = std::strtol(text.c_str(), &end, 10);
  // For an empty text strtol gives 0 with `end` on the terminator, which would pass as a number
  // where 0 is in range, hence the separate test. "12x" stops at the x and is refused. A number
  // too large for long comes back as the largest long, which is above the limits used here. `out`
  // keeps its old value on failure.
  if (text.empty() || *end || n < low || n > high) return false;
  out = static_cast<int>(n);
  return true;
}

// What an option does with its value ("" for a flag); false with `error` set.
using Apply = bool (*)(const std::string& value, LaunchRequest& out, std::string& error);

// One row of the option table. ApplyOption settles from `kind` whether a value is needed and
// present before `apply` runs, so the functions need not check for a missing one. They are lambdas
// without captures, as they must be to become plain function pointers; all they work on comes
// through their parameters.
struct Option {
  enum Kind {
    Flag,      // takes no value
    Value,     // takes a value, which may be empty
    NonEmpty,  // takes a value that may not be empty (`missing` either way)
  };
  const char* name;
  Kind kind;
  // Never read for a Flag, whose rows leave it "".
  const char* missing;  // the message when the value is missing
  Apply apply;
  bool hidden;       // listed under "For scripting and benchmarks:"
  const char* help;  // its lines in --help ("" when another option's lines name it)
};

// Every option, in the order --help lists them. Add an option here: its row
// is its parsing, its checks and its line in --help.
const Option kOptions[] = {
    {"--drive-c", Option::NonEmpty, "--drive-c needs a folder",
     [](const std::string& v, LaunchRequest& r, std::string&) { return r.session.driveC = v, true; }, false,
     "  --drive-c DIR       host folder that is drive C: (default: $XDG_DATA_HOME/quib/C)\n"},
    {"--mount", Option::Value, "--mount needs L=DIR[,ro]",
     [](const std::string& v, LaunchRequest& r, std::string& error) {
       Mount mt;
       if (!ParseMount(v, mt, error)) return false;
       r.session.mounts.push_back(mt);
       return true;
     },
     false, "  --mount L=DIR[,ro]  another drive letter on a host folder (repeatable); H: is $HOME, read-only\n"},
    {"--mods", Option::NonEmpty, "--mods needs a folder",
     [](const std::string& v, LaunchRequest& r, std::string& error) {
       if (!Usable(v)) return Fail(error, "cannot use " + v + " as drive M:");
       r.session.mounts.push_back({kModsDrive, v, true});
       r.session.startModPath = std::string(1, kModsDrive) + ":\\";
       return true;
     },
     false, "  --mods DIR          DIR read-only as drive M:, and M:\\ the MOD directory for this start\n"},
    {"--headless", Option::Flag, "",
     [](const std::string&, LaunchRequest& r, std::string&) { return r.session.headless = true, true; }, false,
     "  --headless          no window and no sound device; emulated time\n"},
    {"--script", Option::NonEmpty, "--script needs a file",
     [](const std::string& v, LaunchRequest& r, std::string&) { return r.scriptFile = v, true; }, false,
     "  --script FILE       drive the session from FILE; \"-\" reads standard input\n"},
    {"--record", Option::NonEmpty, "--record needs a file",
     [](const std::string& v, LaunchRequest& r, std::string&) { return r.session.recordFile = v, true; }, false,
     "  --record FILE.wav   write everything the machine sounds to a WAV file\n"},
    {"--scale", Option::Value, "--scale needs a number",
     [](const std::string& v, LaunchRequest& r, std::string& error) {
       // The limits stand both in the call and in the message, so change them together.
       return WholeNumber(v, 1, 16, r.session.window.scale) || Fail(error, "--scale needs a whole number from 1 to 16");
     },
     false, "  --scale N | --fullscreen   window size\n"},
    {"--scaling", Option::Value, "--scaling needs integer or sharp",
     [](const std::string& v, LaunchRequest& r, std::string& error) {
       return ScalingByName(v, r.session.window.scaling) ||
              Fail(error, "--scaling needs integer or sharp, not '" + v + "'");
     },
     false,
     "  --scaling integer|sharp  the picture at the largest whole scale that fits, or that stretched sharply to\n"
     "                      fill the window at 4:3 (default: sharp)\n"},
    {"--fullscreen", Option::Flag, "",
     [](const std::string&, LaunchRequest& r, std::string&) { return r.session.window.fullscreen = true, true; }, false,
     ""},
    {"--no-mouse", Option::Flag, "",
     [](const std::string&, LaunchRequest& r, std::string&) { return r.session.mouse = false, true; }, false,
     "  --no-mouse          the machine has no mouse driver\n"},
    {"--no-sound", Option::Flag, "",
     [](const std::string&, LaunchRequest& r, std::string&) { return r.session.sound = false, true; }, false,
     "  --no-sound          the machine has no sound card and no FM chip\n"},
    {"--version", Option::Flag, "",
     [](const std::string&, LaunchRequest& r, std::string&) { return r.action = LaunchRequest::Version, true; }, false,
     "  --version           print the version and end\n"},
    {"--help", Option::Flag, "",
     [](const std::string&, LaunchRequest& r, std::string&) { return r.action = LaunchRequest::Help, true; }, false,
     "  --help              print this and end\n"},
    {"-h", Option::Flag, "",
     [](const std::string&, LaunchRequest& r, std::string&) { return r.action = LaunchRequest::Help, true; }, false,
     ""},
    {"--run", Option::Value, "--run needs a command",
     [](const std::string& v, LaunchRequest& r, std::string&) {
       r.session.firstCommand = v;
       // Goes with firstCommand: the typed command takes the place of starting QUIB.
       r.session.startQuib = false;
       return true;
     },
     true, "  --run COMMAND       type COMMAND at the prompt instead of starting QUIB\n"},
    {"--screenshot-dir", Option::Value, "--screenshot-dir needs a folder",
     [](const std::string& v, LaunchRequest& r, std::string&) { return r.session.window.screenshotDir = v, true; },
     true, "  --screenshot-dir DIR  the folder where F12 in the window saves its pictures\n"},
    {"--dump-frames", Option::NonEmpty, "--dump-frames needs a folder",
     [](const std::string& v, LaunchRequest& r, std::string&) { return r.session.window.dumpFramesDir = v, true; },
     true, "  --dump-frames DIR   every picture the window presents, as a PNG file in DIR\n"},
    {"--report-first-frame", Option::Flag, "",
     [](const std::string&, LaunchRequest& r, std::string&) { return r.session.window.reportStartup = true, true; },
     true,
     "  --report-first-frame  print when the window first shows a picture and when the program first waits\n"
     "                      for input\n"},
    {"--report-latency", Option::Flag, "",
     [](const std::string&, LaunchRequest& r, std::string&) { return r.session.window.reportLatency = true, true; },
     true,
     "  --report-latency    print each click, when the sound effect it started reached the sound device, each\n"
     "                      open and close of the sound device with its period, how each sound ring fared, and\n"
     "                      how far the screen of a program that streams is from the sound handed to the device\n"},
    {"--audio-period", Option::Value, "--audio-period needs a number",
     [](const std::string& v, LaunchRequest& r, std::string& error) {
       // The limits are repeated in the message and in the help line below; keep the three in
       // step.
       return WholeNumber(v, 64, 16384, r.session.window.audioPeriod) ||
              Fail(error, "--audio-period needs a whole number from 64 to 16384");
     },
     true, "  --audio-period N    the sound device's period, in frames (64 to 16384)\n"},
};

// Matches whole names only, so an abbreviation is unknown and "--scale" cannot be taken for
// "--scaling". The pointer is into the constant table and stays valid; nullptr means no such
// option.
const Option* FindOption(std::string_view name) {
  for (const Option& option : kOptions)
    if (name == option.name) return &option;
  return nullptr;
}

// Goes through the table twice, first for the ordinary options and then for the hidden ones under
// their own heading, keeping table order in both. Rows with empty help, such as -h, add nothing.
std::string Usage() {
  std::string text = "usage: quib [OPTIONS] [FILE... | DIR | TAIL]\n";
  for (const Option& option : kOptions)
    if (!option.hidden) text += option.help;
  text +=
      "  FILE...             modules to play at once, from their folder as drive M:\n"
      "  DIR                 a folder of modules, as drive M: (as --mods DIR)\n"
      "  TAIL                the command tail of the first program run (e.g. S.1.7.2.3), when it is no file\n"
      "Every option with a value also takes the form --option=value.\n"
      "\n"
      "For scripting and benchmarks:\n";
  for (const Option& option : kOptions)
    if (option.hidden) text += option.help;
  return text;
}

// One option word (and the word after it, when that is its value) applied
// to `out`; `i` left on the last word used.
bool ApplyOption(const std::vector<std::string>& args, size_t& i, LaunchRequest& out, std::string& error) {
  const std::string& word = args[i];
  // "--name=value" or "--name value".
  std::string name = word, value;
  // Tells "--run=", an empty value that was given, from "--run", which takes the next word.
  bool inlineValue = false;
  // Splits at the first '=' only, so "--mount=D=/music" gives the value "D=/music". Words with a
  // single dash are not split.
  if (size_t eq = word.find('='); word.rfind("--", 0) == 0 && eq != std::string::npos) {
    name = word.substr(0, eq);
    value = word.substr(eq + 1);
    inlineValue = true;
  }
  const Option* option = FindOption(name);
  if (!option) return Fail(error, "unknown option " + name + " (see --help)");
  if (option->kind == Option::Flag) {
    if (inlineValue) return Fail(error, name + " takes no value");
  } else if (!inlineValue) {
    if (i + 1 >= args.size()) return Fail(error, option->missing);
    // The next word is taken whatever it looks like, even if it begins with a dash. Moving `i`
    // keeps the caller's loop from reading it again as an option.
    value = args[++i];
  }
  if (option->kind == Option::NonEmpty && value.empty()) return Fail(error, option->missing);
  return option->apply(value, out, error);
}

// What the options leave to be worked out: the defaults and the checks
// across options.
bool Finish(const LaunchEnv& env, std::string tail, SessionOptions& o, std::string& error) {
  // A letter given twice: the later mount would silently hide the earlier.
  for (size_t a = 0; a < o.mounts.size(); ++a)
    for (size_t b = a + 1; b < o.mounts.size(); ++b)
      if (o.mounts[a].letter == o.mounts[b].letter)
        return Fail(error, std::string("drive ") + o.mounts[a].letter + ": is given twice");
  // Overwrites any tail already in the session; ParseLaunchArgs saves the one made by OpenPaths
  // around this call.
  o.tail = std::move(tail);
  if (o.driveC.empty()) o.driveC = DefaultDriveC(env);
  bool mountedH = false;
  for (const auto& mt : o.mounts) mountedH |= mt.letter == 'H';
  // The home folder becomes H: only when the user has not mounted an H: of their own. A home that
  // is unset or cannot be listed is passed over without an error, as nobody asked for this drive.
  if (!mountedH && !env.home.empty() && Usable(env.home)) o.mounts.push_back({'H', env.home, true});
  return true;
}

}  // namespace

std::string LaunchUsage() { return Usage(); }
const char* LaunchVersion() { return kVersion; }

namespace {

// The positional words from `first` on, when the first names an existing
// file or folder: the folder is drive M: and the MOD directory, as --mods
// makes them, and the files of that folder are the songs of a play run
// (a desktop's "open with"). False when they are a command tail.
bool OpenPaths(const std::vector<std::string>& args, size_t first, SessionOptions& o, std::string& error,
               bool& opened) {
  namespace fs = std::filesystem;
  // With an error code the filesystem calls report failure instead of throwing; a path that cannot
  // be examined counts as not existing and so falls through to the tail.
  std::error_code ec;
  opened = false;
  const fs::path path = common::HostPath(args[first]);
  if (args[first].empty() || !fs::exists(path, ec)) return true;
  // At this point startModPath can only come from --mods. Without this test the user would get the
  // less helpful message that drive M: is given twice.
  if (!o.startModPath.empty()) return Fail(error, "--mods and a file or folder to open are given together");
  const bool folder = fs::is_directory(path, ec);
  // Made absolute first because a bare "song.mod" has no parent part; from /home/u it becomes
  // /home/u/song.mod, with /home/u as the folder.
  const fs::path dir = folder ? path : fs::absolute(path, ec).parent_path();
  const std::string dirName = common::Utf8Of(dir);
  if (!Usable(dirName)) return Fail(error, "cannot use " + dirName + " as drive M:");
  o.mounts.push_back({kModsDrive, dirName, true});
  o.startModPath = std::string(1, kModsDrive) + ":\\";
  opened = true;
  if (folder) return true;
  // Starts at the first word again, so it passes the same test as the rest. M: is a single folder,
  // so a file from elsewhere is reported and skipped rather than stopping the start. The tail
  // counts only the files kept: two of three gives "S.0.0.1.2". Options have to stand before the
  // files, as every word from here on is read as a file name.
  for (size_t i = first; i < args.size(); ++i) {
    const fs::path file = fs::absolute(common::HostPath(args[i]), ec);
    if (fs::is_regular_file(file, ec) && file.parent_path() == dir)
      o.openFiles.push_back(common::Utf8Of(file.filename()));
    else
      std::fprintf(stderr, "quib: %s is not a file in %s; left out\n", args[i].c_str(), dirName.c_str());
  }
  // The play run from its first song, as if they had been tagged and "Play
  // Song" clicked: tune 0 (the first), the cursor at the top.
  o.tail = "S.0.0.1." + std::to_string(o.openFiles.size());
  return true;
}

}  // namespace

bool ParseLaunchArgs(const std::vector<std::string>& args, const LaunchEnv& env, LaunchRequest& out,
                     std::string& error) {
  // Starts from defaults, so nothing from an earlier use of `out` survives.
  out = LaunchRequest{};
  out.session.headless = false;
  std::string tail;
  auto addTail = [&](const std::string& word) { tail += (tail.empty() ? "" : " ") + word; };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    // Tried only while the tail is empty, so a file name among the arguments of a command stays
    // plain text. A lone "-" counts as a word, not an option.
    if (tail.empty() && !word.empty() && (word[0] != '-' || word == "-")) {
      bool opened = false;
      if (!OpenPaths(args, i, out.session, error, opened)) return false;
      if (opened) {
        // Finish stores the tail it is handed, here an empty one, so the play command is set aside
        // first and put back afterwards.
        std::string openTail = out.session.tail;
        if (!Finish(env, std::string(), out.session, error)) return false;
        out.session.tail = std::move(openTail);
        return true;
      }
    }
    // An empty word leaves the tail empty, so options after it are still recognised. Once the tail
    // has text, even "--help" is just part of it.
    if (!tail.empty() || word.empty() || word[0] != '-' || word == "-") {
      addTail(word);  // the tail: this word and every one after it
      continue;
    }
    if (word == "--") {
      // These words skip OpenPaths, so after "--" the name of an existing file can be passed on as
      // a tail.
      for (++i; i < args.size(); ++i) addTail(args[i]);
      break;
    }
    if (!ApplyOption(args, i, out, error)) return false;
    // Returns before Finish, so a clash such as a drive given twice does not keep the help from
    // being shown.
    if (out.action != LaunchRequest::Run) return true;  // --help and --version end at once
  }
  return Finish(env, std::move(tail), out.session, error);
}

}  // namespace host
