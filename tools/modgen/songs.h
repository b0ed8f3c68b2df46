// The demo songs: public-domain tunes (folk songs, classical themes long out
// of copyright) and one of our own, arranged for four to eight channels.
#pragma once
#include <string>
#include <vector>

#include "modfile.h"

namespace modgen {

struct DemoFile {
  std::string fileName;  // the host file name
  Song song;
};

std::vector<DemoFile> DemoSongs();

}  // namespace modgen
