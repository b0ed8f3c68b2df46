// The module formats of the MOD directory: the extensions the player
// (libopenmpt) reads, and how a file of each is named in the lists. A MOD
// file keeps the name the lists have always given it (its base, "SONG"),
// a file of another format is named with its extension ("SONG.XM"), so
// that the two are told apart everywhere and a name says which file it is.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace quib {

// The extensions the player reads, as DOS shows them: upper case, cut to
// three characters ("MPTM" -> "MPT"), each once; "MOD" among them.
const std::vector<std::string>& ModuleExtensions();

// Whether a DOS name ("SONG.XM", blank padded or not) is a module's by its
// extension.
bool IsModuleFile(std::string_view dosName);

// The list's name of a module file's DOS name: "SONG.MOD" -> "SONG",
// "SONG.XM" -> "SONG.XM".
std::string ListName(std::string_view dosName);

// Back from a list name to the file's DOS name: "SONG" -> "SONG.MOD".
std::string FileNameOf(std::string_view listName);

// Whether a list name is a MOD file's (the header reader's) rather than
// another format's (libopenmpt's).
bool IsModName(std::string_view listName);

}  // namespace quib
