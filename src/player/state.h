// The player's program-wide state: one per run of WOWII.
#pragma once
#include <cstdint>
#include <libopenmpt/libopenmpt.hpp>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "pc/vga.h"
#include "player/audio.h"
#include "player/options.h"
#include "player/spectrum.h"

namespace pc {
class Machine;
}

namespace player {

// The screen is redrawn 25 times a second of emulated time.
constexpr uint64_t kFrameUs = 40000;

// The 80 x 25 text screen as the player draws it, row by row.
struct TextScreen {
  static constexpr int kCells = 80 * 25;
  pc::Vga::Cell cells[kCells];
};

// Where the song stood when a stretch of it was mixed; shown when that
// stretch is heard, so the screen follows the sound, not the mixing ahead.
struct Snapshot {
  uint64_t frame = 0;  // stream frame at which this stretch starts
  int order = 0, pattern = 0, row = 0, rows = 64, speed = 6, tempo = 125;
  std::vector<float> vuLeft, vuRight, vuMono;
  std::vector<int> channelSample;  // sample each channel last started, 0: none yet
  double timeShift = 0;            // the song's time less the stream's (a seek moves it)
};

struct Wowii {
  explicit Wowii(pc::Machine& machine) : m(machine) {}

  pc::Machine& m;
  Options opt;
  // The song's path as the host names it (code page 437), from the DOS's
  // long-name services: what the File line and the window's title show.
  std::string longFile;

  // The module.
  std::ostringstream log;  // libopenmpt's warnings; it must outlive `mod`
  std::unique_ptr<openmpt::module> mod;
  std::string title, format, tracker;
  int channels = 0, orders = 0;
  std::vector<std::string> sampleNames;
  // The texts that stay the same while it plays, in code page 437, made
  // once for the first frame.
  bool textsMade = false;
  std::string titleText, formatText, optionsText;
  std::vector<std::string> sampleNameTexts;
  double duration = 0;

  // Playback.
  Audio audio;
  uint64_t aheadFrames = 0;  // how far ahead of the sound the mixing runs
  size_t chunkFrames = 0;
  bool songDone = false;
  uint64_t startUs = 0;
  std::vector<int16_t> chunk, mono;
  // The snapshots of what is mixed but not yet heard, oldest first: a ring
  // whose entries (and their vectors) are used again, so the mixing ahead
  // allocates nothing once it has gone round.
  std::vector<Snapshot> snaps;
  size_t snapFirst = 0, snapCount = 0;
  Snapshot shown;

  // The listener's keys: a pause holds the stream and the clock it is
  // reckoned by; a seek moves the song and with it its time; the volume is
  // a gain on what the card outputs.
  bool paused = false;
  uint64_t pausedUs = 0;      // paused before the present pause
  uint64_t pauseStartUs = 0;  // when the present pause began
  double timeShift = 0;       // for the snapshots mixed from now on
  bool seekedWhilePaused = false;
  uint64_t seekFrom = 0;  // the stream frame the last step's new place begins at
  int volumeDb = 0;

  // Each frame is drawn here afresh, then only the cells that differ from
  // what went to the display last time are written to it.
  TextScreen screen;
  TextScreen shownScreen;
  bool screenShown = false;  // shownScreen holds what the display has

  // What the screen shows, with its falling meters and peaks.
  std::vector<int> channelSample;  // as mixed (the snapshots carry it to the screen)
  std::vector<double> meterLeft, meterRight;
  Spectrum spectrum;
  std::vector<double> bars, peaks;
  std::vector<int> peakAge;
};

// Emulated time spent paused so far.
uint64_t PausedUs(const Wowii& w);
// The stream frame the machine has mixed up to: what the buffer must stay
// ahead of.
uint64_t RenderedFrames(const Wowii& w);
// How far what is heard is behind that, in stream frames, as the host says.
uint64_t HeldFrames(const Wowii& w);
// The stream frame being heard now.
uint64_t PlayedFrames(const Wowii& w);
// Draws the whole text screen for the present moment.
void DrawScreen(Wowii& w);

}  // namespace player
