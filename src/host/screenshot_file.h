// Where F12 puts a picture of the screen, and under which name: the user's
// pictures folder, as `quib-YYYYMMDD-HHMMSS-N.png` with N the first number
// not taken yet, so that no picture ever replaces another.
#pragma once
#include <ctime>
#include <string>

namespace host {

// $XDG_PICTURES_DIR when it names a folder, else the one the desktop's
// user-dirs.dirs (in `configHome`, else ~/.config) names, else ~/Pictures
// when there is one, else the home folder ($HOME, else the account's).
std::string PicturesDir(const char* xdgPictures, const char* home, const char* configHome = nullptr);

// Creates, empty and for the caller alone, the first free file
// `dir`/quib-YYYYMMDD-HHMMSS-N.png (N from 1) for the local time `when`.
// False with the reason when none can be made.
bool ReserveShotFile(const std::string& dir, std::time_t when, std::string& path, std::string& error);

}  // namespace host
