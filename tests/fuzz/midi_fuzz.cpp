// libFuzzer target for the MIDI sequence player: any bytes handed to
// PlayMusic must play or be refused without reading outside them, and the
// player must come through a second of whatever events they hold, a
// tune switch and the shutdown.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "flow/state.h"
#include "music/music.h"
#include "pc/machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pc::Machine m(pc::MachineConfig{}, nullptr);
  quib::State s(m, "");
  if (quib::MusicInit(s, 1) != 0) return 0;

  // An exact-size copy, so that any read past the end is caught.
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[size ? size : 1]);
  for (size_t i = 0; i < size; ++i) bytes[i] = data[i];

  int note = 0, velocity = 0, percussive = 0;
  int32_t position = 0;
  quib::PlayMusic(s, bytes.get(), size);
  // A second in 2 ms steps, a check point at each.
  for (int i = 0; i < 500 && quib::MusicStatus(s, 0, note, velocity, percussive, position); ++i)
    m.clock.advanceBy(2000);
  // Every remaining group at once, as a long-busy foreground would find them.
  for (int i = 0; i < 20000 && s.player.playing; ++i) quib::ProcessEvents(s, false);
  // Start it again (a new tune silences the old), then shut down.
  quib::PlayMusic(s, bytes.get(), size);
  m.clock.advanceBy(50000);
  quib::MusicStatus(s, -1, note, velocity, percussive, position);
  quib::MusicShutdown(s);
  quib::VoicesReset(s);
  return 0;
}
