#include "shell/interpreter.h"

#include <algorithm>
#include <cctype>

#include "common/text.h"
#include "pc/machine.h"

namespace shell {

namespace {

// Characters that end a command name, as COMMAND.COM splits "CD\" or
// "ECHO." or "PROG/X".
bool EndsName(char c) { return c == ' ' || c == '\t' || c == '/' || c == '=' || c == ',' || c == ';'; }

// Cuts a "> target" or ">> target" redirection of standard output out of
// the line; returns the target (empty when there is none).
std::string CutRedirection(std::string& line, bool& append) {
  append = false;
  size_t gt = line.find('>');
  if (gt == std::string::npos) return "";
  size_t start = gt;
  size_t p = gt + 1;
  if (p < line.size() && line[p] == '>') {
    append = true;
    ++p;
  }
  while (p < line.size() && line[p] == ' ') ++p;
  size_t e = p;
  while (e < line.size() && line[e] != ' ' && line[e] != '<' && line[e] != '|' && line[e] != '>') ++e;
  std::string target = line.substr(p, e - p);
  line = line.substr(0, start) + line.substr(e);
  return target;
}

bool IsNulDevice(const std::string& target) {
  std::string t = common::UpperAscii(target);
  size_t slash = t.find_last_of("\\:");
  if (slash != std::string::npos) t = t.substr(slash + 1);
  size_t dot = t.find('.');
  if (dot != std::string::npos) t = t.substr(0, dot);
  return t == "NUL";
}

}  // namespace

Interpreter::Interpreter(pc::Machine& m) : m_(m) {}

void Interpreter::registerProgram(const std::string& name, ProgramMain main) {
  programs_[common::UpperAscii(name)] = std::move(main);
}

std::string Interpreter::prompt() const { return m_.dos.currentDir() + ">"; }

void Interpreter::runTyped(const std::string& line) {
  m_.print(prompt() + line + "\r\n");
  execute(line);
}

void Interpreter::run() {
  for (;;) {
    m_.print(prompt());
    // Read one line from the keyboard buffer, echoed as it is typed.
    std::string line;
    bool got = false;
    for (;;) {
      pc::Key k;
      if (m_.pollKey(k)) {
        if (k.ascii == '\r') {
          m_.print("\r\n");
          got = true;
          break;
        }
        if (k.ascii == 8) {
          if (!line.empty()) {
            line.pop_back();
            m_.print("\b \b");
          }
          continue;
        }
        if (k.ascii == 27) {
          // Esc abandons the line: DOS shows a backslash and a new line.
          m_.print("\\\r\n");
          line.clear();
          continue;
        }
        if (k.ascii < 32 || line.size() >= 126) continue;
        line.push_back(static_cast<char>(k.ascii));
        m_.print(std::string(1, static_cast<char>(k.ascii)));
        continue;
      }
      // Nothing waiting. With nothing more to come from the host, there is
      // nothing left to run: the session is over.
      pc::Host* h = m_.host();
      if (!h || h->nextDue() == UINT64_MAX) {
        if (!line.empty()) m_.print("\r\n");
        return;
      }
    }
    if (got) execute(line);
  }
}

std::string Interpreter::findCommand(const std::string& name) {
  // Programs named with a path or an extension are looked for as given;
  // others as NAME.COM, NAME.EXE, NAME.BAT in the current folder and then in
  // the program folder C:\QUIB.
  std::string upper = common::UpperAscii(name);
  bool hasExt = upper.find('.', upper.find_last_of("\\:") == std::string::npos ? 0 : upper.find_last_of("\\:")) !=
                std::string::npos;
  bool hasPath = upper.find_first_of("\\:") != std::string::npos;
  std::vector<std::string> dirs;
  if (hasPath) {
    dirs.push_back("");
  } else {
    dirs.push_back(m_.dos.currentDir());
    dirs.push_back("C:\\QUIB");
  }
  static const char* const exts[] = {".COM", ".EXE", ".BAT"};
  for (const auto& d : dirs) {
    std::string base = d.empty() ? upper : (d.back() == '\\' ? d : d + "\\") + upper;
    if (hasExt) {
      uint16_t err = 0;
      int a = m_.dos.attributes(base, err);
      if (a >= 0 && !(a & pc::dos_attr::kDirectory)) return m_.dos.canonical(base);
      continue;
    }
    for (const char* e : exts) {
      uint16_t err = 0;
      int a = m_.dos.attributes(base + e, err);
      if (a >= 0 && !(a & pc::dos_attr::kDirectory)) return m_.dos.canonical(base + e);
    }
  }
  return "";
}

void Interpreter::execute(const std::string& raw) {
  std::string line = common::Trim(raw, " \t");
  if (line.empty()) return;
  bool append = false;
  std::string target = CutRedirection(line, append);
  line = common::Trim(line, " \t");
  if (line.empty()) return;

  size_t n = 0;
  while (n < line.size() && !EndsName(line[n])) ++n;
  // "CD\" and "ECHO." style: a name glued to its argument.
  std::string verb = common::UpperAscii(line.substr(0, n));
  if (verb.rfind("CD\\", 0) == 0 || verb.rfind("CD.", 0) == 0) {
    n = 2;
    verb = "CD";
  } else if (verb.rfind("ECHO.", 0) == 0 || verb.rfind("ECHO:", 0) == 0) {
    n = 4;
    verb = "ECHO";
  }
  std::string tail = line.substr(n);

  bool toNul = !target.empty() && IsNulDevice(target);
  int redirectHandle = -1;
  if (!target.empty() && !toNul) {
    uint16_t err = 0;
    redirectHandle = append ? m_.dos.open(target, pc::OpenMode::Write, err) : -1;
    if (redirectHandle >= 0) {
      m_.dos.seek(redirectHandle, 0, 2, err);
    } else {
      redirectHandle = m_.dos.create(target, 0, err);
    }
    if (redirectHandle < 0) {
      m_.printError("File creation error\r\n");
      return;
    }
  }
  bool oldNul = m_.dos.stdoutToNul;
  if (toNul) m_.dos.stdoutToNul = true;
  if (redirectHandle >= 0) {
    // Standard output into the file; standard error still on the screen.
    // (Programs' own standard output is dropped; the interpreter's goes to
    // the file.)
    int h = redirectHandle;
    m_.dos.stdoutToNul = true;
    redirectOut_ = [this, h](const std::string& text) {
      uint16_t e = 0;
      m_.dos.write(h, text.data(), text.size(), e);
    };
  }
  struct Restore {
    Interpreter* self;
    bool nul;
    int handle;
    ~Restore() {
      self->m_.dos.stdoutToNul = nul;
      self->redirectOut_ = nullptr;
      if (handle >= 0) {
        uint16_t e = 0;
        self->m_.dos.close(handle, e);
      }
    }
  } restore{this, oldNul, redirectHandle};

  bool handled = false;
  internalCommand(verb, tail, handled);
  if (handled) return;

  if (verb.size() == 2 && verb[1] == ':' && std::isalpha(static_cast<unsigned char>(verb[0])) &&
      common::Trim(tail, " \t").empty()) {
    if (!m_.dos.setDrive(verb[0])) out("Invalid drive\r\n");
    return;
  }

  std::string path = findCommand(verb);
  if (path.empty()) {
    out("Bad command or file name\r\n");
    return;
  }
  std::string ext = path.size() > 4 ? path.substr(path.size() - 4) : "";
  if (ext == ".BAT") {
    runBatch(path, tail);
    return;
  }
  size_t slash = path.find_last_of('\\');
  std::string base = path.substr(slash + 1, path.size() - slash - 5);
  if (!runProgramFile(path, base, tail)) out("Bad command or file name\r\n");
}

void Interpreter::out(const std::string& text) {
  if (redirectOut_) {
    redirectOut_(text);
  } else {
    m_.print(text);
  }
}

bool Interpreter::runProgramFile(const std::string& dosPath, const std::string& name, const std::string& tail) {
  auto it = programs_.find(name);
  if (it == programs_.end()) return false;
  m_.dos.programPath = dosPath;
  m_.dos.commandTail = tail;
  // However the program ends (returning, exiting, or unwound by the end of
  // the session), the memory it gave the sound card to play has gone, the
  // next program gets the quick output unless it asks otherwise, and the
  // window's title is the host's own again.
  struct Release {
    pc::Machine& m;
    ~Release() {
      m.sb.release();
      m.mixer.setLongOutput(false);
      m.setWindowTitle("");  // a title is its program's, and goes with it
    }
  } release{m_};
  // The exit code is kept where DOS keeps it (function 4Dh reads it): the
  // front end learns from it that the player refused its options.
  int code = 0;
  try {
    code = it->second(m_, tail);
  } catch (const pc::ProgramExit& e) {
    code = e.code;
  }
  m_.dos.closeAll();
  m_.dos.lastReturnCode = static_cast<uint8_t>(code & 0xFF);
  return true;
}

void Interpreter::runBatch(const std::string& dosPath, const std::string& tail) {
  if (inBatch_) {
    // A batch file named in a batch file takes over from it and does not
    // return: its caller stops after this line and the new file runs in its
    // place, so a batch that names itself runs again and again as on DOS,
    // without nesting deeper each round.
    chainPath_ = dosPath;
    chainTail_ = tail;
    chained_ = true;
    return;
  }
  inBatch_ = true;
  struct Leave {
    Interpreter* self;
    ~Leave() {
      self->inBatch_ = false;
      self->chained_ = false;
      self->echo_ = true;  // the end of a batch turns echo back on
    }
  } leave{this};
  runBatchLines(dosPath, tail);
  while (chained_) {
    chained_ = false;
    const std::string path = chainPath_, args = chainTail_;
    // Each hand-over takes a moment, as loading a file does: an endless
    // chain lets time pass and the session end.
    m_.idle();
    runBatchLines(path, args);
  }
}

void Interpreter::runBatchLines(const std::string& dosPath, const std::string& tail) {
  // The whole file is read when the batch starts. (DOS re-reads it line by
  // line at a byte offset, so a batch that rewrites itself would run the new
  // file's bytes from the old offset; reading it once keeps every line as it
  // was written.)
  std::string text;
  {
    uint16_t err = 0;
    int h = m_.dos.open(dosPath, pc::OpenMode::Read, err);
    if (h < 0) {
      out("Batch file missing\r\n");
      return;
    }
    char buf[4096];
    for (;;) {
      long got = m_.dos.read(h, buf, sizeof buf, err);
      if (got <= 0) break;
      text.append(buf, static_cast<size_t>(got));
      if (text.size() > (1u << 20)) break;  // no batch file is a megabyte long
    }
    m_.dos.close(h, err);
  }
  // %0-%9: the batch's name and its arguments.
  std::vector<std::string> args{dosPath};
  {
    std::string t = tail;
    size_t p = 0;
    while (p < t.size()) {
      while (p < t.size() && (t[p] == ' ' || t[p] == ',' || t[p] == ';' || t[p] == '\t')) ++p;
      size_t e = p;
      while (e < t.size() && !(t[e] == ' ' || t[e] == ',' || t[e] == ';' || t[e] == '\t')) ++e;
      if (e > p) args.push_back(t.substr(p, e - p));
      p = e;
    }
  }
  std::vector<std::string> lines;
  {
    size_t p = 0;
    while (p < text.size()) {
      size_t e = text.find('\n', p);
      if (e == std::string::npos) e = text.size();
      std::string l = text.substr(p, e - p);
      if (!l.empty() && l.back() == '\r') l.pop_back();
      size_t eof = l.find('\x1a');  // Ctrl-Z ends a text file
      if (eof != std::string::npos) {
        lines.push_back(l.substr(0, eof));
        break;
      }
      lines.push_back(l);
      p = e + 1;
    }
  }
  for (const std::string& rawLine : lines) {
    std::string l;
    for (size_t i = 0; i < rawLine.size(); ++i) {
      if (rawLine[i] == '%' && i + 1 < rawLine.size()) {
        char c = rawLine[i + 1];
        if (c >= '0' && c <= '9') {
          size_t k = static_cast<size_t>(c - '0');
          if (k < args.size()) l += args[k];
          ++i;
          continue;
        }
        if (c == '%') {
          l += '%';
          ++i;
          continue;
        }
      }
      l += rawLine[i];
    }
    std::string trimmed = common::Trim(l, " \t");
    if (trimmed.empty()) continue;
    if (trimmed[0] == ':') continue;  // a label
    bool quiet = trimmed[0] == '@';
    if (quiet) trimmed = common::Trim(trimmed.substr(1), " \t");
    if (echo_ && !quiet) m_.print(prompt() + trimmed + "\r\n");
    execute(trimmed);
    if (chained_) break;  // another batch file takes over
  }
}

void Interpreter::internalCommand(const std::string& verb, const std::string& rest, bool& handled) {
  handled = true;
  std::string arg = common::Trim(rest, " \t");
  if (verb == "REM") return;
  if (verb == "ECHO") {
    std::string a = common::UpperAscii(arg);
    if (!rest.empty() && (rest[0] == '.' || rest[0] == ':')) {
      out(rest.substr(1) + "\r\n");
    } else if (a == "OFF") {
      echo_ = false;
    } else if (a == "ON") {
      echo_ = true;
    } else if (arg.empty()) {
      out(std::string("ECHO is ") + (echo_ ? "on" : "off") + "\r\n");
    } else {
      out(arg + "\r\n");
    }
    return;
  }
  if (verb == "CLS") {
    m_.vga.setMode(pc::VideoMode::Text80x25);
    return;
  }
  if (verb == "CD" || verb == "CHDIR") {
    if (arg.empty()) {
      out(m_.dos.currentDir() + "\r\n");
    } else if (m_.dos.changeDir(arg) != 0) {
      out("Invalid directory\r\n");
    }
    return;
  }
  if (verb == "VER") {
    out("\r\nQuib machine DOS Version 6.22\r\n\r\n");
    return;
  }
  if (verb == "EXIT") {
    // The session's only interpreter: leaving it ends the session.
    throw pc::SessionEnd{};
  }
  if (verb == "TYPE") {
    uint16_t err = 0;
    int h = m_.dos.open(arg, pc::OpenMode::Read, err);
    if (h < 0) {
      out("File not found - " + common::UpperAscii(arg) + "\r\n");
      return;
    }
    // Only the bytes the file holds now: "TYPE F >> F" must not read what
    // it appends for ever.
    long long left = m_.dos.seek(h, 0, 2, err);
    m_.dos.seek(h, 0, 0, err);
    char buf[512];
    long got;
    while (left > 0 &&
           (got = m_.dos.read(h, buf, static_cast<size_t>(std::min<long long>(left, sizeof buf)), err)) > 0) {
      left -= got;
      std::string chunk(buf, static_cast<size_t>(got));
      size_t eof = chunk.find('\x1a');
      out(chunk.substr(0, eof));
      if (eof != std::string::npos) break;
    }
    m_.dos.close(h, err);
    return;
  }
  if (verb == "DEL" || verb == "ERASE") {
    uint16_t err = 0;
    if (arg.empty()) {
      out("Required parameter missing\r\n");
    } else if (!m_.dos.remove(arg, err)) {
      out(err == pc::dos_error::kAccessDenied ? "Access denied\r\n" : "File not found\r\n");
    }
    return;
  }
  if (verb == "DIR") {
    std::string spec = arg.empty() ? "*.*" : arg;
    uint16_t err = 0;
    int a = m_.dos.attributes(spec, err);
    if (a >= 0 && (a & pc::dos_attr::kDirectory)) spec += "\\*.*";
    pc::FindBuffer dta;
    out("\r\n Directory of " +
        m_.dos.canonical(spec.substr(0, spec.find_last_of("\\:") + 1).empty()
                             ? m_.dos.currentDir()
                             : spec.substr(0, spec.find_last_of("\\:") + 1)) +
        "\r\n\r\n");
    int files = 0;
    for (uint16_t r = m_.dos.findFirst(spec, pc::dos_attr::kDirectory, dta); r == 0; r = m_.dos.findNext(dta)) {
      std::string name = dta.name();
      std::string base = name, ext;
      size_t dot = name.find('.');
      if (dot != std::string::npos && name != "." && name != "..") {
        base = name.substr(0, dot);
        ext = name.substr(dot + 1);
      }
      base.resize(9, ' ');
      ext.resize(4, ' ');
      std::string size = (dta.attribute() & pc::dos_attr::kDirectory) ? "<DIR>" : std::to_string(dta.size());
      out(base + ext + std::string(size.size() < 12 ? 12 - size.size() : 0, ' ') + size + "\r\n");
      ++files;
    }
    if (files == 0) out("File not found\r\n");
    out("\r\n");
    return;
  }
  handled = false;
}

}  // namespace shell
