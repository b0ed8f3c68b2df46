#include "flow/recover.h"

#include <string>
#include <vector>

#include "dosio/dosfiles.h"
#include "flow/playoff.h"
#include "flow/state.h"
#include "pc/machine.h"

namespace quib {

namespace {

// Far more than seven lines of settings ever take.
constexpr size_t kMaxSettingsBytes = 8 * 1024;

void RemoveIfThere(State& s, const std::string& name) {
  if (!FileExists(s, name)) return;
  uint16_t err = 0;
  s.m.dos.remove(name, err);
}

}  // namespace

bool CompleteSettingsText(const std::string& text) {
  if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0) return false;
  int lines = 0;
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++lines;
  return lines >= 7;
}

void RecoverInterruptedSaves(State& s) {
  const std::string temp = TempFileName(s.configFile);
  if (FileExists(s, temp) && !FileExists(s, s.configFile)) {
    std::vector<uint8_t> bytes;
    if (ReadFileBytes(s, temp, 0, kMaxSettingsBytes + 1, bytes) && bytes.size() <= kMaxSettingsBytes &&
        CompleteSettingsText(std::string(bytes.begin(), bytes.end()))) {
      uint16_t err = 0;
      s.m.dos.replace(temp, s.configFile, err);
    }
  }
  RemoveIfThere(s, temp);
  RemoveIfThere(s, TempFileName(s.programDir + "QuibPlay.Lst"));
  RemoveIfThere(s, TempFileName(s.programDir + kRunSettingsFile));
  std::string dir = s.m.dos.currentDir();
  if (dir.empty() || dir.back() != '\\') dir += '\\';
  RemoveIfThere(s, TempFileName(dir + "0.bat"));
}

}  // namespace quib
