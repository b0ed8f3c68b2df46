// Music.000 for fixtures: 38 one-track MIDI tunes at the places the tune
// table gives, each only empty text events a beat (half a second) apart, so
// each is silent and lasts as long as its number of events says.
#pragma once
#include <functional>
#include <string>

namespace testsupport {

// `events(tune)` empty events for tunes 1-38.
std::string SilentMusicFile(const std::function<int(int tune)>& events);

}  // namespace testsupport
