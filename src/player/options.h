// The player's command line: the module's file name and the switches that
// the front end's batch line passes (/H:rate /I:irq /B:bytes, /SB or /PRO,
// /FLT, /S), in any order, switches in any letter case.
#pragma once
#include <string>

namespace player {

struct Options {
  std::string file;         // DOS path of the module, as given
  int rate = 22000;         // /H: the mixing rate in Hz
  int irq = 7;              // /I: the Sound Blaster interrupt
  int bufferBytes = 31000;  // /B: the DMA buffer in bytes
  bool stereo = true;       // /PRO stereo, /SB mono
  bool filter = false;      // /FLT: the SB Pro's output low-pass
  bool spectrum = false;    // /S: the spectrum analyser
};

// Accepted ranges. The DSP's time constant cannot go below 4 kHz in any
// useful way and the SB Pro tops out near 44.1 kHz (48 kHz is let through
// for later cards); a DMA block can never exceed 64 KiB.
constexpr int kMinRate = 4000;
constexpr int kMaxRate = 48000;
constexpr int kMinBuffer = 256;
constexpr int kMaxBuffer = 65536;

// Parses the command tail. False with a one-line message in `error` for a
// missing file name, a second file name, an unknown switch or a bad value;
// for a bad value `refused` is its switch's letter ('H', 'I' or 'B').
bool ParseOptions(const std::string& tail, Options& out, std::string& error, char* refused = nullptr);

}  // namespace player
