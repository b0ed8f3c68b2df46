// libFuzzer target for the voice-file player: any bytes handed to VoicePlay
// must play or stay silent without reading outside them, and the DSP must
// survive a while of playing whatever was started.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "flow/state.h"
#include "pc/machine.h"
#include "sfx/sfx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pc::Machine m(pc::MachineConfig{}, nullptr);
  quib::State s(m, "");
  int port = 0, irq = 0;
  quib::VoiceInit(s, port, irq);

  // An exact-size copy, so that any read past the end is caught.
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[size ? size : 1]);
  for (size_t i = 0; i < size; ++i) bytes[i] = data[i];

  quib::VoicePlay(s, bytes.get(), size);
  // Half a second of playback (repeat blocks may loop for ever), then a
  // second start while it may still play, then the stop.
  for (int i = 0; i < 50; ++i) m.sleepUntil(m.clock.now() + 10000);
  quib::VoicePlay(s, bytes.get(), size);
  m.sleepUntil(m.clock.now() + 20000);
  quib::VoiceStop(s);
  m.sleepUntil(m.clock.now() + 10000);
  return 0;
}
