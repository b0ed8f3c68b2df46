#include "e2e_util.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <thread>
#include <tuple>

#include "host/png.h"
#include "support/process.h"

namespace fs = std::filesystem;
using namespace testsupport;

namespace e2e {

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

Xvfb::~Xvfb() {
  Kill(pid_);
  if (!logDir_.empty()) RemoveTree(logDir_);
}

bool Xvfb::start(const std::string& screen) {
  if (FindProgram("Xvfb").empty() || FindProgram("xdotool").empty()) return false;
  // A cross build's window tests are left to the native run: the window is
  // the host's, and under qemu its timing is not.
  if (!Emulator().empty()) return false;
  // The server picks a free display itself and writes its number to
  // standard output, so tests running side by side never share one.
  logDir_ = MakeTempDir("quibxvfb");
  const std::string log = logDir_ + "/xvfb.log";
  pid_ = Spawn({"Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp"}, {}, log);
  if (pid_ <= 0) return false;
  // Seconds on a loaded machine; a minute only when something is wrong.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < end) {
    std::istringstream in(ReadFile(log));
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) {
        display_ = ":" + line;
        if (fs::exists("/tmp/.X11-unix/X" + line)) return true;
      }
    }
    SleepMs(50);
  }
  Kill(pid_);
  pid_ = -1;
  return false;
}

bool Picture::read(const std::string& file) { return ReadPng(file, rgb, width, height); }

bool SamePixels(const Picture& a, const Picture& b, const std::vector<Rows>& bands, std::string& why) {
  if (a.width != b.width || a.height != b.height) {
    why = "sizes differ: " + std::to_string(a.width) + "x" + std::to_string(a.height) + " and " +
          std::to_string(b.width) + "x" + std::to_string(b.height);
    return false;
  }
  std::vector<Rows> all = bands;
  if (all.empty()) all.push_back({0, a.height});
  size_t diff = 0, first = 0;
  for (const Rows& r : all) {
    for (int y = std::max(0, r.y0); y < std::min(a.height, r.y1); ++y) {
      for (int x = 0; x < a.width; ++x) {
        size_t i = size_t(y) * a.width + x;
        if (a.rgb[i] != b.rgb[i] && diff++ == 0) first = i;
      }
    }
  }
  if (diff) {
    why = std::to_string(diff) + " pixels differ, first at (" + std::to_string(first % a.width) + ", " +
          std::to_string(first / a.width) + ")";
    return false;
  }
  return true;
}

bool SamePixels(const std::string& a, const std::string& b, std::string& why) {
  Picture pa, pb;
  if (!pa.read(a)) return why = "cannot read " + a, false;
  if (!pb.read(b)) return why = "cannot read " + b, false;
  return SamePixels(pa, pb, {}, why);
}

bool SameBesidesPointer(const Picture& frame, const Picture& want) {
  if (frame.width != want.width || frame.height != want.height) return false;
  int x0 = frame.width, y0 = frame.height, x1 = -1, y1 = -1;
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x)
      if (frame.rgb[size_t(y) * frame.width + x] != want.rgb[size_t(y) * frame.width + x]) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
  return x1 < 0 || (x1 - x0 < 16 && y1 - y0 < 16);
}

namespace {
int IgnoreXError(Display*, XErrorEvent*) { return 0; }
}  // namespace

bool CaptureWindow(const std::string& display, const std::string& wid, Picture& out) {
  // Read from the root window where the window stands: an X error (a window
  // not mapped yet) is then only a failed capture.
  XErrorHandler before = XSetErrorHandler(IgnoreXError);
  Display* d = XOpenDisplay(display.c_str());
  if (!d) {
    XSetErrorHandler(before);
    return false;
  }
  const ::Window w = std::stoul(wid), root = DefaultRootWindow(d);
  XWindowAttributes a{};
  int rx = 0, ry = 0;
  ::Window child;
  XImage* img = nullptr;
  if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable &&
      XTranslateCoordinates(d, w, root, 0, 0, &rx, &ry, &child))
    img = XGetImage(d, root, rx, ry, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
  if (img) {
    out.width = a.width;
    out.height = a.height;
    out.rgb.resize(size_t(a.width) * a.height);
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x) out.rgb[size_t(y) * a.width + x] = uint32_t(XGetPixel(img, x, y)) & 0xFFFFFF;
    XDestroyImage(img);
  }
  XCloseDisplay(d);
  XSetErrorHandler(before);
  return img != nullptr;
}

Window::~Window() { Kill(pid_); }

std::vector<std::string> Window::env() const {
  std::vector<std::string> e = {"DISPLAY=" + display_, "SDL_AUDIODRIVER=dummy"};
  e.insert(e.end(), extraEnv_.begin(), extraEnv_.end());
  return e;
}

bool Window::start(const std::vector<std::string>& args, const std::string& logFile, std::string& why) {
  std::vector<std::string> argv = {QUIB_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  pid_ = Spawn(argv, env(), logFile);
  if (pid_ <= 0) return why = "cannot start the launcher", false;
  // The window may take a moment to be mapped (many seconds on a loaded
  // machine); ask again until it is. Only a mapped window takes keys and
  // can be read back, so one that is named but not shown yet does not count.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (wid_.empty() && std::chrono::steady_clock::now() < end) {
    std::string out;
    Run({"xdotool", "search", "--onlyvisible", "--name", "Quib-Ma-Dunk"}, &out, env(), 5000);
    wid_ = out.substr(0, out.find('\n'));
    if (wid_.empty()) SleepMs(250);
  }
  if (wid_.empty()) return why = "no window appeared: " + ReadFile(logFile), false;
  return true;
}

bool Window::xdotool(const std::string& words) {
  std::vector<std::string> a = {"xdotool"};
  std::string word;
  std::stringstream ss(words);
  while (ss >> word) a.push_back(word == "WID" ? wid_ : word);
  return Run(a, nullptr, env(), 10000) == 0;
}

std::vector<std::string> Window::shots() const {
  // quib-YYYYMMDD-HHMMSS-N.png, in the order they were taken.
  struct Shot {
    long date, time, n;
    std::string path;
  };
  std::vector<Shot> found;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(shotDir_, ec)) {
    Shot s{};
    char end[8] = {};
    if (std::sscanf(e.path().filename().c_str(), "quib-%8ld-%6ld-%ld%4s", &s.date, &s.time, &s.n, end) == 4 &&
        std::string(end) == ".png") {
      s.path = e.path().string();
      found.push_back(s);
    }
  }
  std::sort(found.begin(), found.end(),
            [](const Shot& a, const Shot& b) { return std::tie(a.date, a.time, a.n) < std::tie(b.date, b.time, b.n); });
  std::vector<std::string> out;
  for (const Shot& s : found) out.push_back(s.path);
  return out;
}

bool Window::shoot(Picture& out, std::string* file) {
  // Each F12 writes a new file; take whichever is newest once there is one
  // more, so that a lost or late key press never shifts the pairing.
  const size_t before = shots().size();
  if (!xdotool("key --window WID F12")) return false;
  // A loaded machine may take seconds to handle the key and write the file.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < end) {
    SleepMs(50);
    const std::vector<std::string> now = shots();
    if (now.size() <= before) continue;
    const std::string path = now.back();
    // The file may still be being written: read it until it decodes.
    for (int r = 0; r < 200; ++r) {
      if (out.read(path)) {
        if (file) *file = path;
        return true;
      }
      SleepMs(50);
    }
    return false;
  }
  return false;
}

bool Window::waitFor(const Picture& want, const std::vector<Rows>& bands, int timeoutMs, std::string& why) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  why = "no screenshot taken";
  do {
    Picture got;
    std::string file;
    if (shoot(got, &file)) {
      if (SamePixels(want, got, bands, why)) return true;
      why += " (last: " + file + ")";
    }
    SleepMs(150);
  } while (std::chrono::steady_clock::now() < end);
  return false;
}

void Window::signal(int sig) const {
  if (pid_ > 0) ::kill(pid_, sig);
}

int Window::wait(int timeoutMs) {
  int status = WaitFor(pid_, timeoutMs);
  pid_ = -1;
  return status;
}

}  // namespace e2e
