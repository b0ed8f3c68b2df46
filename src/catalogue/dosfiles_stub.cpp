// Placeholder until this part is written; delete this file when it is.
#include <cstdlib>

#include "flow/state.h"
#include "pc/machine.h"
#include "catalogue/dosfiles.h"

namespace quib {

// The functions here that return a value yield zero or false, so a caller sees no file, a size of
// 0 and a failed read or write.
int FileExists(State& s, std::string_view name) { return {}; }
// Neither count nor error is assigned, so both keep what the caller put in them.
void CountFiles(State& s, std::string_view spec, int attribute, int& count, int& error) {}
void ListFiles(State& s, std::string_view spec, int attribute, std::vector<std::string>& table, size_t first, int& error) {}
void GetProgramPath(State& s, std::string& buffer, int& length) {}
int32_t FileSize(State& s, std::string_view name) { return {}; }
bool ReadFileBytes(State& s, std::string_view name, int64_t offset, size_t length, std::vector<uint8_t>& out) { return {}; }
bool WriteFileAtomic(State& s, std::string_view name, std::string_view data) { return {}; }

}  // namespace quib
