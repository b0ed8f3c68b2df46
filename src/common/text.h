// Small text helpers every layer uses: ASCII case (DOS names and words are
// compared without regard to case, and only a-z change) and blanks cut off
// both ends.
#pragma once
#include <string>
#include <string_view>

namespace common {

inline std::string UpperAscii(std::string_view s) {
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return u;
}

inline std::string LowerAscii(std::string_view s) {
  std::string l(s);
  for (char& c : l)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return l;
}

// `s` without the characters of `blanks` at its start, at its end, or at
// either end.
inline std::string TrimLeft(std::string_view s, std::string_view blanks = " ") {
  const size_t first = s.find_first_not_of(blanks);
  return first == std::string_view::npos ? std::string() : std::string(s.substr(first));
}

inline std::string TrimRight(std::string_view s, std::string_view blanks = " ") {
  const size_t last = s.find_last_not_of(blanks);
  return last == std::string_view::npos ? std::string() : std::string(s.substr(0, last + 1));
}

inline std::string Trim(std::string_view s, std::string_view blanks = " ") {
  return TrimLeft(TrimRight(s, blanks), blanks);
}

}  // namespace common
