// QUIB.CFG: the MOD directory and the six settings handed to the player, one
// per line, and the option text built from them.
//
// The file is read the way a BASIC program reads input fields, so that a
// file edited by hand in the usual way reads as expected: leading blanks are
// skipped, a field that begins with a double quote runs to the next double
// quote, any other field ends at a comma or at the end of its line.
#include "settings/config.h"

#include <cstdint>
#include <vector>

#include "dosio/dosfiles.h"
#include "dosio/strings.h"

namespace quib {

namespace {

// Reading is bounded: a damaged file (binary junk, a line of a megabyte)
// costs at most this many bytes of reading and never more memory than the
// fields themselves.
constexpr size_t kChunk = 16384;
constexpr int64_t kMaxScan = 4 * 1024 * 1024;

// The field rules over a byte source: `get` returns the next byte, or -1 at
// the end.
template <class Get>
std::vector<std::string> ParseWith(Get get, size_t count) {
  std::vector<std::string> fields;
  int pending = -2;  // one byte of look-ahead for CR LF
  auto next = [&]() {
    if (pending != -2) {
      int c = pending;
      pending = -2;
      return c;
    }
    return get();
  };
  auto isEnd = [](int c) { return c == ',' || c == '\r' || c == '\n' || c < 0; };

  while (fields.size() < count) {
    int c = next();
    while (c == ' ' || c == '\t') c = next();
    if (c < 0) break;
    std::string field;
    auto add = [&](int ch) {
      if (field.size() < kMaxFieldLength) field.push_back(static_cast<char>(ch));
    };
    if (c == '"') {
      // A quoted field; it cannot run past its own line, so a stray quote
      // never swallows the lines after it.
      for (c = next(); c >= 0 && c != '"' && c != '\r' && c != '\n'; c = next()) add(c);
      if (c == '"') {
        c = next();
        while (!isEnd(c)) c = next();  // anything after the closing quote
      }
    } else {
      for (; !isEnd(c); c = next()) add(c);
    }
    if (c == '\r') {
      int d = next();
      if (d != '\n') pending = d;
    }
    fields.push_back(std::move(field));
  }
  return fields;
}

// What a value becomes in the file. A value is written byte for byte unless
// the reader would not give it back: one holding a comma, or beginning with a
// blank or a double quote, is put in double quotes. A double quote cannot
// stand inside a quoted field, so such a value loses its double quotes (the
// rest of it, commas included, reads back intact). Line ends cannot be
// stored at all and are dropped.
std::string FileValue(std::string_view value) {
  std::string v;
  for (char ch : value)
    if (ch != '\r' && ch != '\n') v.push_back(ch);
  auto needsQuotes = [](const std::string& t) {
    return t.find(',') != std::string::npos || (!t.empty() && (t[0] == ' ' || t[0] == '\t' || t[0] == '"'));
  };
  if (!needsQuotes(v)) return v;
  if (v.find('"') != std::string::npos) {
    std::string w;
    for (char ch : v)
      if (ch != '"') w.push_back(ch);
    v = std::move(w);
    if (!needsQuotes(v)) return v;
  }
  return "\"" + v + "\"";
}

}  // namespace

std::vector<std::string> ParseFields(std::string_view text, size_t count) {
  size_t pos = 0;
  return ParseWith([&]() { return pos < text.size() ? static_cast<unsigned char>(text[pos++]) : -1; }, count);
}

bool ReadFields(MachineRef& s, std::string_view name, size_t count, std::vector<std::string>& out) {
  std::vector<uint8_t> chunk;
  int64_t chunkStart = 0;
  size_t pos = 0;
  bool atEnd = false;
  if (!ReadFileBytes(s, name, 0, kChunk, chunk)) return false;
  if (chunk.size() < kChunk) atEnd = true;
  auto get = [&]() -> int {
    if (pos >= chunk.size()) {
      if (atEnd) return -1;
      chunkStart += static_cast<int64_t>(chunk.size());
      pos = 0;
      if (chunkStart >= kMaxScan || !ReadFileBytes(s, name, chunkStart, kChunk, chunk)) {
        atEnd = true;
        chunk.clear();
        return -1;
      }
      if (chunk.size() < kChunk) atEnd = true;
      if (chunk.empty()) return -1;
    }
    return chunk[pos++];
  };
  out = ParseWith(get, count);
  return true;
}

bool IsRedirectionChar(char c) { return c == '<' || c == '>' || c == '|'; }

bool IsUsableModPath(std::string_view path) {
  if (path.empty()) return false;
  for (char c : path)
    if (IsRedirectionChar(c)) return false;
  return true;
}

void LoadSettings(SettingsState& s, std::string_view name) {
  Settings defaults;
  Settings& t = s.settings;
  std::string modPath = t.modPath;
  t = defaults;
  t.modPath = modPath;
  if (!FileExists(s, name)) return;
  std::vector<std::string> v;
  if (!ReadFields(s, name, 7, v)) return;
  // A file with fewer than seven values keeps the defaults for the rest.
  const std::array<std::string*, 7> fields = FileOrder(t);
  for (size_t i = 0; i < v.size() && i < 7; ++i) *fields[i] = v[i];
  for (size_t i = 1; i < 7; ++i) {
    std::string& f = *fields[i];
    for (size_t k = 0; k < f.size(); ++k)
      if (IsRedirectionChar(f[k])) {
        f.resize(k);
        break;
      }
  }
}

std::array<std::string*, 7> FileOrder(Settings& t) {
  return {&t.modPath, &t.frequency, &t.interrupt, &t.dmaBuffer, &t.sbType, &t.sbProFilter, &t.spectrumAnalyzer};
}

Settings SettingsFromText(std::string_view text) {
  Settings t;
  const std::vector<std::string> v = ParseFields(text, 7);
  const std::array<std::string*, 7> fields = FileOrder(t);
  for (size_t i = 0; i < v.size(); ++i) *fields[i] = v[i];
  return t;
}

std::string SettingsFileText(const Settings& settings) {
  std::string text;
  Settings t = settings;
  for (const std::string* f : FileOrder(t)) {
    text += FileValue(*f);
    text += "\r\n";
  }
  return text;
}

bool SaveSettings(SettingsState& s, std::string_view name) {
  // Written beside the old file and renamed over it: a full disk or a
  // read-only drive leaves the old file as it was, and the program goes on.
  return WriteFileAtomic(s, name, SettingsFileText(s.settings));
}

void BuildPlayerOptions(SettingsState& s) {
  const Settings& t = s.settings;
  std::string card = RightTrimmed(t.sbType) == "SB" ? " /SB" : " /PRO";
  std::string filter = RightTrimmed(t.sbProFilter) == "On" ? " /FLT" : "";
  std::string spectrum = RightTrimmed(t.spectrumAnalyzer) == "On" ? " /S" : "";
  s.playerOptions = "/H:" + t.frequency + " /I:" + t.interrupt + " /B:" + t.dmaBuffer + card + filter + spectrum;
}

}  // namespace quib
