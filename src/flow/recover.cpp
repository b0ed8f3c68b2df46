/*
 * Settles what unfinished saves left on disk, working only from which files exist and whether the
 * settings text is whole. A temporary settings file is promoted before the clean-up, which would
 * otherwise delete the only copy.
 */
#include "flow/recover.h"

#include <string>
#include <vector>

#include "dosio/dosfiles.h"
#include "flow/playoff.h"
#include "pc/machine.h"
#include "settings/config.h"

namespace quib {

namespace {

// Far more than seven lines of settings ever take.
constexpr size_t kMaxSettingsBytes = 8 * 1024;

void RemoveIfThere(MachineRef& s, const std::string& name) {
  if (!FileExists(s, name)) return;
  uint16_t err = 0;
  s.m.dos.remove(name, err);
}

}  // namespace

bool CompleteSettingsText(const std::string& text) {
  // A last line cut short fails here, however many whole lines precede it.
  if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0) return false;
  int lines = 0;
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++lines;
  return lines >= 7;
}

void RecoverInterruptedSaves(MachineRef& s, const SettingsState& where) {
  const std::string temp = TempFileName(where.configFile);
  if (FileExists(s, temp) && !FileExists(s, where.configFile)) {
    std::vector<uint8_t> bytes;
    // The extra byte requested lets a file over the limit show itself instead of passing as a
    // truncated one.
    if (ReadFileBytes(s, temp, 0, kMaxSettingsBytes + 1, bytes) && bytes.size() <= kMaxSettingsBytes &&
        CompleteSettingsText(std::string(bytes.begin(), bytes.end()))) {
      uint16_t err = 0;
      s.m.dos.replace(temp, where.configFile, err);
    }
  }
  // Beside an existing settings file even a complete temporary is dropped.
  RemoveIfThere(s, temp);
  RemoveIfThere(s, TempFileName(where.programDir + "QuibPlay.Lst"));
  RemoveIfThere(s, TempFileName(where.programDir + kRunSettingsFile));
  std::string dir = s.m.dos.currentDir();
  if (dir.empty() || dir.back() != '\\') dir += '\\';
  RemoveIfThere(s, TempFileName(dir + "0.bat"));
}

}  // namespace quib
