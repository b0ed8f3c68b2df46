#include "player/controls.h"

#include <algorithm>
#include <cmath>

#include "pc/machine.h"
#include "player/state.h"

namespace player {

namespace {

// The BIOS data area's intra-application area (40:F0-40:FF) is there for
// one program to leave a few bytes for the next: the volume stays with the
// machine from one song of a play run to the next, each song being a run of
// its own. A mark says the byte after it is ours.
constexpr uint16_t kKeptAt = 0xF0;
constexpr uint8_t kMark[2] = {'W', 'V'};

bool Extended(const pc::Key& k, uint8_t scan) { return (k.ascii == 0 || k.ascii == 0xE0) && k.scan == scan; }

void TogglePause(Wowii& w) {
  // What was heard up to now was heard as it was; the change is from now.
  w.m.mixer.catchUp();
  const uint64_t now = w.m.clock.now();
  if (w.paused) {
    w.pausedUs += now - w.pauseStartUs;
  } else {
    w.pauseStartUs = now;
  }
  w.paused = !w.paused;
  w.audio.held = w.paused;
  w.seekedWhilePaused = false;
}

// Drops the snapshots of what was mixed from stream frame `from` on.
void DropSnapshots(Wowii& w, uint64_t from) {
  while (w.snapCount > 0 && w.snaps[(w.snapFirst + w.snapCount - 1) % w.snaps.size()].frame >= from) --w.snapCount;
}

// To the order `step` from the one being heard; the song goes on from there
// as soon as the output has used what it has begun on.
void SeekOrder(Wowii& w, int step) {
  if (w.orders <= 0) return;
  w.m.mixer.catchUp();
  const int order = std::clamp(w.shown.order + step, 0, w.orders - 1);
  const uint64_t from = std::min(AudioUnused(w.audio), w.audio.written);
  AudioCut(w.audio, from);
  DropSnapshots(w, from);
  w.mod->set_position_order_row(order, 0);
  w.songDone = false;
  w.timeShift = w.mod->get_position_seconds() - static_cast<double>(from) / w.opt.rate;
  w.seekedWhilePaused = w.paused;
  w.seekFrom = from;
}

void ChangeVolume(Wowii& w, int steps) {
  w.m.mixer.catchUp();
  w.volumeDb = std::clamp(w.volumeDb + steps * kVolumeStepDb, kMinVolumeDb, kMaxVolumeDb);
  w.audio.gain = VolumeGain(w.volumeDb);
  KeepVolumeDb(w.m, w.volumeDb);
}

}  // namespace

double VolumeGain(int db) { return db == 0 ? 1.0 : std::pow(10.0, db / 20.0); }

int KeptVolumeDb(pc::Machine& m) {
  if (m.bios.peek8(kKeptAt) != kMark[0] || m.bios.peek8(kKeptAt + 1) != kMark[1]) return 0;
  return std::clamp(static_cast<int>(static_cast<int8_t>(m.bios.peek8(kKeptAt + 2))), kMinVolumeDb, kMaxVolumeDb);
}

void KeepVolumeDb(pc::Machine& m, int db) {
  m.bios.poke8(kKeptAt, kMark[0]);
  m.bios.poke8(kKeptAt + 1, kMark[1]);
  m.bios.poke8(kKeptAt + 2, static_cast<uint8_t>(static_cast<int8_t>(db)));
}

KeyOutcome AnswerKey(Wowii& w, const pc::Key& k) {
  switch (k.ascii) {
    case 27:  // Esc
    case 13:  // Enter
    case 'n':
    case 'N':
      return KeyOutcome::EndSong;
    case ' ':
    case 'p':
    case 'P':
      TogglePause(w);
      return KeyOutcome::Play;
    case '+':
    case '=':  // + without the shift
      ChangeVolume(w, 1);
      return KeyOutcome::Play;
    case '-':
      ChangeVolume(w, -1);
      return KeyOutcome::Play;
    default:
      break;
  }
  if (Extended(k, 0x4B)) SeekOrder(w, -1);  // Left
  if (Extended(k, 0x4D)) SeekOrder(w, 1);   // Right
  return KeyOutcome::Play;
}

}  // namespace player
