/*
 * Prepares a drive C folder with generated modules, looks for temporary files left on it, and
 * fills in the options for a scripted session there.
 */
#include "support/drive_c.h"

#include <filesystem>

#include "support/process.h"
#include "support/soak_user.h"

namespace fs = std::filesystem;

namespace testsupport {

void WriteSoakModules(const std::string& dir, const std::vector<std::string>& rels, int rows) {
  for (const std::string& rel : rels) {
    const std::vector<uint8_t> bytes = SoakModule(rel, rows, 12);
    const std::string path = dir + "/" + rel;
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    WriteFile(path, std::string(bytes.begin(), bytes.end()));
  }
}

// A root that can't be opened yields an empty list, not an exception.
std::vector<std::string> SaveTempFiles(const std::string& root) {
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(root, ec)) {
    const std::string n = e.path().filename().string();
    // The size test comes first, since size() - 4 would wrap around for shorter names.
    if (n.size() >= 4 && n.compare(n.size() - 4, 4, ".$$$") == 0) found.push_back(e.path().string());
  }
  return found;
}

// The options are set before the script is parsed, so o is changed even when this returns false.
// why then holds the line number, a colon and the parser's message.
bool QuibScriptSession(const std::string& driveC, const std::string& script, host::SessionOptions& o,
                       std::string& why) {
  o.driveC = driveC;
  o.hasScript = true;
  o.echoTranscript = false;
  o.tail = std::string("X");  // not from a literal: GCC 12 warns of a false overlap there
  int line = 0;
  std::string error;
  if (host::ParseScript(script, o.script, line, error)) return true;
  why = std::to_string(line) + ": " + error;
  return false;
}

}  // namespace testsupport
