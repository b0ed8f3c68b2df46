/*
 * Turns a command tail into an Options value. The tail is split at blanks; words starting with a
 * slash are switches, and the one other word allowed is the module file. Parsing stops at the
 * first mistake with a message, and the result is built in a local copy, so a failure leaves the
 * caller's options as they were.
 */
#include "player/options.h"

#include <cctype>
#include <vector>

#include "common/text.h"

namespace player {

namespace {

// A plain decimal number with at most six digits (so it cannot overflow).
bool ParseNumber(const std::string& text, int& value) {
  if (text.empty() || text.size() > 6) return false;
  int v = 0;
  for (char c : text) {
    // Signs are refused as well, so "-1" fails here and not at a range test.
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  value = v;
  return true;
}

std::vector<std::string> Words(const std::string& tail) {
  std::vector<std::string> words;
  std::string w;
  for (char c : tail) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      // A run of blanks adds no empty word, which is what lets ParseOptions look at word[0]
      // unchecked.
      if (!w.empty()) words.push_back(w);
      w.clear();
    } else {
      w.push_back(c);
    }
  }
  if (!w.empty()) words.push_back(w);
  return words;
}

}  // namespace

// The refused letter is written only for a bad /H, /I or /B value; other errors leave it as it
// was, and it may be null.
bool ParseOptions(const std::string& tail, Options& out, std::string& error, char* refused) {
  Options o;
  auto bad = [&](char letter, const std::string& message) {
    if (refused) *refused = letter;
    error = message;
    return false;
  };
  for (const std::string& word : Words(tail)) {
    if (word[0] != '/') {
      if (!o.file.empty()) {
        error = "Only one module file can be played: " + word;
        return false;
      }
      o.file = word;
      continue;
    }
    // Only the comparison uses capitals; file names and messages keep the word as typed.
    std::string sw = common::UpperAscii(word);
    // Whole words are compared, so /S and /SB don't clash. Of /SB and /PRO, the later one wins.
    if (sw == "/SB") {
      o.stereo = false;
    } else if (sw == "/PRO") {
      o.stereo = true;
    } else if (sw == "/FLT") {
      o.filter = true;
    } else if (sw == "/S") {
      o.spectrum = true;
    } else if (sw.rfind("/H:", 0) == 0) {
      int v = 0;
      // An empty number, as in "/H:", fails in ParseNumber, before the range is looked at.
      if (!ParseNumber(sw.substr(3), v) || v < kMinRate || v > kMaxRate)
        return bad('H', "Bad mixing rate " + word + " (use /H:" + std::to_string(kMinRate) +
                            " to /H:" + std::to_string(kMaxRate) + ")");
      o.rate = v;
    } else if (sw.rfind("/I:", 0) == 0) {
      int v = 0;
      if (!ParseNumber(sw.substr(3), v) || !(v == 2 || v == 3 || v == 5 || v == 7 || v == 10))
        return bad('I', "Bad interrupt " + word + " (use /I:2, 3, 5, 7 or 10)");
      o.irq = v;
    } else if (sw.rfind("/B:", 0) == 0) {
      int v = 0;
      if (!ParseNumber(sw.substr(3), v) || v < kMinBuffer || v > kMaxBuffer)
        return bad('B', "Bad buffer size " + word + " (use /B:" + std::to_string(kMinBuffer) +
                            " to /B:" + std::to_string(kMaxBuffer) + ")");
      o.bufferBytes = v;
    } else {
      error = "Unknown switch " + word;
      return false;
    }
  }
  if (o.file.empty()) {
    error = "No module file given. Usage: WOWII file.MOD /H:rate /I:irq /B:bytes /SB|/PRO [/FLT] [/S]";
    return false;
  }
  out = o;
  return true;
}

}  // namespace player
