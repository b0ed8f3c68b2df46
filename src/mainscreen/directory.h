// The "Change Directory" dialog: a new MOD directory typed by the user,
// checked for MOD files and saved.
#pragma once
#include <string>

namespace quib {

struct State;

void DirectoryDialog(State& s, std::string& path, int& changed, int& frameDrawn);

}  // namespace quib
