// DOS file services. Each runs under a critical-error guard: while it runs,
// interrupt 24h points at a handler that notes the error and answers
// "ignore", so a drive that is not ready or a read fault turns into an
// ordinary error result instead of DOS asking the user what to do.
#include "dosio/dosfiles.h"

#include <algorithm>
#include <cstdlib>

#include "common/text.h"
#include "pc/machine.h"

namespace quib {

namespace {

// critical-error-seen: 0 for none, else the critical error number + 1.
struct CriticalErrorGuard {
  int seen = 0;
  std::function<pc::CriticalAction(int, char)> saved;
};

void EnterGuard(MachineRef& s, CriticalErrorGuard& g) {
  g.seen = 0;
  g.saved = s.m.dos.criticalErrorHandler;
  CriticalErrorGuard* record = &g;
  s.m.dos.criticalErrorHandler = [record](int errorNumber, char) {
    record->seen = errorNumber + 1;
    return pc::CriticalAction::Ignore;
  };
}

void LeaveGuard(MachineRef& s, CriticalErrorGuard& g) { s.m.dos.criticalErrorHandler = std::move(g.saved); }

// The error a DOS call ends with: the DOS extended error of the critical
// condition when the handler saw one, else the call's own.
uint16_t CallError(const CriticalErrorGuard& g, uint16_t own) {
  return g.seen != 0 ? static_cast<uint16_t>(19 + g.seen - 1) : own;
}

// The 80-byte name buffer: at most 79 characters, and a NUL ends the name.
std::string NameBuffer(std::string_view name) {
  const size_t nul = name.find('\0');
  if (nul != std::string_view::npos) name = name.substr(0, nul);
  return std::string(name.substr(0, 79));
}

// Open for reading as the services do (DOS 3 and later: read only, deny
// none; the machine's DOS has no sharing, so both are a plain read open).
int OpenForReading(MachineRef& s, CriticalErrorGuard& g, const std::string& name) {
  uint16_t err = 0;
  const int h = s.m.dos.open(name, pc::OpenMode::Read, err);
  if (h >= 0 && g.seen != 0) {
    s.m.dos.close(h, err);
    return -1;
  }
  return h;
}

// The search shared by CountFiles and ListFiles; `take` is called with the
// find buffer of each entry taken. Returns the ending error (0 normally).
template <typename Take>
int Search(MachineRef& s, std::string_view spec, int attribute, Take take) {
  const std::string name = NameBuffer(spec);
  if (name.empty()) return pc::dos_error::kFileNotFound;
  const bool exact = attribute < 0;
  const uint8_t attr = static_cast<uint8_t>(std::abs(attribute));
  CriticalErrorGuard g;
  EnterGuard(s, g);
  pc::FindBuffer dta;
  uint16_t err = CallError(g, s.m.dos.findFirst(name, attr, dta));
  while (err == 0) {
    if (!exact || (dta.attribute() & 0x1F) == attr) take(dta);
    err = CallError(g, s.m.dos.findNext(dta));
  }
  LeaveGuard(s, g);
  return err == pc::dos_error::kNoMoreFiles ? 0 : err;
}

// Function 7160h under the guard, the final "\\" of `path` kept.
bool PathName(MachineRef& s, std::string_view path, bool longForm, std::string& out) {
  const std::string name = NameBuffer(path);
  if (name.empty()) return false;
  CriticalErrorGuard g;
  EnterGuard(s, g);
  std::string found;
  const uint16_t own = longForm ? s.m.dos.longPathName(name, found) : s.m.dos.shortPathName(name, found);
  const uint16_t err = CallError(g, own);
  LeaveGuard(s, g);
  if (err != 0) return false;
  if (name.back() == '\\' && found.back() != '\\') found += '\\';
  out = std::move(found);
  return true;
}

// Whether a name has the shape of a DOS name: base 1-8 and extension 0-3
// characters, no blank, one dot at most ("" "." and ".." too).
bool HasDosShape(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return true;
  const size_t dot = name.find('.');
  const size_t base = std::min(dot, name.size());
  const size_t ext = dot == std::string_view::npos ? 0 : name.size() - dot - 1;
  if (name.find(' ') != std::string_view::npos || base == 0 || base > 8 || ext > 3) return false;
  return dot == std::string_view::npos || name.find('.', dot + 1) == std::string_view::npos;
}

}  // namespace

std::string KeptPathForm(MachineRef& s, std::string_view typed) {
  const size_t start = typed.size() >= 2 && typed[1] == ':' ? 2 : 0;
  std::string kept(typed.substr(0, start));
  for (size_t i = start; i <= typed.size();) {
    const size_t j = std::min(typed.find('\\', i), typed.size());
    const std::string_view name = typed.substr(i, j - i);
    std::string shortForm;
    if (!HasDosShape(name) && ShortPathName(s, kept + std::string(name), shortForm))
      kept += shortForm.substr(shortForm.find_last_of('\\') + 1);
    else
      kept += name;
    if (j < typed.size()) kept += '\\';
    i = j + 1;
  }
  return kept;
}

bool ShortPathName(MachineRef& s, std::string_view path, std::string& out) { return PathName(s, path, false, out); }

bool LongPathName(MachineRef& s, std::string_view path, std::string& out) { return PathName(s, path, true, out); }

int FileExists(MachineRef& s, std::string_view name) {
  const std::string n = NameBuffer(name);
  if (n.empty()) return 0;
  CriticalErrorGuard g;
  EnterGuard(s, g);
  const int h = OpenForReading(s, g, n);
  int result = 0;
  if (h >= 0) {
    uint16_t err = 0;
    s.m.dos.close(h, err);
    result = -1;
  }
  LeaveGuard(s, g);
  return result;
}

void CountFiles(MachineRef& s, std::string_view spec, int attribute, int& count, int& error) {
  int n = 0;
  error = Search(s, spec, attribute, [&n](const pc::FindBuffer&) { ++n; });
  count = error == 0 ? n : 0;
}

void ListFiles(MachineRef& s, std::string_view spec, int attribute, std::vector<std::string>& table, size_t first,
               int& error) {
  // The table was sized by a count made just before; a file that appeared
  // since then finds no slot and is left out.
  size_t slot = first;
  error = Search(s, spec, attribute, [&](const pc::FindBuffer& dta) {
    if (slot >= table.size()) return;
    std::string name = dta.name().substr(0, 12);
    name.resize(12, ' ');
    table[slot++] = std::move(name);
  });
}

void ListMatchingFiles(MachineRef& s, std::string_view spec, int attribute,
                       const std::function<bool(std::string_view)>& keep, std::vector<std::string>& names, int& error) {
  error = Search(s, spec, attribute, [&](const pc::FindBuffer& dta) {
    std::string name = dta.name().substr(0, 12);
    if (!keep(name)) return;
    name.resize(12, ' ');
    names.push_back(std::move(name));
  });
}

void GetProgramPath(MachineRef& s, std::string& buffer, int& length) {
  if ((s.m.dos.version() & 0xFF) < 3) {
    length = 0;
    return;
  }
  // The path is copied into the caller's buffer, which is not extended.
  const std::string path = common::UpperAscii(NameBuffer(s.m.dos.programPath));
  const size_t n = std::min(path.size(), buffer.size());
  std::copy_n(path.begin(), n, buffer.begin());
  length = static_cast<int>(n);
}

int32_t FileSize(MachineRef& s, std::string_view name) {
  const std::string n = NameBuffer(name);
  if (n.empty()) return 0;
  CriticalErrorGuard g;
  EnterGuard(s, g);
  int32_t size = 0;
  const int h = OpenForReading(s, g, n);
  if (h >= 0) {
    uint16_t err = 0;
    const long long here = s.m.dos.seek(h, 0, 1, err);
    const long long end = s.m.dos.seek(h, 0, 2, err);
    if (here >= 0) s.m.dos.seek(h, here, 0, err);
    if (end > 0 && g.seen == 0) size = static_cast<int32_t>(std::min<long long>(end, INT32_MAX));
    s.m.dos.close(h, err);
  }
  LeaveGuard(s, g);
  return size;
}

bool ReadFileBytes(MachineRef& s, std::string_view name, int64_t offset, size_t length, std::vector<uint8_t>& out) {
  out.clear();
  const std::string n = NameBuffer(name);
  if (n.empty() || offset < 0) return false;
  CriticalErrorGuard g;
  EnterGuard(s, g);
  const int h = OpenForReading(s, g, n);
  bool ok = h >= 0;
  if (ok) {
    uint16_t err = 0;
    ok = s.m.dos.seek(h, offset, 0, err) >= 0 && g.seen == 0;
    out.resize(length);
    size_t got = 0;
    while (ok && got < length) {
      const long r = s.m.dos.read(h, out.data() + got, length - got, err);
      if (r < 0 || g.seen != 0) ok = false;
      if (r <= 0) break;
      got += static_cast<size_t>(r);
    }
    out.resize(ok ? got : 0);
    s.m.dos.close(h, err);
  }
  LeaveGuard(s, g);
  return ok;
}

std::string TempFileName(std::string_view name) {
  const std::string target = NameBuffer(name);
  // NAME.$$$ in the same directory.
  const size_t slash = target.find_last_of("\\:");
  const size_t base = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = target.find('.', base);
  std::string temp = target.substr(0, dot == std::string::npos ? target.size() : dot) + ".$$$";
  if (common::UpperAscii(temp) == common::UpperAscii(target)) temp.back() = '~';
  return temp;
}

bool WriteFileAtomic(MachineRef& s, std::string_view name, std::string_view data) {
  const std::string target = NameBuffer(name);
  if (target.empty()) return false;
  const std::string temp = TempFileName(target);

  // The new contents go to the temporary file and onto the disk first; only
  // then does it take the old file's place, in one rename. Whenever the
  // program stops, the file is either the old one or the new one.
  CriticalErrorGuard g;
  EnterGuard(s, g);
  uint16_t err = 0;
  bool ok = false;
  const int h = s.m.dos.create(temp, 0, err);
  if (h >= 0) {
    ok = g.seen == 0;
    size_t done = 0;
    while (ok && done < data.size()) {
      const long w = s.m.dos.write(h, data.data() + done, data.size() - done, err);
      if (w <= 0 || g.seen != 0)
        ok = false;
      else
        done += static_cast<size_t>(w);
    }
    if (ok && (!s.m.dos.commit(h, err) || g.seen != 0)) ok = false;
    if (!s.m.dos.close(h, err) || g.seen != 0) ok = false;
    if (ok && (!s.m.dos.replace(temp, target, err) || g.seen != 0)) ok = false;
    // A file that could not take the old one's place is no use to anyone.
    if (!ok) s.m.dos.remove(temp, err);
  }
  LeaveGuard(s, g);
  return ok;
}

}  // namespace quib
