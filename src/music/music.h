// Background music: the tune library (Music.000), the MIDI sequence player
// (PLAYMUS) and the FM voice manager (FMACCESS).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quib {

struct State;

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
};

// FMACCESS state.
struct VoiceState {
  int topVoice = 8;
  int bendRange = 1;
  std::array<int, 11> voiceNote{}, voiceLevel{}, voiceBend{}, voiceAdditive{};
  std::array<std::array<uint8_t, 28>, 11> instruments{};
  bool percussive = false;
};

// ---- Tune library ----
void NextTune(State& s);
void MusicService(State& s);
void DrawTuneBox(State& s);

// ---- PLAYMUS ----
int MusicInit(State& s, int eventMode);
void MusicShutdown(State& s);
int PlayMusic(State& s, const uint8_t* data, size_t size);
int MusicStatus(State& s, int channel, int& note, int& velocity, int& percussive, int32_t& position);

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

}  // namespace quib
