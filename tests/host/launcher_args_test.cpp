// The launcher's command line: every option in both of its forms, the
// defaults from the environment, the command tail, and the mistakes a user
// can make, each with its message.
#include "host/launcher_args.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "support/process.h"

namespace {

using host::LaunchRequest;

// Flattens the drives into one string in list order, so a single comparison checks letters,
// folders, read-only marks and order together. Each entry ends in a blank: a writable X on /a and
// a read-only H on /b give "X=/a H=/b,ro ", and no mounts give an empty string.
std::string Mounts(const host::SessionOptions& o) {
  std::string s;
  for (const auto& mt : o.mounts) s += std::string(1, mt.letter) + "=" + mt.dir + (mt.readOnly ? ",ro " : " ");
  return s;
}

TEST(LaunchArgs, OptionsInBothFormsGiveTheSameSession) {
  // A folder that exists, because the home folder becomes drive H: only when it can be used as
  // one.
  const std::string d = testsupport::MakeTempDir("quibargs");
  // The first value is the home folder. The second is the data folder; left empty, as here, it
  // makes drive C fall back to a place under the home.
  const host::LaunchEnv env{d, ""};
  struct Case {
    // The rows below fill these members by position, so a new member needs a value at the same
    // place in every row.
    std::vector<std::string> args;
    std::string driveC, mounts, tail, modPath, script;
    int scale;
    bool headless, fullscreen, mouse, sound;
  };
  const std::string c = d + "/c";
#if defined(_WIN32)
  // Windows keeps a program's data in the user's local application data,
  // whatever HOME says.
  const char* local = std::getenv("LOCALAPPDATA");
  // The variable may be unset, and a std::string must not be built from a null pointer, hence the
  // empty string in its place.
  const std::string defaultC = std::string(local ? local : "") + "/quib/C";
#else
  const std::string defaultC = d + "/.local/share/quib/C";
#endif
  // The first word that is no option ends the options: after S.1.7.2.3 the word --headless belongs
  // to the tail and headless stays false. A "--" ends them too but is itself dropped, so "--scale
  // 2" behind it is tail and the scale stays 0, the value when none is given. A lone "-" counts as
  // an ordinary word. Mounts keep the order of the command line with letters in upper case, and
  // the read-only H: for the home comes last unless H: was mounted explicitly, which here makes it
  // writable.
  const Case cases[] = {
      {{}, defaultC, "H=" + d + ",ro ", "", "", "", 0, false, false, true, true},
      {{"--drive-c", c, "--scale", "3", "--headless"}, c, "H=" + d + ",ro ", "", "", "", 3, true, false, true, true},
      {{"--drive-c=" + c, "--scale=3", "--headless"}, c, "H=" + d + ",ro ", "", "", "", 3, true, false, true, true},
      {{"--mount", "x=" + d + ",ro", "--mount=H=" + d},
       defaultC,
       "X=" + d + ",ro H=" + d + " ",
       "",
       "",
       "",
       0,
       false,
       false,
       true,
       true},
      {{"--mods", d}, defaultC, "M=" + d + ",ro H=" + d + ",ro ", "", "M:\\", "", 0, false, false, true, true},
      {{"--mods=" + d, "--no-mouse", "--no-sound", "--fullscreen"},
       defaultC,
       "M=" + d + ",ro H=" + d + ",ro ",
       "",
       "M:\\",
       "",
       0,
       false,
       true,
       false,
       false},
      {{"--script=-", "S.1.7.2.3", "--headless"},
       defaultC,
       "H=" + d + ",ro ",
       "S.1.7.2.3 --headless",
       "",
       "-",
       0,
       false,
       false,
       true,
       true},
      {{"--headless", "--", "--scale", "2"},
       defaultC,
       "H=" + d + ",ro ",
       "--scale 2",
       "",
       "",
       0,
       true,
       false,
       true,
       true},
      {{"-", "x"}, defaultC, "H=" + d + ",ro ", "- x", "", "", 0, false, false, true, true},
  };
  for (const Case& k : cases) {
    // The joined words name the failing row in every message below.
    std::string label;
    for (const auto& a : k.args) label += a + " ";
    LaunchRequest r;
    std::string error;
    ASSERT_TRUE(host::ParseLaunchArgs(k.args, env, r, error)) << label << ": " << error;
    EXPECT_EQ(r.action, LaunchRequest::Run) << label;
    EXPECT_EQ(r.session.driveC, k.driveC) << label;
    EXPECT_EQ(Mounts(r.session), k.mounts) << label;
    EXPECT_EQ(r.session.tail, k.tail) << label;
    EXPECT_EQ(r.session.startModPath, k.modPath) << label;
    EXPECT_EQ(r.scriptFile, k.script) << label;
    EXPECT_EQ(r.session.window.scale, k.scale) << label;
    EXPECT_EQ(r.session.headless, k.headless) << label;
    EXPECT_EQ(r.session.window.fullscreen, k.fullscreen) << label;
    EXPECT_EQ(r.session.mouse, k.mouse) << label;
    EXPECT_EQ(r.session.sound, k.sound) << label;
  }
  testsupport::RemoveTree(d);
}

TEST(LaunchArgs, DefaultsFollowTheEnvironment) {
  const std::string d = testsupport::MakeTempDir("quibargs");
  LaunchRequest r;
  std::string error;
  ASSERT_TRUE(host::ParseLaunchArgs({}, {d, d + "/data"}, r, error)) << error;
  // A data folder that is given takes the place of .local/share under the home; only quib/C is
  // added to it.
  EXPECT_EQ(r.session.driveC, d + "/data/quib/C");
  // No usable home: no drive H:.
  ASSERT_TRUE(host::ParseLaunchArgs({}, {d + "/gone", ""}, r, error)) << error;
  // The same request object served the parse above, so this also shows that no mount of an earlier
  // parse is left in it.
  EXPECT_EQ(Mounts(r.session), "");
  testsupport::RemoveTree(d);
}

TEST(LaunchArgs, ScalingIsSharpUnlessIntegerIsAskedFor) {
  const struct {
    std::vector<std::string> args;
    host::Scaling want;
  } cases[] = {{{}, host::Scaling::Sharp},
               {{"--scaling", "integer"}, host::Scaling::Integer},
               {{"--scaling=sharp"}, host::Scaling::Sharp},
               {{"--scaling=integer", "--scale", "2"}, host::Scaling::Integer}};
  for (const auto& k : cases) {
    LaunchRequest r;
    std::string error;
    // Both environment values are empty here, and the parse must still succeed.
    ASSERT_TRUE(host::ParseLaunchArgs(k.args, {}, r, error)) << error;
    // The word counts 0, 2, 1 and 3 differ between the rows, so the count is enough to tell which
    // one failed.
    EXPECT_EQ(r.session.window.scaling, k.want) << k.args.size();
  }
}

TEST(LaunchArgs, HiddenOptionsForScriptingAndBenchmarks) {
  LaunchRequest r;
  std::string error;
  ASSERT_TRUE(host::ParseLaunchArgs(
      {"--run=DIR /W", "--screenshot-dir", "/tmp/x", "--report-first-frame", "--dump-frames=/tmp/f"}, {}, r, error))
      << error;
  EXPECT_EQ(r.session.window.dumpFramesDir, "/tmp/f");
  // A command given with --run is started in place of the program, and its text arrives whole,
  // blank included.
  EXPECT_FALSE(r.session.startQuib);
  EXPECT_EQ(r.session.firstCommand, "DIR /W");
  EXPECT_EQ(r.session.window.screenshotDir, "/tmp/x");
  EXPECT_TRUE(r.session.window.reportStartup);
}

TEST(LaunchArgs, HelpAndVersionEndAtOnce) {
  // Help and version end the parse where they stand: --bogus after -h is not looked at, though
  // alone it would be refused. Valid options before them do no harm.
  const struct {
    std::vector<std::string> args;
    LaunchRequest::Action action;
  } cases[] = {{{"--help"}, LaunchRequest::Help},
               {{"-h", "--bogus"}, LaunchRequest::Help},
               {{"--version"}, LaunchRequest::Version},
               {{"--headless", "--version"}, LaunchRequest::Version}};
  for (const auto& k : cases) {
    LaunchRequest r;
    std::string error;
    ASSERT_TRUE(host::ParseLaunchArgs(k.args, {}, r, error)) << k.args[0] << ": " << error;
    EXPECT_EQ(r.action, k.action) << k.args[0];
  }
}

TEST(LaunchArgs, MistakesAreRefusedWithAMessage) {
  const std::string d = testsupport::MakeTempDir("quibargs");
  // Messages are compared in full, so a change of wording in the parser must be made here too. The
  // folder d exists and d/gone is never made, which separates a bad folder from a bad letter. The
  // pair --mods and m= shows that a lower-case letter names the same drive.
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--scale"}, "--scale needs a number"},
      {{"--scale=0"}, "--scale needs a whole number from 1 to 16"},
      {{"--scale", "2x"}, "--scale needs a whole number from 1 to 16"},
      {{"--scale="}, "--scale needs a whole number from 1 to 16"},
      {{"--drive-c="}, "--drive-c needs a folder"},
      {{"--dump-frames"}, "--dump-frames needs a folder"},
      {{"--mods"}, "--mods needs a folder"},
      {{"--mods", d + "/gone"}, "cannot use " + d + "/gone as drive M:"},
      {{"--mods", d, "--mount", "m=" + d}, "drive M: is given twice"},
      {{"--mount", "C=" + d}, "drive C: is set with --drive-c"},
      {{"--mount", "1=" + d}, "--mount needs L=DIR[,ro], not '1=" + d + "'"},
      {{"--mount=Q=" + d + "/gone"}, "cannot use " + d + "/gone as drive Q:"},
      {{"--headless=yes"}, "--headless takes no value"},
      {{"--version=2"}, "--version takes no value"},
      {{"--scaling"}, "--scaling needs integer or sharp"},
      {{"--scaling=smooth"}, "--scaling needs integer or sharp, not 'smooth'"},
      {{"--bogus"}, "unknown option --bogus (see --help)"},
      {{"--bogus=1"}, "unknown option --bogus (see --help)"},
  };
  for (const auto& k : cases) {
    LaunchRequest r;
    std::string error;
    // A row that fails does not stop the loop, so one run reports every wrong message.
    EXPECT_FALSE(host::ParseLaunchArgs(k.args, {d, ""}, r, error)) << k.args[0];
    EXPECT_EQ(error, k.message) << k.args[0];
  }
  testsupport::RemoveTree(d);
}

// The launcher itself: what --version and --help print, and a refused
// option's exit status.
TEST(Launcher, PrintsVersionAndHelpAndRefusesBadOptions) {
  std::string out;
  // Compared by lines: text ends its lines as the host's programs do.
  EXPECT_EQ(testsupport::Run({QUIB_BINARY, "--version"}, &out), 0);
  // The whole output must be this one line.
  EXPECT_EQ(testsupport::Lines(out), std::vector<std::string>{"quib (Quib-Ma-Dunk) 1.3"});
  EXPECT_TRUE(out.ends_with("\n")) << out;
  EXPECT_EQ(testsupport::Run({QUIB_BINARY, "--help"}, &out), 0);
  const std::vector<std::string> help = testsupport::Lines(out);
  // Gives the index of the first help line with this start, or help.size() when there is none, so
  // a result below the size means found.
  auto lineOf = [&](const std::string& start) {
    return size_t(std::find_if(help.begin(), help.end(), [&](const std::string& l) { return l.starts_with(start); }) -
                  help.begin());
  };
  EXPECT_LT(lineOf("  --mods DIR "), help.size()) << out;
  // Found by the complete line, not by its start. The checks in the loop mean nothing without it,
  // so the test stops if it is missing.
  const size_t heading = std::find(help.begin(), help.end(), "For scripting and benchmarks:") - help.begin();
  ASSERT_LT(heading, help.size()) << out;
  for (const char* hidden :
       {"  --run COMMAND ", "  --screenshot-dir DIR ", "  --report-first-frame ", "  --dump-frames DIR "}) {
    // An option that is absent gets the index help.size() and would pass this check as well; the
    // next one rules that out.
    EXPECT_GT(lineOf(hidden), heading) << hidden;
    EXPECT_LT(lineOf(hidden), help.size()) << hidden;
  }
  EXPECT_EQ(testsupport::Run({QUIB_BINARY, "--scale=0", "--headless"}, &out), 2);
}

// The options named in a text: every "--name" in it.
std::set<std::string> OptionNames(const std::string& text) {
  std::set<std::string> names;
  auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
  // Takes the longest run of small letters and hyphens after each "--", then drops hyphens at its
  // end: "--drive-c=DIR" gives "--drive-c", and "--mods-" gives "--mods".
  for (size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at + 2)) {
    size_t end = at + 2;
    while (end < text.size() && (lower(text[end]) || text[end] == '-')) ++end;
    while (end > at + 2 && text[end - 1] == '-') --end;
    // A bare "--" or a rule of hyphens has no letter right after the first two and is left out.
    // The set keeps a name once however often the text repeats it.
    if (end > at + 2 && lower(text[at + 2])) names.insert(text.substr(at, end - at));
  }
  names.erase("--option");  // "--option=value", the form every option with a value takes
  return names;
}

// The text with every "\-" of the manual page's source as "-".
std::string Unescaped(std::string text) {
  // The search goes on from the same place, since erasing the backslash moves the rest down by
  // one: "\-\-scale" becomes "-\-scale", then "--scale". Without this step OptionNames would find
  // no "--" in such names.
  for (size_t at = text.find("\\-"); at != std::string::npos; at = text.find("\\-", at)) text.erase(at, 1);
  return text;
}

// The result includes the text of from and stops before to. A missing from gives an empty string;
// a missing to gives everything up to the end.
std::string Between(const std::string& text, const std::string& from, const std::string& to) {
  size_t a = text.find(from);
  if (a == std::string::npos) return "";
  size_t b = text.find(to, a + from.size());
  return text.substr(a, b == std::string::npos ? std::string::npos : b - a);
}

// --help, the README's list and the manual page's OPTIONS name the same
// options, the hidden ones included.
TEST(Launcher, HelpReadmeAndManualNameTheSameOptions) {
  std::string help;
  ASSERT_EQ(testsupport::Run({QUIB_BINARY, "--help"}, &help), 0);
  const std::set<std::string> fromHelp = OptionNames(help);
  // A floor on the count, because three empty sets would also be equal to each other.
  EXPECT_GE(fromHelp.size(), 16u) << help;
  const std::string readme = testsupport::ReadFile(std::string(QUIB_SOURCE_DIR) + "/README.md");
  // The closing fence of the code block ends the list, so options mentioned elsewhere in the
  // README do not count.
  const std::set<std::string> fromReadme =
      OptionNames(Between(readme, "quib [OPTIONS] [FILE... | DIR | TAIL]\n", "```"));
  std::string manual =
      Between(testsupport::ReadFile(std::string(QUIB_SOURCE_DIR) + "/docs/quib.1"), ".SH OPTIONS", ".SH DRIVES");
  const std::set<std::string> fromManual = OptionNames(Unescaped(manual));
  EXPECT_EQ(fromReadme, fromHelp) << "README.md's launcher options";
  EXPECT_EQ(fromManual, fromHelp) << "docs/quib.1's OPTIONS";
  // Every one of them is an option the launcher takes.
  for (const std::string& name : fromHelp) {
    host::LaunchRequest r;
    std::string error;
    // The result is ignored on purpose: an option that needs a value is refused when given alone,
    // as --scale is with "--scale needs a number". Only the message for an unknown option counts
    // as a failure.
    host::ParseLaunchArgs({name}, {}, r, error);
    EXPECT_EQ(error.find("unknown option"), std::string::npos) << name;
  }
}

}  // namespace
