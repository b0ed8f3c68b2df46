/*
 * Turns the text of a script into a list of actions, each stamped with its time in microseconds
 * from the start. ParseScript reads line by line and keeps a running clock: `wait` only moves it,
 * while the other commands stamp their actions with it and then advance it by a fixed slot, so the
 * list comes out in order of time. Keys are looked up by KeyByName, which passes single characters
 * on to KeyForChar; `type` calls KeyForChar directly for each byte. The first bad line ends the
 * parse with its number and a message.
 */
#include "host/script.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

#include "common/text.h"

namespace host {

namespace {

constexpr uint64_t kCommandUs = 50000;  // every command but `wait`
// Shorter than kCommandUs, so that a click's release comes before the next command starts.
constexpr uint64_t kClickHoldUs = 25000;

// The whole string must be a number. One too large for long is clamped by strtol and then fails
// the range test; `v` is left alone on failure.
bool ParseInt(const std::string& s, int& v) {
  if (s.empty()) return false;
  char* end = nullptr;
  long n = std::strtol(s.c_str(), &end, 10);
  if (*end != '\0' || n < -100000 || n > 100000) return false;
  v = static_cast<int>(n);
  return true;
}

}  // namespace

bool KeyForChar(uint8_t c, uint8_t& ascii, uint8_t& scan) {
  // Scan codes of a US keyboard by character (shifted characters share the
  // key of their unshifted one).
  static const char* const rows[] = {
      "\x02"
      "1!",
      "\x03"
      "2@",
      "\x04"
      "3#",
      "\x05"
      "4$",
      "\x06"
      "5%",
      "\x07"
      "6^",
      "\x08"
      "7&",
      "\x09"
      "8*",
      "\x0A"
      "9(",
      "\x0B"
      "0)",
      "\x0C"
      "-_",
      "\x0D"
      "=+",
      "\x10"
      "qQ",
      "\x11"
      "wW",
      "\x12"
      "eE",
      "\x13"
      "rR",
      "\x14"
      "tT",
      "\x15"
      "yY",
      "\x16"
      "uU",
      "\x17"
      "iI",
      "\x18"
      "oO",
      "\x19"
      "pP",
      "\x1A"
      "[{",
      "\x1B"
      "]}",
      "\x1E"
      "aA",
      "\x1F"
      "sS",
      "\x20"
      "dD",
      "\x21"
      "fF",
      "\x22"
      "gG",
      "\x23"
      "hH",
      "\x24"
      "jJ",
      "\x25"
      "kK",
      "\x26"
      "lL",
      "\x27"
      ";:",
      "\x28"
      "'\"",
      "\x29"
      "`~",
      "\x2B"
      "\\|",
      "\x2C"
      "zZ",
      "\x2D"
      "xX",
      "\x2E"
      "cC",
      "\x2F"
      "vV",
      "\x30"
      "bB",
      "\x31"
      "nN",
      "\x32"
      "mM",
      "\x33"
      ",<",
      "\x34"
      ".>",
      "\x35"
      "/?",
      "\x39"
      "  ",
  };
  // Each row is the scan code followed by the key's plain and shifted characters. 'A' matches the
  // row "aA" and gives ascii 65 with scan 0x1E, the same scan as 'a'; no separate Shift key is
  // reported.
  for (const char* r : rows) {
    if (static_cast<uint8_t>(r[1]) == c || static_cast<uint8_t>(r[2]) == c) {
      ascii = c;
      scan = static_cast<uint8_t>(r[0]);
      return true;
    }
  }
  // Control characters with a key of their own. Other codes below 32, and 127, match nothing and
  // make the function return false.
  switch (c) {
    case 13:
      ascii = 13;
      scan = 0x1C;
      return true;
    case 27:
      ascii = 27;
      scan = 0x01;
      return true;
    case 8:
      ascii = 8;
      scan = 0x0E;
      return true;
    case 9:
      ascii = 9;
      scan = 0x0F;
      return true;
    default:
      break;
  }
  if (c >= 128) {
    // Characters beyond ASCII arrive as typed with Alt and the keypad: the
    // code with scan code 0.
    ascii = c;
    scan = 0;
    return true;
  }
  return false;
}

// A single character keeps its case, so "A" and "a" give different ascii values, while longer
// names are matched in lower case. Keys without a character, such as the arrows, have ascii 0 and
// are told apart by their scan code alone.
bool KeyByName(const std::string& name, uint8_t& ascii, uint8_t& scan) {
  if (name.size() == 1) return KeyForChar(static_cast<uint8_t>(name[0]), ascii, scan);
  static const std::map<std::string, std::pair<uint8_t, uint8_t>> named = {
      {"esc", {27, 0x01}},      {"escape", {27, 0x01}}, {"enter", {13, 0x1C}}, {"return", {13, 0x1C}},
      {"backspace", {8, 0x0E}}, {"tab", {9, 0x0F}},     {"space", {32, 0x39}}, {"up", {0, 0x48}},
      {"down", {0, 0x50}},      {"left", {0, 0x4B}},    {"right", {0, 0x4D}},  {"home", {0, 0x47}},
      {"end", {0, 0x4F}},       {"pgup", {0, 0x49}},    {"pgdn", {0, 0x51}},   {"ins", {0, 0x52}},
      {"del", {0, 0x53}},       {"f1", {0, 0x3B}},      {"f2", {0, 0x3C}},     {"f3", {0, 0x3D}},
      {"f4", {0, 0x3E}},        {"f5", {0, 0x3F}},      {"f6", {0, 0x40}},     {"f7", {0, 0x41}},
      {"f8", {0, 0x42}},        {"f9", {0, 0x43}},      {"f10", {0, 0x44}},    {"f11", {0, 0x85}},
      {"f12", {0, 0x86}},
  };
  auto it = named.find(common::LowerAscii(name));
  if (it == named.end()) return false;
  ascii = it->second.first;
  scan = it->second.second;
  return true;
}

// `out` is cleared first, but after a failure it still holds the actions parsed before the bad
// line, with `end` not yet set. `errorLine` and `error` are written only on failure.
bool ParseScript(const std::string& text, Script& out, int& errorLine, std::string& error) {
  out = Script{};
  uint64_t t = 0;
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  auto fail = [&](const std::string& msg) {
    errorLine = lineNo;
    error = msg;
    return false;
  };
  while (std::getline(in, raw)) {
    ++lineNo;
    // Lines may end in CR LF. Left in place, the CR would reach `type` as character 13 and press
    // Enter.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    // A '#' starts a comment, except in the text of `type` (which takes the
    // rest of the line as it stands).
    std::string line = raw;
    size_t lead = line.find_first_not_of(" \t");
    if (lead == std::string::npos) continue;
    line = line.substr(lead);
    size_t sp = line.find_first_of(" \t");
    std::string verb = common::LowerAscii(line.substr(0, sp));
    // Just one separator is dropped, so further spaces after `type` are typed as part of its text.
    std::string rest = sp == std::string::npos ? "" : line.substr(sp + 1);
    if (verb.empty() || verb[0] == '#') continue;
    if (verb != "type") {
      // This cut comes before the key lookup, so `key #` ends up with no name and fails; `type #`
      // works. The trimming likewise makes `key` need the name "space".
      size_t hash = rest.find('#');
      if (hash != std::string::npos) rest = rest.substr(0, hash);
      rest = common::Trim(rest, " \t\r");
    }
    ScriptAction a;
    a.line = lineNo;
    if (verb == "wait") {
      char* end = nullptr;
      double secs = std::strtod(rest.c_str(), &end);
      // Written as !(secs >= 0) so that NaN is refused as well; the upper limit also stops
      // infinity and keeps the conversion to microseconds in range.
      if (rest.empty() || *end != '\0' || !(secs >= 0) || secs > 1e7) return fail("wait needs a number of seconds");
      t += static_cast<uint64_t>(std::llround(secs * 1e6));
      continue;
    }
    if (verb == "move") {
      std::istringstream args(rest);
      std::string xs, ys, extra;
      // `extra` is there to catch a third word, which makes the line an error.
      args >> xs >> ys >> extra;
      if (!ParseInt(xs, a.x) || !ParseInt(ys, a.y) || !extra.empty()) return fail("move needs X and Y");
      a.kind = ScriptAction::Move;
      a.at = t;
      out.actions.push_back(a);
      t += kCommandUs;
    } else if (verb == "click") {
      std::string b = common::LowerAscii(rest);
      int button;
      if (b.empty() || b == "left")
        button = 0;
      else if (b == "right")
        button = 1;
      else
        return fail("click takes left or right");
      a.kind = ScriptAction::Press;
      // For a press or release, `x` carries the button, 0 for left and 1 for right, instead of a
      // position. The click happens wherever an earlier `move` left the pointer.
      a.x = button;
      a.at = t;
      out.actions.push_back(a);
      a.kind = ScriptAction::Release;
      // At t = 100000 the press is at 100000, the release at 125000 and the next command at
      // 150000.
      a.at = t + kClickHoldUs;
      out.actions.push_back(a);
      t += kCommandUs;
    } else if (verb == "key") {
      if (rest.empty() || !KeyByName(rest, a.ascii, a.scan)) return fail("unknown key name '" + rest + "'");
      a.kind = ScriptAction::Key;
      a.at = t;
      out.actions.push_back(a);
      t += kCommandUs;
    } else if (verb == "type") {
      if (rest.empty()) return fail("type needs text");
      // Goes byte by byte, each taking a full slot: "hi" at 100000 puts h at 100000 and i at
      // 150000, and leaves the clock at 200000. A character of several bytes in UTF-8 therefore
      // becomes several keys.
      for (unsigned char c : rest) {
        if (!KeyForChar(c, a.ascii, a.scan)) return fail("cannot type that character");
        a.kind = ScriptAction::Key;
        a.at = t;
        out.actions.push_back(a);
        t += kCommandUs;
      }
    } else if (verb == "shot") {
      std::istringstream args(rest);
      std::string file, flag, extra;
      // Splitting at blanks means that a file name cannot contain spaces.
      args >> file >> flag >> extra;
      if (file.empty() || !extra.empty() || (!flag.empty() && common::LowerAscii(flag) != "pointer"))
        return fail("shot needs FILE.png [pointer]");
      a.kind = ScriptAction::Shot;
      a.file = file;
      a.pointer = !flag.empty();
      a.at = t;
      out.actions.push_back(a);
      t += kCommandUs;
    } else if (verb == "quit") {
      if (!rest.empty()) return fail("quit takes nothing");
      // Parsing goes on after `quit`: later lines are still checked and their actions added.
      a.kind = ScriptAction::Quit;
      a.at = t;
      out.actions.push_back(a);
      t += kCommandUs;
    } else {
      return fail("unknown command '" + verb + "'");
    }
  }
  // The end includes the last command's slot and closing waits, so a final `wait` lengthens the
  // script though it adds no action.
  out.end = t;
  return true;
}

}  // namespace host
