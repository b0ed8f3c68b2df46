// libFuzzer target for the automation script: any text parses or is refused
// with the number of a line it has; a parsed script's actions are in time
// order, each within the script's end, with a key for every Key action.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "host/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  host::Script script;
  int line = -1;
  std::string error;
  if (!host::ParseScript(text, script, line, error)) {
    size_t lines = 1;
    for (char c : text) lines += c == '\n';
    FUZZ_CHECK(line >= 1 && static_cast<size_t>(line) <= lines, "error line " + std::to_string(line));
    FUZZ_CHECK(!error.empty(), "an error without a message");
    return 0;
  }
  uint64_t last = 0;
  for (const host::ScriptAction& a : script.actions) {
    FUZZ_CHECK(a.at >= last, "actions out of time order at line " + std::to_string(a.line));
    FUZZ_CHECK(a.at <= script.end, "an action after the end at line " + std::to_string(a.line));
    last = a.at;
    if (a.kind == host::ScriptAction::Press || a.kind == host::ScriptAction::Release)
      FUZZ_CHECK(a.x == 0 || a.x == 1, "button");
    if (a.kind == host::ScriptAction::Key) FUZZ_CHECK(a.ascii != 0 || a.scan != 0, "an empty keystroke");
    if (a.kind == host::ScriptAction::Shot) FUZZ_CHECK(!a.file.empty(), "a shot without a file");
  }
  return 0;
}
