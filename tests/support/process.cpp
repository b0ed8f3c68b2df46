/*
 * Starts child processes with a chosen environment and output file, and waits for them or ends
 * them by polling. A command first passes through the emulator check, which compares the ELF
 * machine of the program with that of the running test. A pid from Spawn must be collected once,
 * by WaitFor or Kill, or the ended child stays as a zombie.
 */
#include "support/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace testsupport {

namespace {

// The machine an ELF file is built for, or 0 when it is none.
int ElfMachine(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  unsigned char h[20] = {};
  if (!f.read(reinterpret_cast<char*>(h), sizeof h) || h[0] != 0x7f || h[1] != 'E' || h[2] != 'L' || h[3] != 'F')
    return 0;
  // Byte 5 tells the byte order of the two-byte machine field at offset 18: 3E 00 in a
  // little-endian file gives 62.
  const bool bigEndian = h[5] == 2;
  return bigEndian ? h[18] << 8 | h[19] : h[19] << 8 | h[18];
}

std::string Resolve(const std::string& program) {
  return program.find('/') == std::string::npos ? FindProgram(program) : program;
}

// Where the program to run stands in `argv`: first, or after env's options
// and settings (env -u NAME NAME=value PROGRAM ...).
size_t ProgramAt(const std::vector<std::string>& argv) {
  if (argv.empty() || std::filesystem::path(argv[0]).filename() != "env") return 0;
  size_t i = 1;
  while (i < argv.size() && (argv[i][0] == '-' || argv[i].find('=') != std::string::npos)) i += argv[i] == "-u" ? 2 : 1;
  return i;
}

}  // namespace

std::vector<std::string> Emulator() {
  std::vector<std::string> words;
  std::stringstream ss(QUIB_TEST_EMULATOR);
  for (std::string w; ss >> w;) words.push_back(w);
  return words;
}

std::vector<std::string> WithEmulator(const std::vector<std::string>& argv) {
  const std::vector<std::string> emulator = Emulator();
  const size_t at = ProgramAt(argv);
  // A script or a program not found gives 0 and so differs from the test's own machine: it is
  // started as it stands. The size check covers an env command that names no program.
  if (emulator.empty() || at >= argv.size() || ElfMachine(Resolve(argv[at])) != ElfMachine("/proc/self/exe"))
    return argv;
  // The emulator goes right before the program, so env itself still runs directly: env A=1 prog
  // becomes env A=1 EMULATOR prog.
  std::vector<std::string> all(argv.begin(), argv.begin() + static_cast<std::ptrdiff_t>(at));
  all.insert(all.end(), emulator.begin(), emulator.end());
  all.insert(all.end(), argv.begin() + static_cast<std::ptrdiff_t>(at), argv.end());
  return all;
}

pid_t Spawn(const std::vector<std::string>& command, const std::vector<std::string>& env, const std::string& logFile) {
  const std::vector<std::string> argv = WithEmulator(command);
  std::vector<char*> args;
  // These pointers lead into the strings of argv, which must stay unchanged until the process is
  // started.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // An entry given replaces the one of the same name, or leaves it out.
  auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  auto given = [&](const std::string& entry) {
    for (const auto& e : env)
      if (nameOf(e) == nameOf(entry)) return true;
    return false;
  };
  std::vector<std::string> envStore;
  for (char** e = environ; *e; ++e)
    if (!given(*e)) envStore.emplace_back(*e);
  // An entry without "=" is not added here, and the loop above has already dropped the inherited
  // one, so the name is unset.
  for (const auto& e : env)
    if (e.find('=') != std::string::npos) envStore.push_back(e);
  std::vector<char*> envp;
  for (auto& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (!logFile.empty()) {
    posix_spawn_file_actions_addopen(&fa, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Comes after the opening of descriptor 1, so that errors share the log and its write position
    // with the output.
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
  }
  // Input is empty, so a child that reads it gets end of file instead of waiting on the test's
  // terminal.
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  return rc == 0 ? pid : -1;
}

int WaitFor(pid_t pid, int timeoutMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    // A death by signal is told as the shell does, 128 plus its number: 137 for SIGKILL (9).
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (r < 0) return -1;
    if (std::chrono::steady_clock::now() > end) {
      Kill(pid);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Asks with SIGTERM, polls for about a second (50 times 20 ms), then forces the end with SIGKILL
// and waits without limit. The pid must be a child not yet collected; zero and negative values are
// refused because kill would take them for process groups.
void Kill(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 50; ++i) {
    int status;
    if (waitpid(pid, &status, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGKILL);
  int status;
  waitpid(pid, &status, 0);
}

std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream ss(path ? path : "/usr/bin:/bin");
  std::string d;
  while (std::getline(ss, d, ':')) {
    std::string p = d + "/" + name;
    if (access(p.c_str(), X_OK) == 0) return p;
  }
  return "";
}

std::string MakeTempDir(const std::string& prefix) {
  // mkdtemp writes the folder's unique name over the six X in place, so the string must be
  // writable; a failure gives an empty string.
  std::string t = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
  char* r = mkdtemp(t.data());
  return r ? std::string(r) : std::string();
}

}  // namespace testsupport
