/*
 * Gives the fuzz targets an emptied folder per tag, byte-exact file access and a common way to
 * fail. ScratchDir empties a tag's folder on each call, so files of one input do not reach the
 * next. Setup errors and failed checks end in Fail, whose abort makes libFuzzer report the current
 * input.
 */
#include "fuzz_support.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

#include "common/host_path.h"
#include "support/process.h"

namespace fuzz {

namespace fs = std::filesystem;

const std::string& ScratchDir(const std::string& tag) {
  // One folder per process and tag, removed when the process ends normally.
  struct Dir {
    std::string path;
    ~Dir() {
      std::error_code ec;
      if (!path.empty()) fs::remove_all(path, ec);
    }
  };
  static std::map<std::string, Dir>* dirs = new std::map<std::string, Dir>;
  Dir& d = (*dirs)[tag];
  // An empty path marks an entry that the lookup above has just created.
  if (d.path.empty()) {
    d.path = testsupport::MakeTempDir("quibfuzz_" + tag + "_");
    if (d.path.empty()) Fail("a temporary folder", fs::temp_directory_path().string());
  }
  EmptyFolder(d.path);
  // The reference stays valid when other tags are added, since map entries do not move.
  return d.path;
}

void EmptyFolder(const std::string& dir) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    // Make a read-only folder a test left behind removable again.
    fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(e.path(), ec);
  }
}

void WriteHostFile(const std::string& path, const std::string& bytes) {
  if (!TryWriteHostFile(path, bytes)) Fail("write", path);
}

bool TryWriteHostFile(const std::string& path, const std::string& bytes) {
  fs::path p;
  // No UTF-8, no name: Windows' names are UTF-16.
  try {
    p = common::HostPath(path);
    // A name that does not convert back to the same bytes is refused, so no file appears under
    // another name.
    if (common::Utf8Of(p) != path) return false;
  } catch (const std::exception&) {
    return false;
  }
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

// A file that cannot be opened reads as an empty string, just like an empty one.
std::string ReadHostFile(const std::string& path) {
  std::ifstream f(common::HostPath(path), std::ios::binary);
  std::ostringstream o;
  o << f.rdbuf();
  return o.str();
}

void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "fuzz check failed: %s\n  %s\n", what, detail.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace fuzz
