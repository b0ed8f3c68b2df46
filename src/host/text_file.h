// Reading a whole host file the launcher was named (a script), with the
// host's reason when it cannot: a folder, a file without permission, a read
// error part way.
#pragma once
#include <string>

namespace host {

// False with `error` ("cannot read FILE: REASON") when the file cannot be
// read whole.
bool ReadTextFile(const std::string& path, std::string& text, std::string& error);

}  // namespace host
