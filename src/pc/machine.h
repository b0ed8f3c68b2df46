// The machine: one PC with its devices, the clock and the host that
// presents it.
//
// Everything runs on the program's thread. Programs talk to the devices
// through the operations below (the BIOS, driver and DOS services they would
// call on the real machine) and through port I/O. The machine calls into a
// program only where the hardware does: an interrupt handler a driver hooked
// onto an interrupt line (hookIrq) runs when a device raises the line, at
// the emulated moment it does. It learns of the outside world only when a
// program polls, waits or reads the tick count, at which point it lets the
// host deliver input, mixes sound up to now and presents the picture
// (service()).
//
// Time moves as a program waits: an idle poll (no key, no press) advances
// it by 1 ms, a busy-wait on the BIOS tick count jumps to the next tick,
// sleepUntil() jumps to its end; host events due on the way (script lines)
// are delivered at their own times. Headless that is all. With a window the
// clock moves the same way but never past the host's: once the machine has
// caught up, the host sleeps for a batch of steps (at most kPacedBatchUs;
// the window wakes once for each period of its sound device), and then the
// machine runs through them at once, each at its own emulated time. So a
// window sounds as the headless recording does, sample for sample, while
// the host wakes a few dozen times a second instead of at every step.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "pc/bios.h"
#include "pc/clock.h"
#include "pc/dos.h"
#include "pc/mixer.h"
#include "pc/mouse.h"
#include "pc/opl2.h"
#include "pc/pit.h"
#include "pc/sblaster.h"
#include "pc/vga.h"

namespace pc {

class Machine;

// What presents the machine: a window, or the headless host with its script.
class Host {
 public:
  virtual ~Host() = default;
  // Deliver input that is due by the clock's present and present the
  // picture if it is time. Returns false when the session must end (the
  // window was closed, the script said quit or has run out).
  virtual bool pump(Machine& m) = 0;
  // The earliest emulated time at which the host has something due, so that
  // virtual time can stop there; UINT64_MAX when nothing is scheduled.
  virtual uint64_t nextDue() const { return UINT64_MAX; }
  // Real time only: wait up to `us` microseconds for something to happen;
  // the host returns sooner when it has something due of its own. True when
  // input ended the wait early.
  virtual bool sleep(uint64_t /*us*/) { return false; }
  // A program polled for input and found none (an idle poll).
  virtual void idlePoll(Machine& /*m*/) {}
};

// Thrown by Machine::exitProgram(); the command interpreter catches it.
struct ProgramExit {
  int code = 0;
};
// Thrown from the next poll once the host has ended the session; unwinds
// through the program and the interpreter to the launcher.
struct SessionEnd {};

// A handler hooked onto an interrupt line, for as long as this lives: its
// end unhooks it (a driver's handler goes with the driver), unless another
// was hooked there since.
class IrqHook {
 public:
  IrqHook() = default;
  IrqHook(IrqHook&& other) noexcept;
  IrqHook& operator=(IrqHook&& other) noexcept;
  IrqHook(const IrqHook&) = delete;
  IrqHook& operator=(const IrqHook&) = delete;
  ~IrqHook();

 private:
  friend class Machine;
  IrqHook(Machine* m, int line, uint64_t id) : m_(m), line_(line), id_(id) {}
  Machine* m_ = nullptr;
  int line_ = -1;
  uint64_t id_ = 0;
};

struct MachineConfig {
  bool realTime = false;
  bool mouse = true;
  bool sound = true;
  // The line output's coupling capacitor (Mixer::kOutputHighPassHz). Off,
  // the output is the devices' sum as they make it, offsets and all.
  bool acCoupled = true;
};

class Machine {
 public:
  // `hostTime`, in real time: where the host's time comes from (tests give
  // a clock of their own; by default the monotonic clock).
  Machine(const MachineConfig& config, Host* host, Clock::HostTime hostTime = {});
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Clock clock;
  Mixer mixer;
  Vga vga;
  Bios bios;
  Mouse mouse;
  Dos dos;
  Pit pit;
  Opl2 opl;
  SoundBlaster sb;

  const MachineConfig& config() const { return config_; }
  void setHost(Host* host) { host_ = host; }
  Host* host() const { return host_; }

  // ---- Port I/O ----
  uint8_t in8(uint16_t port);
  void out8(uint16_t port, uint8_t value);

  // ---- Interrupt lines ----
  // Hooks `handler` onto interrupt request `line` (0..15) in place of what
  // was there. A device that raises the line calls it at that moment (the
  // Sound Blaster's end of a transfer: inside the mixer's rendering, at the
  // sample it falls on), so a handler talks to the ports only, as an
  // interrupt handler would, and never waits.
  IrqHook hookIrq(int line, std::function<void()> handler);

  // ---- Time ----
  // Let the host deliver input and present, and mix sound up to now.
  // Throws SessionEnd once the host has ended the session.
  void service();
  // One idle poll: 1 ms.
  void idle();
  // Wait until the clock reaches `us`, servicing on the way.
  void sleepUntil(uint64_t us);
  // Interrupt 15h AH=86h: wait `us` microseconds.
  void delayMicroseconds(uint64_t us) { sleepUntil(clock.now() + us); }

  // Real time: the longest the host sleeps once the machine has caught up
  // with it; for how long after input it sleeps only to each step; how far
  // behind the host the machine may fall (a long computation, a stall)
  // before its clock skips ahead, as a wall clock would.
  static constexpr uint64_t kPacedBatchUs = 25000;
  static constexpr uint64_t kPacedAfterInputUs = 5000;
  static constexpr uint64_t kPacedMaxLagUs = 200000;

  // ---- Keyboard BIOS (interrupt 16h) ----
  // AH=01h then AH=00h: take the next key if one is waiting, else an idle poll.
  bool pollKey(Key& k);
  // AH=00h: wait for a key and take it.
  Key readKey();
  // The BIOS tick count (40:6C). Reading the same count twice in a row is a
  // busy-wait: the second read waits for the next tick.
  uint32_t tickCount();

  // ---- Mouse driver (interrupt 33h), polled ----
  // Function 5 for both buttons: presses since the last read. An idle poll
  // when there were none.
  void mousePresses(int& left, int& right);
  // Function 3.
  void mouseStatus(int& x, int& y, int& buttons);

  // ---- DOS console ----
  // Function 02h/09h/40h on standard output: printed with the teletype
  // unless standard output goes to NUL.
  void print(const std::string& text);
  // Standard error: always on the screen.
  void printError(const std::string& text);
  // Function 0Ah: read a line from the keyboard, echoed, with Backspace;
  // ends at Enter (not stored). At most `maxLen` characters.
  std::string readLine(size_t maxLen = 127);

  // ---- Multiplex (interrupt 2Fh), the window's title ----
  // AX=168Eh DX=0000h: the title a program gives the window it runs in
  // (code page 437, at most 79 characters; "" for none), as a DOS box of
  // the time let its programs set theirs. The host shows it beside its own
  // name; the emulated screen does not change. The interpreter clears it
  // when a program ends.
  void setWindowTitle(const std::string& title);
  const std::string& windowTitle() const { return windowTitle_; }

  // Ends the running program (interrupt 21h function 4Ch). Never returns.
  [[noreturn]] void exitProgram(int code = 0);

  // Stops every device: sound off, mixer flushed. Called by the launcher at
  // the end of the session.
  void shutdown();

 private:
  MachineConfig config_;
  Host* host_;
  // Real time: the step the clock may take towards `step` without passing
  // the host's clock; sleeps the host first when it has caught up.
  uint64_t pace(uint64_t now, uint64_t step);

  std::string windowTitle_;
  friend class IrqHook;
  void unhookIrq(int line, uint64_t id);
  void interrupt(int line);
  struct IrqVector {
    std::function<void()> handler;
    uint64_t id = 0;  // which hook put it there
  };
  std::array<IrqVector, 16> irqVectors_;
  uint64_t hooks_ = 0;

  bool ended_ = false;
  uint64_t stepwiseUntil_ = 0;  // the host's time until which it sleeps step by step
  uint32_t lastTickRead_ = UINT32_MAX;
};

}  // namespace pc
