// What a session asks of its window, apart from the machine it shows: the
// size and scaling, where its place is kept, and the reports and pictures
// the benchmarks and tests ask for. Without SDL, so that the session's
// options can hold it.
#pragma once
#include <string>

#include "host/scaler.h"

namespace host {

struct WindowOptions {
  int scale = 0;  // 0: the largest integer scale that fits the screen, or as the window was left
  bool fullscreen = false;
  Scaling scaling = Scaling::Sharp;
  // Where the window's size, place and fullscreen state are kept between
  // starts ("": not kept). A scale or fullscreen asked for wins over them.
  std::string stateFile;
  bool audio = true;
  std::string screenshotDir;  // F12 writes here (default: the user's pictures folder)
  // Print to standard error, on CLOCK_MONOTONIC, when the first picture in
  // graphics mode is presented and when a program first polls for input in
  // graphics mode (for the start-up benchmark).
  bool reportStartup = false;
  // Print each click, the moment the sound effect it started reached the
  // sound device, each open of the device with its period, how the sound
  // rings fared, and the screen's lead over the hand-off (for the latency
  // and player benchmarks).
  bool reportLatency = false;
  int audioPeriod = 0;  // frames; 0: the sound device's own choice of ours
  // Write every picture presented, as frame-NNNNN.png in this folder (for
  // tests of what the window showed).
  std::string dumpFramesDir;
};

}  // namespace host
