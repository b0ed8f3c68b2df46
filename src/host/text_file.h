// Reading a whole host file the launcher was named (a script), with the
// host's reason when it cannot: a folder, a file without permission, a read
// error part way, a file far larger than any script.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace host {

// No script comes near this; /dev/zero or a wrong file would fill memory.
constexpr size_t kMaxTextFile = size_t{4} << 20;

// False with `error` ("cannot read FILE: REASON", or that it is too large)
// when the file cannot be read whole. "-" is standard input.
bool ReadTextFile(const std::string& path, std::string& text, std::string& error);

// `text` with its control characters written as \xNN, for the terminal: a
// line of a script that does not parse may hold escape sequences.
std::string Printable(std::string_view text);

}  // namespace host
