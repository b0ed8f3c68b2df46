// DOS file services with the critical-error guard around them.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/machine_ref.h"

namespace quib {

int FileExists(MachineRef& s, std::string_view name);
void CountFiles(MachineRef& s, std::string_view spec, int attribute, int& count, int& error);
// Writes one 12-character slot per match into table[first], table[first+1],
// ... and never past the end of `table`.
void ListFiles(MachineRef& s, std::string_view spec, int attribute, std::vector<std::string>& table, size_t first,
               int& error);
// One search for `spec`, keeping the names `keep` takes (as 12-character
// slots, in directory order): a listing of a few of a folder's files that
// needs no count first.
void ListMatchingFiles(MachineRef& s, std::string_view spec, int attribute,
                       const std::function<bool(std::string_view)>& keep, std::vector<std::string>& names, int& error);
void GetProgramPath(MachineRef& s, std::string& buffer, int& length);
int32_t FileSize(MachineRef& s, std::string_view name);

// The long-name services (function 7160h): the 8.3 form of an existing
// path, its components typed by their 8.3 or long names ("M:\AMIGA
// CLASSICS\" -> "M:\AMIGAC~1\", a final "\" kept), and its long form.
// False, `out` untouched, when the path does not name an existing entry.
bool ShortPathName(MachineRef& s, std::string_view path, std::string& out);
bool LongPathName(MachineRef& s, std::string_view path, std::string& out);

// The form a typed path is kept in: each of its names that has not the
// shape of a DOS name (a blank, longer than 8.3) and names an existing
// entry by its long name is given as its 8.3 name; the rest as typed.
std::string KeptPathForm(MachineRef& s, std::string_view typed);

// Whole-file helpers over DOS handles for the program's own files.
// ReadFileBytes: up to `length` bytes from 0-based `offset`; bytes past the
// end of the file are left out (the result is shorter). False when the file
// cannot be opened.
bool ReadFileBytes(MachineRef& s, std::string_view name, int64_t offset, size_t length, std::vector<uint8_t>& out);
// Writes `data` to a new file beside `name` (TempFileName), commits it and
// renames it over `name` in one step, so that neither a failed write nor a
// program killed at any moment leaves a half-written file or none. False on
// failure, with the old file intact.
bool WriteFileAtomic(MachineRef& s, std::string_view name, std::string_view data);
// The temporary file WriteFileAtomic writes first: NAME.$$$ beside `name`.
std::string TempFileName(std::string_view name);

}  // namespace quib
