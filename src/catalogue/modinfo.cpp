// The MOD file information reader: title, sample names, slot count and song
// length from a module's header, and the title drawn in the main screen's
// title field.
#include "catalogue/modinfo.h"

#include <vector>

#include "catalogue/formats.h"
#include "common/text.h"
#include "dosio/dosfiles.h"
#include "flow/state.h"
#include "music/music.h"
#include "pc/machine.h"
#include "toolkit/display.h"
#include "toolkit/text.h"

namespace quib {

namespace {

// `n` bytes at `offset` of the open file; whatever the file does not hold
// (it is shorter, or could not be opened at all: handle < 0) reads as 0.
std::string ReadAt(State& s, int handle, long offset, size_t n) {
  std::string bytes(n, '\0');
  if (handle < 0) return bytes;
  uint16_t err = 0;
  if (s.m.dos.seek(handle, offset, 0, err) < 0) return bytes;
  size_t got = 0;
  while (got < n) {
    const long r = s.m.dos.read(handle, bytes.data() + got, n - got, err);
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  return bytes;
}

}  // namespace

bool ReadModInfo(State& s, int index) {
  MusicService(s);
  if (index > s.fileCount || index < 1 || static_cast<size_t>(index) >= s.modList.size()) return false;
  const std::string name = s.settings.modPath + FileNameOf(s.modList[index]);
  s.modFileSize = FileSize(s, name);
  if (!IsModName(s.modList[index])) {
    // Another format: the player's library reads it, no header of ours.
    ReadOtherModuleInfo(s, name);
    DrawModTitle(s);
    return true;
  }

  // A file that has gone since the scan, cannot be opened, is a directory
  // or is cut short gives zeros for what it does not hold: its values still
  // replace those of the file read before, which are never shown as its own.
  uint16_t err = 0;
  const int handle = s.m.dos.open(name, pc::OpenMode::Read, err);

  s.modTitle[1] = ReadAt(s, handle, 0, 20);
  MusicService(s);
  for (int k = 1; k <= 31; ++k) {
    s.instrumentNames[k] = ReadAt(s, handle, 20 + 30 * (k - 1), 22);
    MusicService(s);
  }
  const char tag = ReadAt(s, handle, 1080, 1)[0];
  s.instrumentCount = (tag == 'M' || tag == 'F') ? 31 : 15;
  s.patternCount = static_cast<uint8_t>(ReadAt(s, handle, s.instrumentCount == 31 ? 950 : 470, 1)[0]);
  if (handle >= 0) s.m.dos.close(handle, err);

  DrawModTitle(s);
  return true;
}

void DrawModTitle(State& s) {
  FillBox(s, 66, 5, 235, 17, 15);
  // The 16-row cells (y 3-18) are taller than the field's interior (y 5-17):
  // letters leave their top and bottom rows blank, but the block and line
  // glyphs of binary titles fill them, and would mark the frame. What lies
  // above and below the interior is put back after the title is drawn.
  const BlockImage above = SaveBlock(s, 66, 3, 235, 4), below = SaveBlock(s, 66, 18, 235, 18);
  int x = 69, y = 3;
  DrawTextFont(s, s.fontRefs.gfxSeg, s.fontRefs.gfxOff, common::Trim(s.modTitle[1]), x, y, 8, 0, 9);
  RestoreBlock(s, 66, 3, above);
  RestoreBlock(s, 66, 18, below);
  MusicService(s);
}

void ShowTaggedInWindowTitle(State& s, int index) {
  if (index < 1 || static_cast<size_t>(index) >= s.modList.size()) return;
  const std::string name = s.settings.modPath + FileNameOf(s.modList[index]);
  std::string longName;
  if (!LongPathName(s, name, longName)) longName = name;
  s.m.setWindowTitle(longName.substr(longName.find_last_of("\\:") + 1));
}

}  // namespace quib
