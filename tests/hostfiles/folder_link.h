// A link to a folder as the host makes them for its users: a symbolic link
// on POSIX hosts, a junction on Windows (which any user may make, where a
// symbolic link needs a privilege).
#pragma once
#include <filesystem>

namespace testsupport {

bool MakeFolderLink(const std::filesystem::path& at, const std::filesystem::path& to);

}  // namespace testsupport
