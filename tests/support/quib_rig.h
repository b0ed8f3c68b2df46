// A whole run of QUIB in-process on a headless machine whose drive C is a
// temporary folder, driven by a timeline of clicks, keys and checks at
// emulated times.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "support/process.h"
#include "support/timed_host.h"

namespace quibrig {

enum class Ended { Exit, SessionEnd };

class Rig {
 public:
  // A config in real time runs the machine against the timeline host's own
  // clock (TimedHost::hostTime()).
  explicit Rig(pc::MachineConfig config = {});
  ~Rig();
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  // ---- Drive C (host folder `root()`) ----
  const std::string& root() const { return root_; }
  // Host path of a DOS-ish relative path under drive C ("QUIB/QUIB.CFG").
  std::string host(const std::string& rel) const;
  void write(const std::string& rel, const std::string& data);
  std::string read(const std::string& rel) const;
  bool exists(const std::string& rel) const;
  // `names` as small MOD files (a header with the title and the M.K. tag)
  // in folder `rel`.
  void mods(const std::string& rel, const std::vector<std::string>& names);
  // Copies the generated data files (Music.000, Sounds.000) into C:\QUIB.
  void dataFiles();
  // A Music.000 of 38 silent tunes that each play for days, so the tune
  // number on the screen changes only when the user asks.
  void quietMusic();

  // ---- The timeline, in seconds from the start ----
  double now() const { return static_cast<double>(t_) / 1e6; }
  Rig& at(double seconds);
  Rig& wait(double seconds);
  Rig& move(int x, int y);
  Rig& click(int x, int y, int button = 0);  // press, 25 ms, release; 50 ms in all
  Rig& key(uint8_t ascii, uint8_t scan);     // one keystroke, 50 ms
  Rig& type(const std::string& text);        // one key per character, 50 ms each
  Rig& esc() { return key(27, 0x01); }
  Rig& enter() { return key(13, 0x1C); }
  Rig& check(std::function<void(pc::Machine&)> f);  // runs at the current time

  // Runs QUIB with `tail` until it ends the program or the timeline (plus
  // `grace` seconds) is over. A check of the timeline that the run ended
  // before is a test failure, as is one that no run ever reached (reported
  // when the rig goes).
  Ended run(const std::string& tail, double grace = 1.0);
  // Runs `f` (a part of the program) the same way.
  Ended call(const std::function<void()>& f, double grace = 1.0);

  pc::Machine& machine() { return m_; }
  testsupport::TimedHost& timedHost() { return host_; }
  // Whether every action of the timeline has been delivered (a run that
  // ended early leaves some).
  bool finished() const { return host_.finished(); }
  // The keystrokes left in the BIOS keyboard buffer, as (ascii, scan) words.
  std::vector<pc::Key> keyboardBuffer();
  // Every completed line of the text console so far.
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  void add(uint64_t at, std::function<void(pc::Machine&)> f, bool isCheck = false);
  // Fails the test for each check still waiting on the timeline.
  void failUnrunChecks(const char* when);

  // Removed after the machine, which may hold its folders open.
  testsupport::TempFolder tree_{"quibrig"};
  std::string root_;
  testsupport::TimedHost host_;
  pc::Machine m_;
  uint64_t t_ = 0;
  std::vector<std::string> lines_;
};

// Pixel checks: a table of (x, y, colour) probes.
struct Probe {
  int x, y, colour;
  const char* what;
};

}  // namespace quibrig

namespace quibrig {
// The screen as shown, as a PNG file (for looking at while writing tests).
bool Screenshot(pc::Machine& m, const std::string& file, bool pointer = false);

// Whether `text` is on the screen at (x, y) as the renderer paints it: every
// glyph pixel of the 8 x 16 (or, with font8, 8 x 8) BIOS font in `colour`,
// and, when `background` is not -1, every other pixel of the cells in
// `background`. `step` is the advance per character. On a mismatch `why`
// says where.
bool TextAt(pc::Machine& m, int x, int y, const std::string& text, int colour, int background = -1, bool font8 = false,
            int step = 8, std::string* why = nullptr);
// All pixels of a rectangle (inclusive), row by row.
std::vector<uint8_t> Pixels(pc::Machine& m, int x1, int y1, int x2, int y2);
// How many pixels of the rectangle have `colour`.
int CountColour(pc::Machine& m, int x1, int y1, int x2, int y2, int colour);
}  // namespace quibrig
