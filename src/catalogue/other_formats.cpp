// File Information for modules of the formats other than MOD: the player's
// library reads them (XM, S3M, IT and the rest have headers of their own,
// and the library knows them all), the file itself read through DOS.
#include <algorithm>
#include <libopenmpt/libopenmpt.hpp>
#include <sstream>
#include <vector>

#include "catalogue/modinfo.h"
#include "dosio/dosfiles.h"
#include "flow/state.h"
#include "music/music.h"
#include "pc/dos_codepage.h"

namespace quib {

namespace {

// The field widths of the MOD header's, which the windows are laid out for.
constexpr size_t kTitleWidth = 20;
constexpr size_t kNameWidth = 22;
constexpr size_t kMostNames = 31;

// The library's UTF-8 text in the code page the screen draws, cut to `width`.
std::string Shown(const std::string& text, size_t width) { return pc::dosname::hostToCodePage(text).substr(0, width); }

}  // namespace

void ReadOtherModuleInfo(State& s, const std::string& name) {
  s.modTitle[1].clear();
  for (std::string& n : s.instrumentNames) n.clear();
  s.instrumentCount = 0;
  s.patternCount = 0;
  std::vector<uint8_t> data;
  const bool read = s.modFileSize > 0 && ReadFileBytes(s, name, 0, static_cast<size_t>(s.modFileSize), data);
  MusicService(s);
  if (!read) return;
  std::ostringstream log;  // the library's warnings, not ours to show
  try {
    openmpt::module mod(data, log);
    s.modTitle[1] = Shown(mod.get_metadata("title"), kTitleWidth);
    s.patternCount = mod.get_num_orders();
    std::vector<std::string> names = mod.get_instrument_names();
    if (names.empty()) names = mod.get_sample_names();
    const size_t count = std::min(names.size(), kMostNames);
    for (size_t k = 0; k < count; ++k) s.instrumentNames[k + 1] = Shown(names[k], kNameWidth);
    s.instrumentCount = static_cast<int>(count);
  } catch (const openmpt::exception&) {
    // Not a module the player can read: nothing to show but its size.
  }
  MusicService(s);
}

}  // namespace quib
