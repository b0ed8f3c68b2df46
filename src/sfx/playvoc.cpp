// PLAYVOC: finds the Sound Blaster and hands Creative Voice File data to the
// kit's digitized-sound unit, which plays it by DMA in the background.
#include <cctype>

#include "flow/state.h"
#include "pc/machine.h"
#include "sfx/sfx.h"
#include "sounddrv/kit.h"

namespace quib {

namespace {

constexpr char kIdent[] = "CREATIVE VOICE FILE";
constexpr size_t kIdentLen = 19;
constexpr size_t kOffsetAt = 20;  // 16-bit offset of the first data block

// True when the block chain starting at `pos` ends in a terminator block
// (type 0) without any block running past the `size` bytes there. The DSP
// would otherwise be sent on into whatever memory follows the buffer.
bool ChainFits(const uint8_t* data, size_t size, size_t pos) {
  while (pos < size) {
    if (data[pos] == 0) return true;
    if (size - pos < 4) return false;  // a block header of type + 24-bit length
    const size_t len = data[pos + 1] | data[pos + 2] << 8 | static_cast<size_t>(data[pos + 3]) << 16;
    if (len > size - pos - 4) return false;
    pos += 4 + len;
  }
  return false;
}

bool IsVoiceFile(const uint8_t* data, size_t size) {
  if (size < kIdentLen) return false;
  for (size_t i = 0; i < kIdentLen; ++i) {
    if (std::toupper(data[i]) != static_cast<unsigned char>(kIdent[i])) return false;
  }
  return true;
}

}  // namespace

int VoiceInit(State& s, int& port, int& irq) {
  int r = -1;
  if (port <= 0 || irq <= 0) {
    // Search the card's usual jumper settings, ports before interrupts.
    static constexpr int kPorts[] = {0x210, 0x220, 0x230, 0x240, 0x250, 0x260};
    static constexpr int kIrqs[] = {2, 3, 5, 7};
    bool found = false;
    for (int p : kPorts) {
      for (int q : kIrqs) {
        SbSetPort(s, p);
        SbSetIrq(s, q);
        r = SbInit(s);
        if (r == 0) {
          port = p;
          irq = q;
          found = true;
          break;
        }
      }
      if (found) break;
    }
  } else {
    r = SbSetPort(s, port);
    if (r == 0) r = SbSetIrq(s, irq);
    if (r == 0) r = SbInit(s);
  }
  s.kit.voiceFound = r == 0;
  return r;
}

int VoicePlay(State& s, const uint8_t* data, size_t size) {
  if (!s.kit.voiceFound) return 0;
  if (data == nullptr) size = 0;

  // A voice file names itself in its first 19 bytes (in any letter case)
  // and says where its first block is; anything else is taken as a bare
  // block chain.
  size_t offset = 0;
  bool playable;
  if (IsVoiceFile(data, size)) {
    playable = size >= kOffsetAt + 2;
    if (playable) offset = data[kOffsetAt] | data[kOffsetAt + 1] << 8;
    playable = playable && offset < size && ChainFits(data, size, offset);
  } else {
    playable = ChainFits(data, size, 0);
  }

  int blockType = 0, rate = 0;
  const int status = SbStatus(s, blockType, rate);
  if (status == 0 && playable) {
    SbSpeaker(s, 1);
    SbPlay(s, data + offset, size - offset);
  }
  return status;
}

void VoiceStop(State& s) {
  if (!s.kit.voiceFound) return;
  SbStop(s);
}

}  // namespace quib
