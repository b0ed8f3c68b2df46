// The program-wide state. Each run of QUIB creates one afresh; every Part
// of the program reads and writes it directly.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "music/music.h"
#include "settings/config.h"
#include "sounddrv/kit.h"
#include "toolkit/buttons.h"
#include "toolkit/text.h"

namespace pc {
class Machine;
}

namespace quib {

// Start and length of a tune or clip in its data file (start 1-based).
struct FilePiece {
  double start = 0, length = 0;
};

struct State {
  State(pc::Machine& machine, std::string tail) : m(machine), commandTail(std::move(tail)) {}

  pc::Machine& m;
  std::string commandTail;  // leading blanks removed

  // Settings and files
  Settings settings;
  std::string playerOptions;
  std::string programDir;
  std::string configFile;
  bool settingsDirty = false;

  // The MOD catalogue of the last scan (entries 1..fileCount)
  int fileCount = 0;
  std::vector<std::string> dosNameList;
  std::vector<std::string> modList;
  std::vector<std::string> tagList;

  // Main screen
  // Tag marks by (column, row, page); pages are unbounded.
  std::map<std::tuple<int, int, int>, int> tagMarks;
  int cursorIndex = 0;
  int pageNumber = 0;
  int highestPage = 0;
  int pageRequest = 0;
  int rescanRequest = 0;
  int frameDrawn = 0;
  int mainScreenState = 0;
  // The event loop's own cursor: a 1-based file index on the page shown.
  int mainCursor = 1;
  std::array<ButtonRect, 107> hitRects{};
  FontRefs fontRefs;

  // The MOD file read last
  std::array<std::string, 2> modTitle;
  std::array<std::string, 32> instrumentNames;
  int32_t modFileSize = 0;
  int instrumentCount = 0;
  int patternCount = 0;

  // Play run
  int songIndex = 0;
  int songCount = 0;

  // Sound
  int tuneNumber = 0;
  std::array<FilePiece, 39> tuneTable{};
  std::array<FilePiece, 9> clipTable{};
  std::array<std::vector<uint8_t>, 7> clipBuffers;  // effects 1..6
  std::vector<uint8_t> musicBuffer;
  // A tune that could not be loaded (Music.000 missing, empty or cut
  // short) holds the music service for a second of silence, from this
  // BIOS tick on, before the next one is tried.
  bool tuneHold = false;
  uint32_t tuneHoldStart = 0;
  KitState kit;
  PlayerState player;
  VoiceState voices;
};

}  // namespace quib
