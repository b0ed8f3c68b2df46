// The launcher's command line: options, their values and the command tail,
// turned into the options of one session.
#pragma once
#include <string>
#include <vector>

#include "host/session.h"

namespace host {

// What the command line asks for.
struct LaunchRequest {
  enum Action { Run, Help, Version } action = Run;
  SessionOptions session;
  std::string scriptFile;  // --script; "-" is standard input
};

// The environment the defaults come from.
struct LaunchEnv {
  std::string home;         // $HOME
  std::string xdgDataHome;  // $XDG_DATA_HOME
};

// Parses argv[1..]: "--option value" and "--option=value" alike; the first
// word that is not an option starts the command tail, and so does "--".
// False with a message for the user on a bad option or value; folders
// given to --mount and --mods must be readable.
bool ParseLaunchArgs(const std::vector<std::string>& args, const LaunchEnv& env, LaunchRequest& out,
                     std::string& error);

// The --help text and the --version line.
std::string LaunchUsage();
const char* LaunchVersion();

}  // namespace host
