#include "pc/machine.h"

#include <algorithm>
#include <utility>

namespace pc {

namespace {
constexpr uint64_t kIdleStepUs = 1000;  // time per idle poll
}  // namespace

Machine::Machine(const MachineConfig& config, Host* host, Clock::HostTime hostTime)
    : clock(config.realTime, std::move(hostTime)),
      mixer(clock, config.acCoupled ? Mixer::kOutputHighPassHz : 0),
      vga(),
      bios(clock),
      mouse(config.mouse),
      dos(),
      pit(clock),
      opl(mixer, clock, config.sound),
      sb(mixer, clock, config.sound),
      config_(config),
      host_(host) {
  dos.consoleWrite = [this](const uint8_t* p, size_t n) {
    uint8_t colour = vga.mode() == VideoMode::Graphics640x480 ? 15 : 7;
    for (size_t i = 0; i < n; ++i) vga.teletype(p[i], colour);
  };
  sb.onIrq = [this] { interrupt(SoundBlaster::kIrq); };
}

Machine::~Machine() = default;

uint8_t Machine::in8(uint16_t port) {
  if (vga.handlesPort(port)) return vga.in8(port);
  if (opl.handlesPort(port)) return opl.in8(port);
  if (sb.handlesPort(port)) return sb.in8(port);
  if (pit.handlesPort(port)) return pit.in8(port);
  return 0xFF;  // nothing on the bus
}

void Machine::out8(uint16_t port, uint8_t value) {
  if (vga.handlesPort(port)) return vga.out8(port, value);
  if (opl.handlesPort(port)) return opl.out8(port, value);
  if (sb.handlesPort(port)) return sb.out8(port, value);
  if (pit.handlesPort(port)) return pit.out8(port, value);
}

IrqHook Machine::hookIrq(int line, std::function<void()> handler) {
  IrqVector& v = irqVectors_.at(static_cast<size_t>(line));
  v.handler = std::move(handler);
  v.id = ++hooks_;
  return IrqHook(this, line, v.id);
}

void Machine::unhookIrq(int line, uint64_t id) {
  IrqVector& v = irqVectors_.at(static_cast<size_t>(line));
  if (v.id == id) v.handler = nullptr;
}

void Machine::interrupt(int line) {
  const IrqVector& v = irqVectors_.at(static_cast<size_t>(line));
  if (v.handler) v.handler();
}

IrqHook::IrqHook(IrqHook&& other) noexcept : m_(other.m_), line_(other.line_), id_(other.id_) { other.m_ = nullptr; }

IrqHook& IrqHook::operator=(IrqHook&& other) noexcept {
  if (this != &other) {
    if (m_) m_->unhookIrq(line_, id_);
    m_ = other.m_;
    line_ = other.line_;
    id_ = other.id_;
    other.m_ = nullptr;
  }
  return *this;
}

IrqHook::~IrqHook() {
  if (m_) m_->unhookIrq(line_, id_);
}

void Machine::service() {
  if (ended_) throw SessionEnd{};
  mixer.catchUp();
  if (host_ && !host_->pump(*this)) {
    ended_ = true;
    throw SessionEnd{};
  }
}

void Machine::idle() {
  if (host_) host_->idlePoll(*this);
  sleepUntil(clock.now() + kIdleStepUs);
}

void Machine::sleepUntil(uint64_t us) {
  // Stop at every moment the host has something due, so a script line acts
  // at its own time even inside a long wait.
  for (;;) {
    const uint64_t now = clock.now();
    const uint64_t due = host_ ? host_->nextDue() : UINT64_MAX;
    uint64_t step = std::min(us, std::max(due, now + 1));
    if (clock.realTime()) step = pace(now, step);
    clock.advanceTo(step);
    service();
    if (clock.now() >= us) return;
  }
}

uint64_t Machine::pace(uint64_t now, uint64_t step) {
  // Behind the host as last read: no need to read it again.
  if (step <= clock.hostSeen()) return step;
  uint64_t host = clock.readHost();
  if (host >= now + kPacedMaxLagUs) return host;
  if (step <= host) return step;
  // Caught up. What the program has done since the last service (a picture,
  // a sound started) goes out first; then the host sleeps for a batch of
  // steps, which the machine then takes at once. For a little while after
  // input only to each step, so that the program, which takes a poll or
  // two to get to the input, answers it as soon as it would headless.
  // Whatever the host's sleep ended for (input, a frame or the sound device
  // due), it is seen to at once: the step goes as far as the host has come.
  service();
  const uint64_t wake = host < stepwiseUntil_ ? step : std::max(step, host + kPacedBatchUs);
  const bool input = host_ && host_->sleep(wake - host);
  host = clock.readHost();
  if (input) stepwiseUntil_ = host + kPacedAfterInputUs;
  return std::min(step, host);
}

bool Machine::pollKey(Key& k) {
  service();
  if (bios.takeKey(k)) return true;
  idle();
  return false;
}

Key Machine::readKey() {
  Key k;
  while (!pollKey(k)) {
  }
  return k;
}

uint32_t Machine::tickCount() {
  service();
  uint32_t t = bios.ticks();
  if (t == lastTickRead_) {
    // The same count again: the program is waiting for the next tick.
    sleepUntil(Clock::tickStart(Clock::tickAt(clock.now()) + 1));
    t = bios.ticks();
  }
  lastTickRead_ = t;
  return t;
}

void Machine::mousePresses(int& left, int& right) {
  service();
  left = mouse.takePresses(0);
  right = mouse.takePresses(1);
  if (left == 0 && right == 0) idle();
}

void Machine::mouseStatus(int& x, int& y, int& buttons) {
  service();
  x = mouse.x();
  y = mouse.y();
  buttons = mouse.buttonsDown();
}

void Machine::print(const std::string& text) {
  uint16_t err = 0;
  dos.write(1, text.data(), text.size(), err);
}

void Machine::printError(const std::string& text) {
  uint16_t err = 0;
  dos.write(2, text.data(), text.size(), err);
}

std::string Machine::readLine(size_t maxLen) {
  std::string line;
  uint8_t colour = vga.mode() == VideoMode::Graphics640x480 ? 15 : 7;
  // Takes the last character back off the screen.
  auto rubOut = [&] {
    line.pop_back();
    vga.teletype(8, colour);
    if (vga.mode() == VideoMode::Text80x25) {
      vga.teletype(' ', colour);
      vga.teletype(8, colour);
    } else {
      // Graphics teletype draws over the background: clear the cell.
      int x = vga.cursorCol() * 8, y = vga.cursorRow() * 16;
      vga.fillRect(x, y, x + 7, y + 15, 0);
    }
  };
  for (;;) {
    Key k = readKey();
    if (k.ascii == '\r') {
      vga.teletype('\r', colour);
      vga.teletype('\n', colour);
      return line;
    }
    if (k.ascii == 8) {
      if (!line.empty()) rubOut();
      continue;
    }
    if (k.ascii == 27) {
      // Esc cancels what was typed, as DOS does (here by erasing it).
      while (!line.empty()) rubOut();
      continue;
    }
    if (k.ascii < 32 || line.size() >= maxLen) continue;
    line.push_back(static_cast<char>(k.ascii));
    vga.teletype(k.ascii, colour);
  }
}

void Machine::exitProgram(int code) { throw ProgramExit{code}; }

void Machine::shutdown() {
  // Render what is still due so a recording ends where the session did.
  mixer.catchUp();
}

void Machine::setWindowTitle(const std::string& title) {
  // The title buffer of the call is 80 bytes, its NUL included.
  windowTitle_ = title.substr(0, std::min(title.find('\0'), size_t{79}));
}

}  // namespace pc
