/*
 * Decides by extension which DOS names are modules, and converts between those names and the ones
 * shown in lists. The set of extensions is built from libopenmpt on first use and shared from then
 * on. Only MOD names lose their extension, so a dot in a list name marks another format and the
 * conversion can be undone.
 */
#include "catalogue/formats.h"

#include <algorithm>
#include <libopenmpt/libopenmpt.hpp>

#include "common/text.h"

namespace quib {

namespace {

std::vector<std::string> AskThePlayer() {
  std::vector<std::string> out = {"MOD"};
  for (const std::string& e : openmpt::get_supported_extensions()) {
    std::string dos = common::UpperAscii(e.substr(0, 3));
    // Cutting to three characters can make two extensions equal, and MOD is already in the list,
    // so only a new one is added.
    if (!dos.empty() && std::find(out.begin(), out.end(), dos) == out.end()) out.push_back(dos);
  }
  return out;
}

// The name without the blanks that pad a 12-byte slot.
std::string_view Unpadded(std::string_view name) {
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  return name;
}

std::string_view Extension(std::string_view dosName) {
  dosName = Unpadded(dosName);
  const size_t dot = dosName.find('.');
  return dot == std::string_view::npos ? std::string_view() : dosName.substr(dot + 1);
}

}  // namespace

const std::vector<std::string>& ModuleExtensions() {
  // Asked once: the library's list does not change while the program runs.
  static const std::vector<std::string> extensions = AskThePlayer();
  return extensions;
}

bool IsModuleFile(std::string_view dosName) {
  const std::string_view ext = Extension(dosName);
  if (ext.empty()) return false;
  const std::vector<std::string>& all = ModuleExtensions();
  // The match is case-sensitive against upper-case entries: "SONG.XM" passes, "song.xm" does not.
  return std::find(all.begin(), all.end(), ext) != all.end();
}

std::string ListName(std::string_view dosName) {
  const std::string_view name = Unpadded(dosName);
  // Blanks before the dot are dropped too, so "SONG  .MOD" gives "SONG".
  if (Extension(name) == "MOD") return std::string(Unpadded(name.substr(0, name.find('.'))));
  return std::string(name);
}

std::string FileNameOf(std::string_view listName) {
  if (IsModName(listName)) return std::string(listName) + ".MOD";
  return std::string(listName);
}

bool IsModName(std::string_view listName) { return listName.find('.') == std::string_view::npos; }

}  // namespace quib
