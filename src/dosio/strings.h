// String utilities: SORTST, STRIP, RINSTR and three small helpers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quib {

// Sorts entries 1..n of `a` in place (entry 0 untouched); caseFlag != 0
// compares byte for byte, 0 ignores the case of a-z.
void SORTST(std::vector<std::string>& a, int n, int caseFlag);
void STRIP(std::string& s);
void StripChars(std::string& s, int flags, int& length);
void RINSTR(std::string_view s, std::string_view t, int& position);
void ReverseString(std::string& s);
int IsControlChar(std::string_view s);

// Convenience forms used throughout.
std::string RightTrimmed(std::string_view s);  // trailing blanks cut
std::string NumberText(long value);            // " 7" / "-7", as a number is printed

}  // namespace quib
