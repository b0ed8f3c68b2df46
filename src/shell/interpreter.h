// The command interpreter: reads what was typed (or left in the keyboard
// buffer) at its prompt, runs batch files line by line and starts the
// built-in programs. Nothing is ever handed to a host shell.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace pc {
class Machine;
}

namespace shell {

// A program: the machine and its command tail; returns its exit code.
using ProgramMain = std::function<int(pc::Machine&, const std::string& tail)>;

class Interpreter {
 public:
  explicit Interpreter(pc::Machine& m);

  // A built-in program, found as NAME.EXE (or .COM) in the current folder
  // or in C:\QUIB like any other program file.
  void registerProgram(const std::string& name, ProgramMain main);

  // Runs one command line as if typed at the prompt (echoed after it).
  void runTyped(const std::string& line);
  // Runs one command line (a batch line or a typed one), without echo.
  void execute(const std::string& line);
  // The prompt loop: after each command, reads the next line from the
  // keyboard buffer. Ends when there is nothing left to run: the buffer is
  // empty and the host has no more input scheduled.
  void run();

  std::string prompt() const;

 private:
  void runBatch(const std::string& dosPath, const std::string& tail);
  void runBatchLines(const std::string& dosPath, const std::string& tail);
  bool runProgramFile(const std::string& dosPath, const std::string& name, const std::string& tail);
  void internalCommand(const std::string& verb, const std::string& rest, bool& handled);
  std::string findCommand(const std::string& name);  // DOS path, or empty

  // Interpreter's own output (messages, DIR, TYPE): the screen or the file
  // standard output is redirected to.
  void out(const std::string& text);

  pc::Machine& m_;
  std::function<void(const std::string&)> redirectOut_;
  bool chained_ = false;
  // The batch file a batch line named: it takes over once the line is done.
  std::string chainPath_, chainTail_;
  std::map<std::string, ProgramMain> programs_;
  bool echo_ = true;
  bool inBatch_ = false;
};

}  // namespace shell
