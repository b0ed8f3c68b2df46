// SBVOC's inside: the DSP's ports at the chosen base, and the walk through a
// voice file's blocks that the card's interrupt drives.
#pragma once
#include <cstdint>

#include "sounddrv/kit.h"

namespace quib {

constexpr int kDspReset = 0x6, kDspReadData = 0xA, kDspWrite = 0xC, kDspReadStatus = 0xE;

bool DspWrite(SoundKit& s, uint8_t value);
bool DspRead(SoundKit& s, uint8_t& value);

// Programs the card with the next block of s.kit.voice that takes time;
// false when the chain has ended.
bool NextVoiceTransfer(SoundKit& s);
// The card's interrupt: a transfer has ended.
void TakeDspInterrupt(SoundKit& s);

}  // namespace quib
