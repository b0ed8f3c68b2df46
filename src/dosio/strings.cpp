// SORTST, STRIP, RINSTR and the small string helpers beneath them. Strings
// are bytes; comparisons are by unsigned byte value, a prefix sorting first.
#include "dosio/strings.h"

#include <algorithm>

#include "common/text.h"

namespace quib {

namespace {

std::string SortKey(const std::string& s, int caseFlag) { return caseFlag != 0 ? s : common::UpperAscii(s); }

bool IsBlankOrControl(char c) { return static_cast<uint8_t>(c) <= ' '; }

}  // namespace

void SORTST(std::vector<std::string>& a, int n, int caseFlag) {
  // The larger part is stacked and the smaller one sorted next, so each
  // stacked range is at most half the one before: 31 ranges hold every
  // count an int can, and a folder of any size is sorted whole.
  n = std::min<long>(n, static_cast<long>(a.size()) - 1);
  if (n < 2) return;
  struct Range {
    int lo, hi;
  };
  Range stack[33];  // entries 1..32
  // The keys are made once; they travel with their entries.
  std::vector<std::string> key(static_cast<size_t>(n) + 1);
  for (int k = 1; k <= n; ++k) key[k] = SortKey(a[k], caseFlag);
  int count = 1;
  stack[1] = {1, n};
  do {
    int lo = stack[count].lo, hi = stack[count].hi;
    --count;
    do {
      int i = lo, j = hi;
      const std::string pivot = key[(lo + hi) / 2];
      do {
        while (key[i] < pivot) ++i;
        while (key[j] > pivot) --j;
        if (j >= i) {
          std::swap(a[i], a[j]);
          std::swap(key[i], key[j]);
          ++i;
          --j;
        }
      } while (j >= i);
      if (j - lo < hi - i) {
        if (i < hi) stack[++count] = {i, hi};
        hi = j;
      } else {
        if (j > lo) stack[++count] = {lo, j};
        lo = i;
      }
    } while (hi > lo);
  } while (count != 0);
}

void StripChars(std::string& s, int flags, int& length) {
  const size_t old = s.size();
  if (flags & 1) {
    size_t k = 0;
    while (k < s.size() && IsBlankOrControl(s[k])) ++k;
    s.erase(0, k);
  }
  if (flags & 2)
    while (!s.empty() && IsBlankOrControl(s.back())) s.pop_back();
  length = static_cast<int>(s.size());
  s.append(old - s.size(), ' ');
}

void STRIP(std::string& s) {
  int length = 0;
  StripChars(s, 3, length);
  s.resize(static_cast<size_t>(length));
}

void RINSTR(std::string_view s, std::string_view t, int& position) {
  // Searching the reversed string for the reversed pattern finds the
  // right-most occurrence first. An empty pattern occurs nowhere.
  position = 0;
  if (t.empty() || t.size() > s.size()) return;
  std::string rs(s), rt(t);
  ReverseString(rs);
  ReverseString(rt);
  const size_t at = rs.find(rt);
  if (at == std::string::npos) return;
  const int p = static_cast<int>(at) + 1;
  position = static_cast<int>(s.size()) - static_cast<int>(t.size()) - p + 2;
}

void ReverseString(std::string& s) {
  const size_t n = s.size();
  for (size_t k = 0; k < n / 2; ++k) std::swap(s[k], s[n - 1 - k]);
}

int IsControlChar(std::string_view s) {
  if (s.empty()) return 0;
  const uint8_t c = static_cast<uint8_t>(s[0]);
  return (c <= 31 || c == 127) ? -1 : 0;
}

std::string RightTrimmed(std::string_view s) { return common::TrimRight(s); }

std::string NumberText(long value) {
  if (value < 0) return "-" + std::to_string(-static_cast<long long>(value));
  return " " + std::to_string(value);
}

}  // namespace quib
