// A drive C for whole sessions in tests and benchmarks: modules on it, the
// temporary files a save leaves, and a headless session of QUIB on it.
#pragma once
#include <string>
#include <vector>

#include "host/session.h"

namespace testsupport {

// SoakModule(rel, rows, 12) written to `dir`/rel for each rel (its folder
// made as needed): the module's title is its path.
void WriteSoakModules(const std::string& dir, const std::vector<std::string>& rels, int rows = 8);

// The files below `root` whose names end in ".$$$", the extension of a
// save's temporary file.
std::vector<std::string> SaveTempFiles(const std::string& root);

// `o` set up for a headless, in-process session that starts QUIB X on
// `driveC` and is driven by `script`, echoing nothing. False, with `why`,
// when the script does not parse.
bool QuibScriptSession(const std::string& driveC, const std::string& script, host::SessionOptions& o, std::string& why);

}  // namespace testsupport
