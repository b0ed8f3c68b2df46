// Background music: the tune library (Music.000), the MIDI sequence player
// (PLAYMUS) and the FM voice manager (FMACCESS).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/file_piece.h"

namespace quib {

struct State;
struct BlockImage;

// PLAYMUS state.
struct PlayerState {
  const uint8_t* tuneData = nullptr;
  size_t tuneSize = 0;
  int32_t readPos = 0, trackStart = 0;
  int runningStatus = 0;
  int32_t eventTime = 0, prevEventTime = 0;
  int division = 0;
  int playing = 0, trackEnded = 0, timerHooked = 0, eventMode = 0;
  int playerTopVoice = 0;
  int lastChannel = 0;
  std::array<int, 11> channelNote{}, channelVelocity{};
  bool inHandler = false;
  // Set when a read would pass the end of the tune's bytes; the tune then
  // ends as if its End of Track had come.
  bool overrun = false;
};

// FMACCESS state.
struct VoiceState {
  int topVoice = 8;
  int bendRange = 1;
  std::array<int, 11> voiceNote{}, voiceLevel{}, voiceBend{}, voiceAdditive{};
  std::array<std::array<uint8_t, 28>, 11> instruments{};
  bool percussive = false;
};

// The tune library: the number of the next tune, the tunes' places in
// Music.000 (1..38) and the tune loaded.
struct TuneLibrary {
  // The tune NextTune starts next (not the one playing: that is
  // tuneShown); 0 and numbers past the last start tune 1.
  int tuneNumber = 0;
  // The number the tune box shows (the tune started last), 0 before the
  // first; while a dialog lies over the box a new tune is not drawn there.
  int tuneShown = 0;
  bool tuneBoxCovered = false;
  // Whether the box is on the screen: drawn when a tune started, not taken
  // away since (the pause panel of a play run lies over it for good). A
  // dialog that saved the screen under it puts the box back with the
  // number of the tune playing.
  bool tuneBoxShown = false;
  std::array<FilePiece, 39> tuneTable{};
  std::vector<uint8_t> musicBuffer;
  // A tune that could not be loaded (Music.000 missing, empty or cut
  // short) holds the music service for a second of silence, from this
  // BIOS tick on, before the next one is tried.
  bool tuneHold = false;
  uint32_t tuneHoldStart = 0;
};

// ---- Tune library ----
// Fills s.tuneTable with the positions of the 38 tunes inside Music.000.
void FillTuneTable(TuneLibrary& s);
void NextTune(State& s);
void MusicService(State& s);
void DrawTuneBox(State& s);
// Puts a saved screen block back (RestoreBlock); when it lies over the tune
// box and the box is on the screen, the box then shows the tune playing,
// which may have started while the block's owner covered it.
void RestoreBlockShowingTune(State& s, int x, int y, const BlockImage& image);

// ---- PLAYMUS ----
int MusicInit(State& s, int eventMode);
void MusicShutdown(State& s);
int PlayMusic(State& s, const uint8_t* data, size_t size);
int MusicStatus(State& s, int channel, int& note, int& velocity, int& percussive, int32_t& position);
// The steps of the player, for the player itself and for tests.
// LoadHeader: false when the tune is refused (more than one track, or a
// header that does not fit in the tune's bytes).
bool LoadHeader(State& s);
void StartPlayback(State& s);
void SetTempo(State& s, int32_t microsPerQuarter);
int ProcessEvents(State& s, bool fromStart);
void StopMusic(State& s);
void MusicEventHandler(State& s);
// A check point of the music modules: runs the music event's handler when
// the timer has raised the event and the handler is not already running.
void MusicCheckPoint(State& s);

// ---- FMACCESS ----
int VoicesInit(State& s);
void VoicesReset(State& s);
void VoiceMode(State& s, int percussive);
void VoiceInstrument(State& s, int v, const uint8_t* record28);
void VoiceOn(State& s, int v, int midiNote);
void VoiceOff(State& s, int v);
void VoiceVolume(State& s, int v, int level);
void VoiceBendTo(State& s, int v, int bend);
void VoiceBendRange(State& s, int n);
void ApplyInstrument(State& s, int v);
void DefaultInstruments(State& s);
void WaveSelect(State& s, int on);

// The built-in instruments (28 bytes each; the single-operator drums give
// bytes 0-12 and 26).
extern const std::array<uint8_t, 28> kDefaultInstrument;
extern const std::array<uint8_t, 28> kBassDrumInstrument;
extern const std::array<uint8_t, 28> kSnareInstrument;
extern const std::array<uint8_t, 28> kTomTomInstrument;
extern const std::array<uint8_t, 28> kCymbalInstrument;
extern const std::array<uint8_t, 28> kHiHatInstrument;

}  // namespace quib
