// Running other programs from tests: the launcher, Xvfb, xdotool.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace testsupport {

// A cross build's tests run under qemu-user, which cannot start another
// program of the emulated machine by itself (no binfmt handler is needed
// here): the build names its emulator (QUIB_TEST_EMULATOR), and programs
// built for the tests' own machine are started through it, the host's tools
// (Xvfb, dpkg) as they are. Empty in a native build.
std::vector<std::string> Emulator();
// `argv` as it is to be started: behind the emulator when it needs one.
std::vector<std::string> WithEmulator(const std::vector<std::string>& argv);
// Starts `argv` with this process's environment changed by `env`: an entry
// "NAME=value" sets NAME, an entry "NAME" alone leaves NAME out. Standard
// output and error go to `logFile` when given. Returns the pid, or -1.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
            const std::string& logFile = "");
// Waits up to `timeoutMs` for the process to end; its exit status, or -1
// when it did not end in time (it is then killed).
int WaitFor(pid_t pid, int timeoutMs);
void Kill(pid_t pid);
// Runs a command to its end and returns what it printed on standard output.
int Run(const std::vector<std::string>& argv, std::string* out = nullptr, const std::vector<std::string>& env = {},
        int timeoutMs = 60000);
// A program on PATH, or empty.
std::string FindProgram(const std::string& name);
// A new empty folder under the system's temporary folder.
std::string MakeTempDir(const std::string& prefix = "quibtest");
// Removes `dir` and all it holds, as far as it can: each entry is tried
// once, so that an entry the host keeps (open elsewhere) never holds a test.
void RemoveTree(const std::string& dir);
// A new temporary folder, removed with all it holds when this goes: after
// the members declared after it, which may still have it open (Windows
// keeps a folder open by a handle).
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix) : path_(MakeTempDir(prefix)) {}
  ~TempFolder() { RemoveTree(path_); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};
// The lines of a program's text output, without their ends ("\n" here,
// "\r\n" from a Windows program).
std::vector<std::string> Lines(const std::string& text);
// Paths are UTF-8, as everywhere in the program (common/host_path.h).
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& data);

}  // namespace testsupport
