// Placeholder; the interpreter comes next.
#include "shell/interpreter.h"
#include "pc/machine.h"
namespace shell {
Interpreter::Interpreter(pc::Machine& m) : m_(m) {}
void Interpreter::registerProgram(const std::string& name, ProgramMain main) { programs_[name] = std::move(main); }
void Interpreter::runTyped(const std::string&) {}
void Interpreter::execute(const std::string&) {}
void Interpreter::run() {}
std::string Interpreter::prompt() const { return {}; }
}  // namespace shell
