// The parts of process.h that are the same on every host: a program's run
// with its output caught, and the files and folders the tests make.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/process.h"

namespace testsupport {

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
  std::error_code ec;
  if (!dir.empty()) std::filesystem::remove_all(dir, ec);
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream f(path, std::ios::binary);
  f << data;
}

}  // namespace testsupport
