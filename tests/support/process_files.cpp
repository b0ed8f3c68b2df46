// The parts of process.h that are the same on every host: a program's run
// with its output caught, and the files and folders the tests make.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/host_path.h"
#include "support/process.h"

namespace testsupport {

namespace fs = std::filesystem;
using common::HostPath;

namespace {

// Each entry once, the folder's last: std::filesystem::remove_all of the
// MinGW C++ library goes round forever on a folder that stays (still open
// by a handle under Wine).
void RemoveEntry(const fs::path& p) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(p, ec);
  if (ec) return;
  if (fs::is_directory(st)) {
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(p, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
    for (const fs::path& e : entries) RemoveEntry(e);
  } else if (fs::is_regular_file(st)) {
    // A read-only file cannot be removed on Windows.
    fs::permissions(p, fs::perms::owner_write, fs::perm_options::add, ec);
  }
  fs::remove(p, ec);
}

}  // namespace

int Run(const std::vector<std::string>& argv, std::string* out, const std::vector<std::string>& env, int timeoutMs) {
  std::string dir = MakeTempDir("quibrun");
  std::string log = dir + "/out.txt";
  pid_t pid = Spawn(argv, env, log);
  if (pid < 0) return -1;
  int rc = WaitFor(pid, timeoutMs);
  if (out) *out = ReadFile(log);
  RemoveTree(dir);
  return rc;
}

void RemoveTree(const std::string& dir) {
  if (!dir.empty()) RemoveEntry(HostPath(dir));
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(HostPath(path), std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream f(HostPath(path), std::ios::binary);
  f << data;
}

}  // namespace testsupport
