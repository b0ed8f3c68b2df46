// The real window under Xvfb: starting a private X server, driving the
// window with xdotool, taking its screenshots (F12) and comparing pictures.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace e2e {

// A private X server on a display number of its own choosing.
class Xvfb {
 public:
  Xvfb() = default;
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;
  ~Xvfb();
  // False when Xvfb or xdotool is not installed, in a cross build (under
  // qemu), or when the server did not start.
  // `screen`: the screen's width x height x depth.
  bool start(const std::string& screen = "1024x768x24");
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
  std::string logDir_;
};

struct Picture {
  std::vector<uint32_t> rgb;
  int width = 0, height = 0;
  bool read(const std::string& file);
};

// A band of rows [y0, y1) of a picture.
struct Rows {
  int y0 = 0, y1 = 0;
};

// True when the two pictures have the same size and the same pixels in the
// given bands (all of them when `bands` is empty); else false with `why`.
bool SamePixels(const Picture& a, const Picture& b, const std::vector<Rows>& bands, std::string& why);
bool SamePixels(const std::string& a, const std::string& b, std::string& why);
// True when `frame` shows `want` but for the pointer: the pixels that differ
// lie within one 16 x 16 box.
bool SameBesidesPointer(const Picture& frame, const Picture& want);

// What an X display shows of a window (by its decimal id), as the X server
// holds it. False when it cannot be read.
bool CaptureWindow(const std::string& display, const std::string& wid, Picture& out);

// The launcher's window on an Xvfb display, driven with xdotool.
class Window {
 public:
  // `shotDir` is the window's --screenshot-dir.
  Window(const Xvfb& x, const std::string& shotDir) : display_(x.display()), shotDir_(shotDir) {}
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  ~Window();
  // Starts the launcher with `args` (after the binary) and waits for its
  // window. False with a message on failure.
  bool start(const std::vector<std::string>& args, const std::string& logFile, std::string& why);
  // Runs one xdotool command line; the word WID stands for the window.
  bool xdotool(const std::string& words);
  // F12, then the new screenshot it wrote; false when none appeared.
  bool shoot(Picture& out, std::string* file = nullptr);
  // Takes screenshots until one matches `want` in `bands` or `timeoutMs`
  // has passed; `why` tells the last difference.
  bool waitFor(const Picture& want, const std::vector<Rows>& bands, int timeoutMs, std::string& why);
  // Sends the launcher a signal.
  void signal(int sig) const;
  // Waits for the launcher to end; its exit status, or -1.
  int wait(int timeoutMs);
  std::vector<std::string> env() const;
  const std::string& id() const { return wid_; }
  // Screenshots taken so far.
  int shotCount() const { return int(shots().size()); }
  // Their files, oldest first.
  std::vector<std::string> shots() const;
  // More environment for the launcher ("NAME=value"), before start().
  void addEnv(const std::string& entry) { extraEnv_.push_back(entry); }

 private:
  std::string display_, shotDir_, wid_;
  std::vector<std::string> extraEnv_;
  pid_t pid_ = -1;
};

void SleepMs(int ms);

}  // namespace e2e
