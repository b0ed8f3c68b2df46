// Placeholder until the sound devices are written; delete this file when they are.
#include "pc/clock.h"
#include "pc/mixer.h"
#include "pc/opl2.h"
#include "pc/pit.h"
#include "pc/sblaster.h"

namespace pc {
Mixer::Mixer(const Clock& c) : clock_(c) {}
// The source is dropped, so nothing here ever calls its render().
void Mixer::attach(SoundSource*) {}
void Mixer::detach(SoundSource*) {}
void Mixer::catchUp() {}
uint64_t Mixer::frameNow() const { return 0; }
struct Opl2::Impl {};
Opl2::Opl2(Mixer& m, const Clock& c, bool p) : mixer_(m), clock_(c), present_(p) {}
Opl2::~Opl2() = default;
void Opl2::out8(uint16_t, uint8_t) {}
uint8_t Opl2::in8(uint16_t) { return 0xFF; }
void Opl2::render(int32_t*, size_t) {}
// Must be a complete type before the destructor below, where unique_ptr deletes it; impl_ itself
// stays null, as the constructor allocates nothing.
struct SoundBlaster::Impl {};
SoundBlaster::SoundBlaster(Mixer& m, const Clock& c, bool p) : mixer_(m), clock_(c), present_(p) {}
SoundBlaster::~SoundBlaster() = default;
// Refuses even base port 220h with the card present, though present() still returns the
// constructor's flag.
bool SoundBlaster::handlesPort(uint16_t) const { return false; }
void SoundBlaster::out8(uint16_t, uint8_t) {}
uint8_t SoundBlaster::in8(uint16_t) { return 0xFF; }
// Sources add into the mix, so leaving it untouched is silence.
void SoundBlaster::render(int32_t*, size_t) {}
Pit::Pit(const Clock& c) : clock_(c) {}
void Pit::out8(uint16_t, uint8_t) {}
uint8_t Pit::in8(uint16_t) { return 0; }
// Zero whatever was programmed through out8().
uint64_t Pit::takeInterrupts() { return 0; }
}  // namespace pc
