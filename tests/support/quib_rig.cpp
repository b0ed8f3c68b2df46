/*
 * Runs the program on a machine whose C: drive is a temporary folder, driven by a script laid out
 * beforehand. The input calls only queue actions at a script time, t_, in microseconds, and move
 * that time on; nothing happens until run or call sets the session's end and enters the program.
 * Checks queued the same way run inside the session, and one that was never reached is reported as
 * a test failure. The functions at the end compare what the screen shows.
 */
#include "support/quib_rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/host_path.h"
#include "flow/quib.h"
#include "host/script.h"
#include "support/mod_file.h"
#include "support/music_file.h"
#include "support/process.h"

namespace quibrig {

namespace fs = std::filesystem;
using common::HostPath;

Rig::Rig(pc::MachineConfig config) : root_(tree_.path()), m_(config, &host_, [this] { return host_.hostTime(); }) {
  // The folder must be there before the drive is mounted and made current in it.
  fs::create_directories(HostPath(root_) / "QUIB");
  m_.dos.mount('C', root_, false);
  m_.dos.changeDir("C:\\QUIB");
  m_.dos.programPath = "C:\\QUIB\\QUIB.EXE";
  m_.vga.onLine = [this](const std::string& line) { lines_.push_back(line); };
}

// Catches checks queued after the last run, or in a test that never called one.
Rig::~Rig() { failUnrunChecks("no run reached it"); }

void Rig::failUnrunChecks(const char* when) {
  for (uint64_t at : host_.takeUnrunChecks())
    ADD_FAILURE() << "the check at " << static_cast<double>(at) / 1e6 << " s never ran: " << when;
}

namespace {

bool SameNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  // The casts matter: tolower is undefined for a negative char, which bytes above 127 can be.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

// DOS names are not case-sensitive: each component is looked up without
// regard to case, as the drive would find it.
std::string Rig::host(const std::string& rel) const {
  fs::path p = HostPath(root_);
  std::string part;
  std::stringstream ss(rel);
  while (std::getline(ss, part, '/')) {
    if (part.empty()) continue;
    fs::path found = p / HostPath(part);
    std::error_code ec;
    // The folder is searched only when the exact spelling is missing. If nothing matches, the
    // spelling asked for stays, so the result is still a usable path to a file that does not
    // exist.
    if (!fs::exists(found, ec) && fs::is_directory(p, ec))
      for (const auto& e : fs::directory_iterator(p, ec))
        if (SameNoCase(common::Utf8Of(e.path().filename()), part)) found = e.path();
    p = found;
  }
  return common::Utf8Of(p);
}

// Takes the name as spelt, without the lookup that read and exists go through, and makes the
// folders above it.
void Rig::write(const std::string& rel, const std::string& data) {
  fs::path p = HostPath(root_) / HostPath(rel);
  fs::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary);
  f << data;
}

std::string Rig::read(const std::string& rel) const {
  std::ifstream f(HostPath(host(rel)), std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

bool Rig::exists(const std::string& rel) const { return fs::exists(HostPath(host(rel))); }

void Rig::mods(const std::string& rel, const std::vector<std::string>& names) {
  fs::create_directories(HostPath(root_) / HostPath(rel));
  for (const std::string& n : names) {
    std::ofstream f(HostPath(root_) / HostPath(rel) / HostPath(n), std::ios::binary);
    // The order table is left zero, so a length of 3 plays the one empty pattern three times. The
    // title keeps 20 characters, thus the first 15 of the name.
    f << testsupport::ModFile("Song " + n).songLength(3).str();
  }
}

// Looks in the data folder's QUIB first, then in the data folder itself; a file found in neither
// is left out without a failure. It overwrites what is there, so quietMusic has to come after it.
void Rig::dataFiles() {
  for (const char* name : {"Music.000", "Sounds.000"}) {
    fs::path from = fs::path(QUIB_DATA_DIR) / "QUIB" / name;
    if (!fs::exists(from)) from = fs::path(QUIB_DATA_DIR) / name;
    if (fs::exists(from)) fs::copy_file(from, HostPath(root_) / "QUIB" / name, fs::copy_options::overwrite_existing);
  }
}

void Rig::quietMusic() {
  // Each tune silent for about 400 seconds: a tune starts and keeps
  // playing, so the number shown stays.
  write("QUIB/Music.000", testsupport::SilentMusicFile([](int) { return 800; }));
}

void Rig::add(uint64_t at, std::function<void(pc::Machine&)> f, bool isCheck) { host_.at(at, std::move(f), isCheck); }

// Sets the script time outright, where wait adds to it. It may go back, and the session's end then
// counts from the earlier time.
Rig& Rig::at(double seconds) {
  t_ = static_cast<uint64_t>(seconds * 1e6);
  return *this;
}

Rig& Rig::wait(double seconds) {
  t_ += static_cast<uint64_t>(seconds * 1e6);
  return *this;
}

Rig& Rig::move(int x, int y) {
  add(t_, [x, y](pc::Machine& m) { m.mouse.moveTo(x, y); });
  t_ += 50000;
  return *this;
}

// The press comes at t_ and the release 25 ms later, within the 50 ms the step takes: at 1 s, it
// is released at 1.025 s and the next step starts at 1.05 s.
Rig& Rig::click(int x, int y, int button) {
  add(t_, [x, y, button](pc::Machine& m) {
    m.mouse.moveTo(x, y);
    m.mouse.button(button, true);
  });
  add(t_ + 25000, [button](pc::Machine& m) { m.mouse.button(button, false); });
  t_ += 50000;
  return *this;
}

Rig& Rig::key(uint8_t ascii, uint8_t scan) {
  add(t_, [ascii, scan](pc::Machine& m) { m.bios.storeKey(pc::Key{ascii, scan}); });
  t_ += 50000;
  return *this;
}

Rig& Rig::type(const std::string& text) {
  for (char c : text) {
    uint8_t ascii = 0, scan = 0;
    host::KeyForChar(static_cast<uint8_t>(c), ascii, scan);
    // Each key moves the time on by 50 ms, so three characters take 0.15 s.
    key(ascii, scan);
  }
  return *this;
}

// Does not move the time on: a step queued right after it has the same time, so a wait is needed
// between an input and a check of its slow effects.
Rig& Rig::check(std::function<void(pc::Machine&)> f) {
  add(t_, std::move(f), true);
  return *this;
}

// The session may last until `grace` seconds after the current script time. A plain return and
// ProgramExit both count as Exit; only SessionEnd tells that the program was still running when
// its time was up.
Ended Rig::run(const std::string& tail, double grace) {
  host_.endAt(t_ + static_cast<uint64_t>(grace * 1e6));
  Ended ended = Ended::Exit;
  try {
    quib::QuibMain(m_, tail);
  } catch (const pc::ProgramExit&) {
    // The exception can leave the program at a point where it has files open, so they are closed
    // here.
    m_.dos.closeAll();
  } catch (const pc::SessionEnd&) {
    m_.dos.closeAll();
    ended = Ended::SessionEnd;
  }
  failUnrunChecks(ended == Ended::Exit ? "the program ended before it" : "the session ended before it");
  return ended;
}

// Like run, but for a part of the program given as a function; DOS files left open by an exception
// stay open.
Ended Rig::call(const std::function<void()>& f, double grace) {
  host_.endAt(t_ + static_cast<uint64_t>(grace * 1e6));
  Ended ended = Ended::Exit;
  try {
    f();
  } catch (const pc::ProgramExit&) {
  } catch (const pc::SessionEnd&) {
    ended = Ended::SessionEnd;
  }
  failUnrunChecks(ended == Ended::Exit ? "the part ended before it" : "the session ended before it");
  return ended;
}

// Takes the keys out as it lists them, so a second call shows only keys stored since.
std::vector<pc::Key> Rig::keyboardBuffer() {
  std::vector<pc::Key> keys;
  pc::Key k;
  while (m_.bios.takeKey(k)) keys.push_back(k);
  return keys;
}

}  // namespace quibrig

#include "host/script_player.h"

namespace quibrig {
bool Screenshot(pc::Machine& m, const std::string& file, bool pointer) {
  return host::SaveScreenshot(m, file, pointer);
}
}  // namespace quibrig

namespace quibrig {

// Compares the screen with the font's glyphs pixel by pixel and stops at the first difference,
// which it describes in `why` if given. A negative background leaves the unset pixels unchecked.
// Set pixels must match in every case, and empty text matches anywhere.
bool TextAt(pc::Machine& m, int x, int y, const std::string& text, int colour, int background, bool font8, int step,
            std::string* why) {
  const uint8_t* font = font8 ? m.vga.font8x8() : m.vga.font8x16();
  const int rows = font8 ? 8 : 16;
  for (size_t i = 0; i < text.size(); ++i) {
    // The cast keeps characters above 127 from becoming a negative offset into the font.
    const uint8_t* glyph = font + static_cast<uint8_t>(text[i]) * rows;
    const int cx = x + static_cast<int>(i) * step;
    for (int r = 0; r < rows; ++r)
      for (int b = 0; b < 8; ++b) {
        const bool set = glyph[r] & (0x80 >> b);
        // With a step below 8 the next glyph may cover this one's right
        // column: only its own set pixels are sure.
        if (!set && (background < 0 || (step < 8 && b >= step))) continue;
        const int want = set ? colour : background;
        const int got = m.vga.pixel(cx + b, y + r);
        if (set && got != want) {
          if (why)
            *why = "char " + std::to_string(i) + " at (" + std::to_string(cx + b) + "," + std::to_string(y + r) +
                   ") is " + std::to_string(got) + ", want " + std::to_string(want);
          return false;
        }
        if (!set && got != want) {
          // A neighbouring glyph overlapping this cell (a step below 8)
          // may own the pixel.
          bool later = false;
          // Looks at glyphs on both sides, earlier ones too. With a step of 6, column 1 of the
          // second glyph is column 7 of the first (6 + 1 - 0), so a pixel set there excuses the
          // difference.
          for (size_t j = 0; j < text.size() && !later; ++j) {
            if (j == i) continue;
            const int jx = x + static_cast<int>(j) * step;
            const int bb = cx + b - jx;
            if (bb >= 0 && bb < 8) later = (font + static_cast<uint8_t>(text[j]) * rows)[r] & (0x80 >> bb);
          }
          if (!later) {
            if (why)
              *why = "char " + std::to_string(i) + " at (" + std::to_string(cx + b) + "," + std::to_string(y + r) +
                     ") is " + std::to_string(got) + ", want background " + std::to_string(want);
            return false;
          }
        }
      }
  }
  return true;
}

// Both corners are included: (0,0) to (9,4) gives 50 values, row by row.
std::vector<uint8_t> Pixels(pc::Machine& m, int x1, int y1, int x2, int y2) {
  std::vector<uint8_t> v;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) v.push_back(m.vga.pixel(x, y));
  return v;
}

// Counts with both corners included; a rectangle whose second corner lies before the first gives
// 0.
int CountColour(pc::Machine& m, int x1, int y1, int x2, int y2, int colour) {
  int n = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) n += m.vga.pixel(x, y) == colour;
  return n;
}

}  // namespace quibrig
