/*
 * Plays a random user against the program for a given emulated time and checks what is left on the
 * drives. User writes each session as script text through Writer and, in the same step, updates
 * its own model of folder, page, tagged songs and settings. RunSoak builds the folders for drives
 * C and D, then parses and runs one script after another, with the script's shots serving as
 * probes of memory, screen and sound. The model is not read back from the machine, so a script
 * line and its model change must stay in step. At the end the files are compared with a snapshot
 * taken before the first session, and QUIB.CFG with the model.
 */
#include "support/soak_user.h"

#if defined(_WIN32)
// libstdc++ defines NOMINMAX there: std::min and std::max, not windows.h's macros.
#include <windows.h>
// (psapi.h needs windows.h before it.)
#include <psapi.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <set>

#include "host/script.h"
#include "host/session.h"
#include "pc/machine.h"
#include "settings/config.h"
#include "support/mod_file.h"

namespace fs = std::filesystem;

namespace testsupport {

namespace {

// ---- Modules ----

constexpr int kRowsA = 20;  // 2.4 s
constexpr int kRowsB = 36;  // 4.3 s

// ---- Drives ----

struct Folder {
  std::string path;  // as DOS sees it, ending in '\'
  int files = 0;
  double longest = 0;  // seconds of its longest module
};

// The folders the user knows: 0 C:\, 1 C:\MANY\, 2 D:\.
std::vector<Folder> Folders() {
  // The counts must match what MakeDrives writes, because paging and tagging are decided from
  // them. Each of the three folders holds at least one longer tune, so kRowsB gives the longest
  // module everywhere.
  const double b = SoakModuleSeconds(kRowsB);
  return {{"C:\\", 4, b}, {"C:\\MANY\\", 130, b}, {"D:\\", 100, b}};
}

struct Typed {
  const char* text;
  int folder;  // -1: no modules there
};
// The number is an index into Folders(). Several spellings lead to the same folder: lower case, no
// closing backslash, or a way through "..". The -1 entries are folders without modules, or places
// that MakeDrives does not create.
constexpr Typed kPaths[] = {
    {"C:\\", 0},        {"c:\\", 0},  {"C:\\MANY\\", 1},       {"C:\\MANY", 1},       {"c:\\many\\", 1},
    {"D:\\", 2},        {"d:", 2},    {"C:\\MANY\\..\\", 0},   {"C:\\NOWHERE\\", -1}, {"C:\\EMPTY\\", -1},
    {"C:\\QUIB\\", -1}, {"Z:\\", -1}, {"C:\\MANY\\SUB\\", -1}, {"D:\\NOTHING", -1},   {"C:\\EMPTY\\..\\EMPTY\\", -1},
};

void WriteBytes(const fs::path& p, const std::vector<uint8_t>& data) {
  std::ofstream f(p, std::ios::binary);
  f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// Builds the drives' folders; the modules alternate between the short and
// the longer tune.
void MakeDrives(const fs::path& c, const fs::path& d) {
  const std::vector<uint8_t> a = SoakModule("Soak short", kRowsA, 12);
  const std::vector<uint8_t> b = SoakModule("Soak longer", kRowsB, 17);
  fs::create_directories(c / "MANY");
  fs::create_directories(c / "EMPTY");
  fs::create_directories(d);
  WriteBytes(c / "SHORT1.MOD", a);
  WriteBytes(c / "SHORT2.MOD", b);
  WriteBytes(c / "Tiny Tune.mod", a);
  WriteBytes(c / "march.MOD", b);
  // A text file makes this a folder that has something in it but still no modules.
  std::ofstream(c / "EMPTY" / "README.TXT") << "no modules here\r\n";
  char name[64];
  for (int i = 1; i <= 130; ++i) {
    // Half plain 8.3 names, half long names that get aliases.
    if (i % 2)
      std::snprintf(name, sizeof name, "T%03d.MOD", i);
    else
      std::snprintf(name, sizeof name, "Soak tune number %03d.mod", i);
    // Every third file gets the longer tune while the name style goes by odd and even, so both
    // styles occur with both tunes: number 3 is T003.MOD and number 6 a long name, and both are
    // longer ones.
    WriteBytes(c / "MANY" / name, i % 3 ? a : b);
  }
  for (int i = 1; i <= 100; ++i) {
    // Every fourth name is a long one, which makes 25 of the 100.
    std::snprintf(name, sizeof name, i % 4 ? "D%03d.MOD" : "Long name on D %03d.Mod", i);
    WriteBytes(d / name, i % 2 ? b : a);
  }
}

std::string Upper(std::string s) {
  for (char& ch : s)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return s;
}

// Maps each regular file's path to its whole content. The paths are relative to the root with
// forward slashes, so the same key, such as C/QUIB/QUIB.CFG, works on every platform.
std::map<std::string, std::string> ReadTree(const fs::path& root) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    std::ifstream f(it->path(), std::ios::binary);
    files[fs::relative(it->path(), root).generic_string()] =
        std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  return files;
}

// ---- The script of a session ----

class Writer {
 public:
  // Kept by adding up what each line is taken to cost: a wait its length, an input or shot 50 ms,
  // typed text 50 ms a character. Session length and the soak's total time are reckoned from it.
  double t = 0;  // emulated seconds from the session's start
  long inputs = 0;
  std::string text;

  // Nothing is written for zero or less. The script gets the time rounded to milliseconds, while t
  // adds the unrounded value.
  void wait(double s) {
    if (s <= 0) return;
    char buf[32];
    std::snprintf(buf, sizeof buf, "wait %.3f\n", s);
    text += buf;
    t += s;
  }
  void move(int x, int y) { input("move " + std::to_string(x) + " " + std::to_string(y)); }
  void click(bool right = false) { input(right ? "click right" : "click left"); }
  void clickAt(int x, int y) {
    move(x, y);
    click();
  }
  void key(const std::string& name) { input("key " + name); }
  // Empty text would leave a "type" line without an argument, so it is skipped. A whole word
  // counts as one input, whatever its length.
  void type(const std::string& s) {
    if (s.empty()) return;
    text += "type " + s + "\n";
    t += 0.05 * static_cast<double>(s.size());
    ++inputs;
  }
  void shot(const std::string& name) {
    text += "shot " + name + "\n";
    t += 0.05;
  }
  void quit() { text += "quit\n"; }

 private:
  void input(const std::string& line) {
    text += line + "\n";
    t += 0.05;
    ++inputs;
  }
};

// SplitMix64: the same numbers on every platform.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Zero or less gives 0 without drawing a number, so it does not advance the sequence.
  int below(int n) { return n <= 0 ? 0 : static_cast<int>(next() % static_cast<uint64_t>(n)); }
  // Both ends are included: range(1, 8) is 1 + below(8), which gives 1 to 8.
  int range(int lo, int hi) { return lo + below(hi - lo + 1); }
  // The top 53 bits divided by 2^53 make a fraction from 0 up to but not including 1, so chance(0)
  // always fails and chance(1) always succeeds.
  double real(double lo, double hi) { return lo + (hi - lo) * static_cast<double>(next() >> 11) / 9007199254740992.0; }
  bool chance(double p) { return real(0, 1) < p; }
  template <class T, size_t N>
  const T& pick(const T (&a)[N]) {
    return a[below(static_cast<int>(N))];
  }

 private:
  uint64_t state_;
};

// All four edges belong to the rectangle, as in() shows, so a point drawn with range(x1, x2) is
// inside it.
struct Rect {
  int x1, y1, x2, y2;
  bool in(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
  int cx() const { return (x1 + x2) / 2; }
  int cy() const { return (y1 + y2) / 2; }
};

enum class Target { None, Cell, Prev, Next, Title, About, Play, ChDir, Setup, Help, Quit, Tune };

// The main screen's clickable places.
constexpr Rect kPrev{5, 364, 20, 381}, kNext{39, 364, 54, 381}, kTitle{5, 5, 57, 17}, kAbout{503, 3, 635, 17},
    kPlay{5, 404, 84, 421}, kChDir{99, 404, 234, 421}, kSetup{249, 404, 296, 421}, kHelp{312, 404, 351, 421},
    kQuit{369, 404, 408, 421}, kTune{5, 454, 164, 471};

// Columns 1 to 8 and rows 1 to 12, both counted from 1. The first column starts 2 pixels further
// right than the 79-pixel step would put it. Column 2, row 3 gives x1 = 79 + 4 = 83, y1 = 30 + 54
// = 84, x2 = 158 and y2 = 108.
Rect CellRect(int column, int row) {
  const int x1 = column == 1 ? 6 : 79 * (column - 1) + 4;
  const int y1 = 30 + 27 * (row - 1);
  return {x1, y1, 79 * column, y1 + 24};
}

// Finds what a click at (x, y) hits. Column and row are matched separately and count as a cell
// only when both are found: (100, 90) is column 2, row 3, while y = 55 falls in the gap between
// two rows and gives None. With a button just one of the two may be set, so they mean something
// only with Target::Cell.
Target Classify(int x, int y, int& column, int& row) {
  column = row = 0;
  for (int c = 1; c <= 8; ++c)
    if (x >= CellRect(c, 1).x1 && x <= CellRect(c, 1).x2) column = c;
  for (int r = 1; r <= 12; ++r)
    if (y >= CellRect(1, r).y1 && y <= CellRect(1, r).y2) row = r;
  const std::pair<Rect, Target> buttons[] = {{kTune, Target::Tune},   {kPlay, Target::Play}, {kChDir, Target::ChDir},
                                             {kAbout, Target::About}, {kQuit, Target::Quit}, {kSetup, Target::Setup},
                                             {kPrev, Target::Prev},   {kNext, Target::Next}, {kTitle, Target::Title},
                                             {kHelp, Target::Help}};
  for (const auto& [r, t] : buttons)
    if (r.in(x, y)) return t;
  if (column && row) return Target::Cell;
  return Target::None;
}

// Esc is left out on purpose: on the main screen it is one of the two ways session() uses to quit,
// so a stray one would end the program outside the plan.
constexpr const char* kStrayKeys[] = {
    "a",    "q",   "z",    "j",    "J",   "7",   "Enter", "Space", "Tab", "Backspace", "Up",  "Down", "Left", "Right",
    "Home", "End", "PgUp", "PgDn", "Ins", "Del", "F1",    "F2",    "F5",  "F10",       "F12", "\\",   ":",    "."};
constexpr const char* kCloseKeys[] = {"Esc", "Enter", "Space", "x", "F1"};

// Both the author of the scripts and the model of what they should lead to. Folder and expected
// settings carry over from session to session, as QUIB.CFG does on drive C; page and tags start
// afresh. The counts go straight into the caller's map, which must outlive this object.
class User {
 public:
  User(uint64_t seed, std::map<std::string, int>& counts) : rnd_(seed), counts_(counts), folders_(Folders()) {}

  quib::Settings expected;  // what QUIB.CFG must hold
  bool saved = false;       // the user has changed something that is saved
  bool certain = true;      // the model has followed every session as planned

  // One session's script. Returns true when the user quit in it.
  bool session(Writer& w, double budget, double probeEvery, bool& last) {
    // A freshly started program shows the first page with nothing tagged.
    page_ = 0;
    tagged_.clear();
    w.wait(7);  // the title screen
    // The draw is cut to the time left, and that is what marks the last session: with 300 s left
    // and a draw of 500, length is 300 and last becomes true; with 1000 s left and a draw of 700
    // the user quits and another session follows. The loop tests the time between steps only, so a
    // session can run over by one step.
    const double length = std::min(budget, rnd_.real(120, 900));
    double lastProbe = -1e9;
    while (w.t < length) {
      // The first probe comes at once because lastProbe starts far in the past. Probes fall
      // between whole steps, when the user should be back at the main screen, so a long step
      // delays the next one.
      if (w.t - lastProbe >= probeEvery) {
        w.shot("rss");
        lastProbe = w.t;
      }
      step(w);
    }
    last = length >= budget;
    if (last) {
      // The end: the user leaves the main screen alone and listens.
      w.wait(3);
      w.shot("end-0");
      // 17 shots in all, half a second apart over about 8 s. end-0 gives the starting point, and
      // the 16 after it are compared each with the one before.
      for (int i = 1; i <= 16; ++i) {
        w.wait(0.5);
        w.shot("end-" + std::to_string(i));
      }
      w.quit();
      return false;
    }
    ++counts_["quit"];
    if (rnd_.chance(0.5)) {
      w.clickAt(kQuit.cx(), kQuit.cy());
    } else {
      w.key("Esc");
    }
    // Leaves the program time to end by itself before the script's own quit line stops the
    // session.
    w.wait(4);
    w.quit();
    return true;
  }

  // A session that ended at the prompt unplanned: what the model thinks of
  // the folder and settings may be wrong from here on.
  void lost() { certain = false; }

 private:
  const Folder& folder() const { return folders_[static_cast<size_t>(folder_)]; }

  // Draws one action by weight. The weights add up to 94; a draw of 35 passes the 30 of kind 0,
  // leaves 5, and lands within the 10 of kind 1.
  void step(Writer& w) {
    static constexpr std::pair<int, int> kWeights[] = {{0, 30}, {1, 10}, {2, 3},  {3, 8},  {4, 7},
                                                       {5, 4},  {6, 2},  {7, 3},  {8, 4},  {9, 3},
                                                       {10, 6}, {11, 2}, {12, 3}, {13, 6}, {14, 3}};
    int total = 0;
    for (const auto& p : kWeights) total += p.second;
    int r = rnd_.below(total), kind = 0;
    for (const auto& p : kWeights) {
      if (r < p.second) {
        kind = p.first;
        break;
      }
      r -= p.second;
    }
    switch (kind) {
      case 0: {  // a file cell
        const int c = rnd_.range(1, 8), rw = rnd_.range(1, 12);
        const Rect cell = CellRect(c, rw);
        w.move(rnd_.range(cell.x1, cell.x2), rnd_.range(cell.y1, cell.y2));
        w.click();
        act(w, Target::Cell, c, rw);
        break;
      }
      case 1: {  // a click anywhere
        int x, y, c, rw;
        Target t;
        // Draws again while the point is on Quit, since that click would end the session before
        // its planned end.
        do {
          x = rnd_.below(640);
          y = rnd_.below(480);
          t = Classify(x, y, c, rw);
        } while (t == Target::Quit);
        ++counts_["click anywhere"];
        w.move(x, y);
        w.click();
        act(w, t, c, rw);
        break;
      }
      // The model is left as it is: a right click is expected to change neither tags nor page,
      // wherever it lands.
      case 2:  // a right click
        ++counts_["right click"];
        w.move(rnd_.below(640), rnd_.below(480));
        w.click(true);
        w.wait(rnd_.real(0.1, 1));
        break;
      case 3:  // stray keys, or a word typed at nothing
        ++counts_["stray keys"];
        if (rnd_.chance(0.3)) {
          w.type(std::string(static_cast<size_t>(rnd_.range(2, 6)), static_cast<char>('a' + rnd_.below(26))));
        } else {
          for (int n = rnd_.range(1, 4); n > 0; --n) w.key(rnd_.pick(kStrayKeys));
        }
        w.wait(rnd_.real(0.1, 1));
        break;
      case 4: {  // a page arrow, forward more often than back
        const bool next = rnd_.chance(0.6);
        // Both arrows lie at the same height, so one y serves for either.
        w.clickAt(next ? kNext.cx() : kPrev.cx(), kNext.cy());
        act(w, next ? Target::Next : Target::Prev, 0, 0);
        break;
      }
      case 5:
        w.clickAt(kTitle.cx(), kTitle.cy());
        act(w, Target::Title, 0, 0);
        break;
      case 6:
        w.clickAt(kAbout.cx(), kAbout.cy());
        act(w, Target::About, 0, 0);
        break;
      case 7:
        w.clickAt(kHelp.cx(), kHelp.cy());
        act(w, Target::Help, 0, 0);
        break;
      case 8:
        w.clickAt(kTune.cx(), kTune.cy());
        act(w, Target::Tune, 0, 0);
        break;
      case 9:
        w.clickAt(kSetup.cx(), kSetup.cy());
        act(w, Target::Setup, 0, 0);
        break;
      case 10:
        w.clickAt(kChDir.cx(), kChDir.cy());
        act(w, Target::ChDir, 0, 0);
        break;
      case 11:
        w.clickAt(kPlay.cx(), kPlay.cy());
        act(w, Target::Play, 0, 0);
        break;
      case 12: {  // one or two songs tagged and played
        ++counts_["tag and play"];
        // Only columns 1 and 2, rows 1 to 4 are used, where a small folder may have files as well.
        // The same cell picked twice is untagged again, so Play can follow with nothing tagged.
        for (int n = rnd_.range(1, 2); n > 0; --n) {
          const int c = rnd_.range(1, 2), rw = rnd_.range(1, 4);
          w.clickAt(CellRect(c, rw).cx(), CellRect(c, rw).cy());
          act(w, Target::Cell, c, rw);
        }
        w.clickAt(kPlay.cx(), kPlay.cy());
        act(w, Target::Play, 0, 0);
        break;
      }
      case 13:  // idle
        ++counts_["idle"];
        w.wait(rnd_.chance(0.2) ? rnd_.real(10, 60) : rnd_.real(1, 8));
        break;
      default:  // the pointer moved about
        ++counts_["moves"];
        for (int n = rnd_.range(2, 6); n > 0; --n) {
          w.move(rnd_.below(640), rnd_.below(480));
          w.wait(rnd_.real(0.05, 0.4));
        }
        break;
    }
  }

  // Called after the click has been written: brings the model up to date for the target and adds
  // the waits and further input that its screen needs. On return the user should be at the main
  // screen again.
  void act(Writer& w, Target t, int column, int row) {
    switch (t) {
      case Target::None:
        w.wait(rnd_.real(0.1, 1.5));
        return;
      case Target::Cell: {
        ++counts_["cell"];
        // File number counted from 1 through the whole folder, 96 to a page and 12 to a column.
        // Page 1 (the second), column 3, row 5 is 96 + 24 + 5 = 125, which exists among 130 files;
        // row 12 there is 132, an empty cell, and changes nothing.
        const int k = 96 * page_ + 12 * (column - 1) + row;
        if (k <= folder().files) {
          // A click toggles: erase returns 0 when the file was not tagged, and only then is it
          // added.
          if (!tagged_.erase(k)) tagged_.insert(k);
        }
        w.wait(rnd_.real(0.1, 1.5));
        return;
      }
      case Target::Prev:
        ++counts_["page"];
        if (page_ > 0) --page_;
        w.wait(rnd_.real(0.3, 1.5));
        return;
      case Target::Next:
        ++counts_["page"];
        // A page is turned only if a file lies beyond the current one: with 130 files 96 < 130
        // allows page 1, and 192 < 130 fails there. The click itself is sent either way.
        if (96 * page_ + 96 < folder().files) {
          ++page_;
          ++counts_["page turned"];
        }
        w.wait(rnd_.real(0.3, 1.5));
        return;
      case Target::Title:
      case Target::About:
      case Target::Help:
        ++counts_[t == Target::Title ? "title" : t == Target::About ? "about" : "help"];
        w.wait(rnd_.real(0.5, 5));
        // These screens are closed by a click of either button or by a key. The click happens
        // wherever the pointer stands.
        if (rnd_.chance(0.5))
          w.click(rnd_.chance(0.3));
        else
          w.key(rnd_.pick(kCloseKeys));
        w.wait(rnd_.real(0.3, 1.5));
        return;
      case Target::Tune:
        ++counts_["new tune"];
        w.wait(rnd_.real(0.5, 4));
        return;
      case Target::Setup:
        setup(w);
        return;
      case Target::ChDir:
        changeDirectory(w);
        return;
      case Target::Play:
        play(w);
        return;
      case Target::Quit:
        return;  // never chosen here
    }
  }

  // Types a field's value (or nothing), then Enter.
  std::string field(Writer& w, std::initializer_list<const char*> values) {
    std::string v;
    // An empty result means that Enter alone was pressed, and the callers then keep the old value.
    if (rnd_.chance(0.6)) {
      v = *(values.begin() + rnd_.below(static_cast<int>(values.size())));
      if (rnd_.chance(0.2)) {
        // A slip put right.
        w.type("9");
        w.key("Backspace");
      }
      w.type(v);
    }
    w.key("Enter");
    return v;
  }

  // Answers the fields in the order the program asks for them. One answer too many or too few
  // would shift the rest into the wrong fields, so the branch below must follow the program's own.
  void setup(Writer& w) {
    ++counts_["setup"];
    w.wait(rnd_.real(0.3, 1.5));
    quib::Settings& t = expected;
    std::string v = field(w, {"22000", "11025", "16000", "44100", "8000"});
    if (!v.empty()) t.frequency = v;
    v = field(w, {"5", "7", "2", "10"});
    if (!v.empty()) t.interrupt = v;
    v = field(w, {"31000", "16000", "8192", "65000"});
    if (!v.empty()) t.dmaBuffer = v;
    v = field(w, {"0", "1"});
    if (!v.empty()) t.sbType = v == "0" ? "SB" : "SB PRO";
    // With a plain SB no filter answer is typed and the value becomes N/A. The test looks at the
    // model's card, so it also holds when the card field was passed with Enter and an earlier
    // choice stands.
    if (t.sbType == "SB") {
      t.sbProFilter = "N/A";
    } else {
      v = field(w, {"0", "1"});
      if (!v.empty()) t.sbProFilter = v == "0" ? "Off" : "On";
    }
    v = field(w, {"0", "1"});
    if (!v.empty()) t.spectrumAnalyzer = v == "0" ? "Off" : "On";
    // Set even if each field was passed with Enter, so QUIB.CFG is expected to exist from here on.
    saved = true;
    w.wait(rnd_.real(0.5, 3));
    w.key(rnd_.pick(kCloseKeys));  // "Hit any key to continue"
    w.wait(rnd_.real(0.5, 1.5));
  }

  void changeDirectory(Writer& w) {
    ++counts_["change directory"];
    w.wait(rnd_.real(0.3, 1.5));
    for (int attempt = 0; attempt < 3; ++attempt) {
      // Drawn afresh for each attempt: 0 leaves with Esc, 1 with an empty line, 2 types a path and
      // then drops it, and 3 to 9 enter the path.
      const int how = rnd_.below(10);
      if (how == 0) {  // Esc at once
        w.key("Esc");
        w.wait(rnd_.real(0.5, 1.5));
        return;
      }
      if (how == 1) {  // Enter on an empty line
        w.key("Enter");
        w.wait(rnd_.real(0.5, 1.5));
        return;
      }
      const Typed& p = rnd_.pick(kPaths);
      if (rnd_.chance(0.2)) {
        w.type("XY");
        w.key("Backspace");
        w.key("Backspace");
      }
      w.type(p.text);
      if (how == 2) {  // thought better of it
        w.key("Esc");
        w.wait(rnd_.real(0.5, 1.5));
        return;
      }
      w.key("Enter");
      if (p.folder >= 0) {
        ++counts_["directory changed"];
        folder_ = p.folder;
        // The setting is expected as typed, in capitals and with a closing backslash, but not
        // resolved: "d:" becomes "D:\", while "C:\MANY\..\" keeps its dots.
        std::string path = Upper(p.text);
        if (path.back() != '\\') path += '\\';
        expected.modPath = path;
        saved = true;
        page_ = 0;
        tagged_.clear();
        w.wait(rnd_.real(1, 3));
        return;
      }
      // "No MOD files found in ...": any key, and the entry line is empty again.
      ++counts_["no modules there"];
      w.wait(rnd_.real(0.5, 2));
      // This key only dismisses the message, even when it is Esc; the entry line stays open for
      // the next attempt.
      w.key(rnd_.chance(0.3) ? "Esc" : "Space");
      w.wait(rnd_.real(0.2, 1));
    }
    // Still open after three paths without modules: Esc closes it.
    w.key("Esc");
    w.wait(rnd_.real(0.5, 1.5));
  }

  void play(Writer& w) {
    ++counts_["play"];
    // With nothing tagged no player is started, so a short wait is enough and the page stays as it
    // is.
    const int n = static_cast<int>(tagged_.size());
    if (n == 0) {
      w.wait(rnd_.real(0.5, 2));
      return;
    }
    ++counts_["play runs"];
    counts_["songs"] += n;
    // Per song: the hand-off (2 s), the player, the restart; between songs
    // the 4 s pause.
    const double run = n * (folder().longest + 5) + (n - 1) * 4.5 + 4;
    // Each song is reckoned at the folder's longest, so the wait covers whatever mix was tagged.
    // Two songs of 4.32 s give 2 * 9.32 + 4.5 + 4 = 27.14 s.
    w.wait(run);
    // After the run the program is back on its first page with the tags gone.
    page_ = 0;
    tagged_.clear();
  }

  Random rnd_;
  std::map<std::string, int>& counts_;
  std::vector<Folder> folders_;
  int folder_ = 0;
  int page_ = 0;
  // File numbers as act() computes them. They count through the whole folder, so tags survive a
  // page turn, and the size is the number of songs Play will run.
  std::set<int> tagged_;
};

// Digits only, with both limits included. Nine digits at most keep std::stol within a 32-bit long,
// so it cannot throw here.
bool Number(const std::string& s, long lo, long hi) {
  if (s.empty() || s.size() > 9) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  const long v = std::stol(s);
  return v >= lo && v <= hi;
}

// True in text mode when the cursor's row ends in '>' after trailing blanks are dropped, as in
// "C:\QUIB>".
bool AtPrompt(pc::Machine& m) {
  if (m.vga.mode() == pc::VideoMode::Graphics640x480) return false;
  std::string line = m.vga.rowText(m.vga.cursorRow());
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return !line.empty() && line.back() == '>';
}

}  // namespace

// Rows are held between 2 and 64, the length of a MOD pattern. A note sounds on every second row
// and a second voice on every eighth, 19 semitones higher. Note numbers wrap at 36: from firstNote
// 17, row 20 gives 37, which becomes 1.
std::vector<uint8_t> SoakModule(const std::string& title, int rows, int firstNote) {
  rows = std::clamp(rows, 2, 64);
  // Sample 1: a looped square wave of 32 bytes; sample 2: a looped ramp.
  std::vector<int8_t> square, ramp;
  for (int i = 0; i < 32; ++i) {
    square.push_back(static_cast<int8_t>(i < 16 ? 100 : -100));
    ramp.push_back(static_cast<int8_t>(i * 8 - 128));
  }
  ModFile f(title);
  f.sample(1, "square", square, 48, 0, 16)
      .sample(2, "ramp", ramp, 48, 0, 16)
      .emptySamplesLoopOneWord()
      .restartByte(127);
  for (int row = 0; row < rows; row += 2) {
    const int note = (firstNote + (row / 2) * 2) % 36;
    f.cell(row, 0, 1, kAmigaPeriods[note]);
    if (row % 8 == 0) f.cell(row, 1, 2, kAmigaPeriods[(note + 19) % 36]);
  }
  return f.breakAt(rows - 1).bytes();  // the song ends there
}

// A row lasts 0.12 s at the MOD defaults of 6 ticks to a row and 50 ticks a second. The clamp must
// stay the same as in SoakModule, or the user's waits no longer fit the tunes.
double SoakModuleSeconds(int rows) { return std::clamp(rows, 2, 64) * 0.12; }

// Physical memory held by the whole test process, not by the emulated machine alone; 0 if it
// cannot be read.
long ResidentBytes() {
#if defined(_WIN32)
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  return GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters) ? long(counters.WorkingSetSize) : 0;
#else
  // The second number in statm is the resident size in pages, hence the multiplication by the page
  // size.
  std::ifstream f("/proc/self/statm");
  long size = 0, resident = 0;
  f >> size >> resident;
  return resident * sysconf(_SC_PAGESIZE);
#endif
}

SoakReport RunSoak(const SoakOptions& o) {
  SoakReport report;
  const auto wallStart = std::chrono::steady_clock::now();
  auto log = [&](const std::string& line) {
    if (o.log) o.log(line);
  };
  const fs::path root(o.root);
  const fs::path c = root / "C", d = root / "D";
  MakeDrives(c, d);
  const std::string dataDir = o.dataDir.empty() ? host::DefaultDataDir() : o.dataDir;
  std::string error;
  if (!host::SeedDriveC(c.string(), dataDir, error)) {
    report.problems.push_back("cannot seed drive C: " + error);
    return report;
  }
  // Taken after seeding, so the seeded program files are guarded as well as the modules.
  const std::map<std::string, std::string> before = ReadTree(root);

  User user(o.seed, report.counts);
  double total = 0;
  double sumSquares = 0;
  uint64_t samples = 0;
  // The small margin keeps rounding in the summed times from starting one more, empty session.
  while (total < o.seconds - 1e-6) {
    Writer w;
    bool last = false;
    const bool quits = user.session(w, o.seconds - total, o.probeEvery, last);
    // Stored before the run, so that after a failure the report holds the script that caused it.
    report.lastScript = w.text;
    host::SessionOptions so;
    so.driveC = c.string();
    so.mounts = {host::Mount{'D', d.string(), true}};
    so.hasScript = true;
    so.echoTranscript = false;
    so.dataDir = dataDir;
    int line = 0;
    if (!host::ParseScript(w.text, so.script, line, error)) {
      report.problems.push_back("script line " + std::to_string(line) + ": " + error);
      break;
    }
    bool cut = false;
    double cutAt = 0;
    int previousKeys = -1;
    std::vector<uint8_t> previousRegs;
    // Each session's clock starts again at zero; adding the time of the earlier sessions puts the
    // memory samples on one time line.
    const double offset = total;
    so.onShot = [&](const std::string& file, pc::Machine& m) {
      const double now = static_cast<double>(m.clock.now()) / 1e6;
      if (file == "rss") {
        report.rss.emplace_back(offset + now, ResidentBytes());
        // A prompt here means the program ended although the script still has input for it. The
        // rest would only be typed at DOS, so the session is cut off, and the time reached
        // replaces the planned one.
        if (AtPrompt(m)) {
          ++report.offPlan;
          cut = true;
          cutAt = now;
          throw pc::SessionEnd{};
        }
        // Text mode without a prompt: something is still running when the user expected the main
        // screen. This is counted, not reported as a problem.
        if (m.vga.mode() != pc::VideoMode::Graphics640x480) ++report.late;
        return;
      }
      if (file.rfind("end-", 0) != 0) return;
      if (file == "end-0") {
        // Attached at end-0, so only the sound of the closing stretch is measured. A frame is a
        // left and right pair, hence 2 * n values.
        m.mixer.sink = [&](const int16_t* frames, size_t n) {
          for (size_t i = 0; i < 2 * n; ++i) sumSquares += static_cast<double>(frames[i]) * frames[i];
          samples += 2 * n;
        };
      }
      if (m.vga.mode() != pc::VideoMode::Graphics640x480)
        report.problems.push_back("not at the main screen at the end (" + file + ")");
      int keys = 0;
      std::vector<uint8_t> regs;
      for (int ch = 0; ch < 9; ++ch) {
        // On the OPL chip bit 5 of registers B0 to B8 is a channel's key-on. The rest of that
        // register and A0 to A8 hold its pitch, so comparing both also notices a new note on a
        // channel that stays keyed.
        if (m.opl.reg(0xB0 + ch) & 0x20) keys |= 1 << ch;
        regs.push_back(m.opl.reg(0xA0 + ch));
        regs.push_back(m.opl.reg(0xB0 + ch));
      }
      if (file != "end-0") {
        ++report.endProbes;
        if (keys) ++report.endKeysOn;
        // previousKeys is -1 until a probe has been taken.
        if (previousKeys >= 0 && regs != previousRegs) ++report.endKeyChanges;
      }
      previousKeys = keys;
      previousRegs = regs;
    };
    try {
      const host::SessionResult r = host::RunSession(so);
      // A bad exit code is noted and the soak goes on, while an exception ends it.
      if (r.exitCode != 0)
        report.problems.push_back("session " + std::to_string(report.sessions + 1) + " ended with code " +
                                  std::to_string(r.exitCode));
    } catch (const std::exception& e) {
      report.problems.push_back("session " + std::to_string(report.sessions + 1) + " threw: " + e.what());
      break;
    }
    ++report.sessions;
    report.actions += w.inputs;
    total += cut ? cutAt : w.t;
    // The script was not carried out to its end, yet the model holds all of its changes. From now
    // on QUIB.CFG is checked only for plausible values.
    if (cut) user.lost();
    if (quits && !cut) ++report.quits;
    char buf[160];
    std::snprintf(buf, sizeof buf, "session %d: %.0f s emulated%s, %.0f s in all, RSS %.1f MB", report.sessions,
                  cut ? cutAt : w.t,
                  cut     ? " (ended at the prompt)"
                  : quits ? " (quit)"
                          : "",
                  total, ResidentBytes() / 1048576.0);
    log(buf);
    // If the last session was cut off, the loop goes on with the time that remains, so that the
    // closing probes can still be made.
    if (last && !cut) break;
  }
  report.emulatedSeconds = total;
  // Root mean square over both channels together; left alone when no sample arrived, which also
  // avoids dividing by zero.
  if (samples) report.endLevel = std::sqrt(sumSquares / static_cast<double>(samples));

  // The files: every one still there and the same, but for the program's own.
  const std::map<std::string, std::string> after = ReadTree(root);
  // The files the program may create or change itself. Names are compared in capitals because
  // their case on the host may differ.
  auto own = [](const std::string& rel) {
    const std::string u = Upper(rel);
    return u == "C/QUIB/QUIB.CFG" || u == "C/QUIB/QUIBPLAY.LST" || u == "C/QUIB/QUIBRUN.CFG" || u == "C/QUIB/0.BAT";
  };
  // One of the program's own files may change, but if it was there before it must not vanish.
  for (const auto& [rel, data] : before) {
    auto it = after.find(rel);
    if (it == after.end())
      report.problems.push_back("lost: " + rel);
    else if (it->second != data && !own(rel))
      report.problems.push_back("changed: " + rel);
  }
  std::string cfgName;
  for (const auto& [rel, data] : after) {
    if (Upper(rel) == "C/QUIB/QUIB.CFG") cfgName = rel;
    if (!before.count(rel) && !own(rel)) report.problems.push_back("a file that was not there: " + rel);
  }
  if (cfgName.empty()) {
    // Without a change that gets saved there is no reason for the file to exist, so its absence
    // counts only after one.
    if (user.saved) report.problems.push_back("QUIB.CFG is missing");
  } else {
    const std::vector<std::string> f = quib::ParseFields(after.at(cfgName), 7);
    if (f.size() != 7) {
      report.problems.push_back("QUIB.CFG holds " + std::to_string(f.size()) + " values");
    } else {
      if (f[0].empty() || f[0].back() != '\\') report.problems.push_back("QUIB.CFG path: " + f[0]);
      if (!Number(f[1], 4000, 48000)) report.problems.push_back("QUIB.CFG frequency: " + f[1]);
      if (!(f[2] == "2" || f[2] == "3" || f[2] == "5" || f[2] == "7" || f[2] == "10"))
        report.problems.push_back("QUIB.CFG interrupt: " + f[2]);
      if (!Number(f[3], 256, 65536)) report.problems.push_back("QUIB.CFG buffer: " + f[3]);
      if (f[4] != "SB" && f[4] != "SB PRO") report.problems.push_back("QUIB.CFG card: " + f[4]);
      if (f[5] != "On" && f[5] != "Off" && f[5] != "N/A") report.problems.push_back("QUIB.CFG filter: " + f[5]);
      if (f[6] != "On" && f[6] != "Off") report.problems.push_back("QUIB.CFG analyser: " + f[6]);
      // The exact comparison needs a model that followed every session and at least one saved
      // change; the checks above apply in any case.
      if (user.certain && user.saved) {
        const std::string want = quib::SettingsFileText(user.expected);
        if (after.at(cfgName) != want)
          report.problems.push_back("QUIB.CFG is not what the user set:\n" + after.at(cfgName) + "instead of\n" + want);
      }
    }
  }
  report.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  return report;
}

}  // namespace testsupport
