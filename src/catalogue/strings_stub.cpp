// Placeholder until this part is written; delete this file when it is.
#include <cstdlib>

#include "flow/state.h"
#include "pc/machine.h"
#include "catalogue/strings.h"

namespace quib {

void SORTST(std::vector<std::string>& a, int n, int caseFlag) {}
void STRIP(std::string& s) {}
void StripChars(std::string& s, int flags, int& length) {}
void RINSTR(std::string_view s, std::string_view t, int& position) {}
void ReverseString(std::string& s) {}
int IsControlChar(std::string_view s) { return {}; }
void FarCopy(const uint8_t* source, uint8_t* destination, size_t count) {}
std::string RightTrimmed(std::string_view s) { return {}; }
std::string NumberText(long value) { return {}; }

}  // namespace quib
