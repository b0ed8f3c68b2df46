#include "host/sdl_host.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <thread>

#include "common/host_path.h"
#include "host/host_os.h"
#include "host/icon_art.h"
#include "host/png.h"
#include "host/refill_due.h"
#include "host/screenshot_file.h"
#include "host/script.h"
#include "host/sdl_audio.h"
#include "host/sdl_keys.h"
#include "host/sound_margins.h"
#include "host/window_state.h"

// Last: it brings in Xlib's macros.
#include <SDL_syswm.h>

#include "pc/dos_codepage.h"
#include "pc/font.h"

namespace host {

namespace {

SDL_Window* Win(void* p) { return static_cast<SDL_Window*>(p); }
SDL_Surface* Surf(void* p) { return static_cast<SDL_Surface*>(p); }

// A window surface the scaler can write to directly: 32-bit 0x00RRGGBB
// with perhaps an alpha byte on top.
bool DirectFormat(const SDL_Surface* s) {
  const SDL_PixelFormat* f = s->format;
  return f->BytesPerPixel == 4 && f->Rmask == 0xFF0000 && f->Gmask == 0xFF00 && f->Bmask == 0xFF;
}

// The machine counts as caught up with the host within this.
constexpr uint64_t kCaughtUpUs = 2000;

// The longest SDL's event queue goes without being looked at.
constexpr uint64_t kSdlEventsUs = 100000;

// The longest the X connection goes without being looked at while the
// machine is awake.
constexpr uint64_t kXLookUs = 1000;

// Window rows closer than this are sent as one rectangle.
constexpr int kRowGap = 8;

void ReportNow(const char* what) {
  long long sec;
  long ns;
  host::os::MonotonicNow(sec, ns);
  std::fprintf(stderr, "quib: %s at %lld.%09ld\n", what, sec, ns);
  std::fflush(stderr);
}

// Palette states waiting to be shown, at most.
constexpr size_t kPaletteQueue = 32;

// SDL's video, on a display someone can see. When SDL cannot reach the
// display it falls back to its offscreen driver and the session would run
// in a window that is nowhere; a busy X server can refuse a connection for a
// moment, so the display is tried again for a few seconds before giving up.
// A driver the user asked for by SDL_VIDEODRIVER is taken as it comes.
bool InitVideo(std::string& error) {
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  const bool anyDriver = asked && *asked;
#if defined(_WIN32)
  // Windows has its one window system, always there: no display to look for.
  const bool x11Only = false;
#else
  // Wayland needs the runtime folder for its socket; tried without one, its
  // library only complains on stderr before our own line.
  const bool x11Only = !anyDriver && !SDL_getenv("WAYLAND_DISPLAY") && !SDL_getenv("XDG_RUNTIME_DIR");
#endif
  constexpr char kNoDisplay[] =
      "cannot open a window: no display could be reached (is DISPLAY or WAYLAND_DISPLAY set?)";
  if (x11Only) {
    if (!SDL_getenv("DISPLAY")) {
      error = kNoDisplay;
      return false;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  }
  for (int attempt = 0;; ++attempt) {
    if (SDL_Init(SDL_INIT_VIDEO) == 0) {
      const char* driver = SDL_GetCurrentVideoDriver();
      const bool nowhere = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
      if (anyDriver || !nowhere) return true;
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
    } else if (attempt == 0 && !x11Only) {
      error = std::string("cannot open a window: ") + SDL_GetError();
      return false;
    }
    if (attempt == 30) {
      error = kNoDisplay;
      return false;
    }
    // Again on X alone when there is one, so that the other drivers' own
    // complaints are not repeated at every try.
    if (SDL_getenv("DISPLAY")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    SDL_Delay(100);
  }
}

}  // namespace

SdlHost::SdlHost(const WindowOptions& options, ScriptPlayer player) : options_(options), player_(std::move(player)) {
  paletteQueue_.reserve(kPaletteQueue + 16);
}

SdlHost::~SdlHost() {
  keepState();
  audio_.reset();
  if (staging_) SDL_FreeSurface(Surf(staging_));
  if (window_) SDL_DestroyWindow(Win(window_));
  SDL_Quit();
}

bool SdlHost::open(std::string& error) {
  // The window's own surface, no renderer: the host scales the picture
  // itself and sends only the rows that changed, which costs a fraction of
  // what a renderer's stretch, clear and whole present of every frame did.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (!InitVideo(error)) return false;
  openAudio();
  SDL_DisplayMode dm;
  if (SDL_GetDesktopDisplayMode(0, &dm) == 0 && dm.refresh_rate > 0) frameUs_ = 1000000 / dm.refresh_rate;
  int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
  bool fullscreen = options_.fullscreen;
  openingPlace(x, y, windowedW_, windowedH_, fullscreen);
  Uint32 flags = SDL_WINDOW_RESIZABLE;
  if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(kWindowName, x, y, windowedW_, windowedH_, flags);
  if (!window_) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(Win(window_), 320, 240);
  fullscreen_ = fullscreen;
  // The icon of the desktop's theme, for the window's frame and task bars.
  std::vector<uint32_t> icon = IconPixels(64, &pc::InstalledBiosFonts().f16[uint8_t(kIconLetter) * 16]);
  if (SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(icon.data(), 64, 64, 32, 64 * 4, SDL_PIXELFORMAT_RGB888)) {
    SDL_SetWindowIcon(Win(window_), s);
    SDL_FreeSurface(s);
  }
  SDL_SysWMinfo wm;
  SDL_VERSION(&wm.version);
#if defined(SDL_VIDEO_DRIVER_X11)  // an SDL that can put its windows on X
  if (SDL_GetWindowWMInfo(Win(window_), &wm) && wm.subsystem == SDL_SYSWM_X11)
    xConnection_ = ConnectionNumber(wm.info.x11.display);
#endif
  if (!SDL_GetWindowSurface(Win(window_))) {
    error = std::string("cannot draw in the window: ") + SDL_GetError();
    return false;
  }
  // Where leaving fullscreen puts the window: where it was kept, else centred.
  windowedX_ = x;
  windowedY_ = y;
  if (!fullscreen_) SDL_GetWindowPosition(Win(window_), &windowedX_, &windowedY_);
  rects_.reserve(pc::Vga::kHeight);
  SDL_ShowCursor(SDL_DISABLE);
  SDL_StartTextInput();

  // The machine starts once the sound device takes its periods, so that its
  // first sound is heard whole; the window was made meanwhile.
  if (audio_) audio_->awaitSteady();
  return true;
}

void SdlHost::openingPlace(int& x, int& y, int& w, int& h, bool& fullscreen) const {
  WindowState kept;
  if (options_.scale <= 0 && !options_.fullscreen && !options_.stateFile.empty() &&
      LoadWindowState(options_.stateFile, kept)) {
    w = kept.w;
    h = kept.h;
    fullscreen = kept.fullscreen;
    // The place only while a display still shows enough of the window to
    // take hold of it (a screen since unplugged shows none).
    const SDL_Rect window{kept.x, kept.y, kept.w, kept.h};
    for (int d = 0; d < SDL_GetNumVideoDisplays(); ++d) {
      SDL_Rect bounds, seen;
      if (SDL_GetDisplayBounds(d, &bounds) == 0 && SDL_IntersectRect(&window, &bounds, &seen) && seen.w >= 64 &&
          seen.h >= 32) {
        x = kept.x;
        y = kept.y;
        break;
      }
    }
    return;
  }
  int scale = options_.scale;
  if (scale <= 0) {
    scale = 1;
    SDL_Rect usable;
    SDL_DisplayMode dm;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
      // Leave room for the window's frame.
      scale = std::max(1, std::min(usable.w / 640, (usable.h - 40) / 480));
    } else if (SDL_GetDesktopDisplayMode(0, &dm) == 0) {
      scale = std::max(1, std::min(dm.w / 640, (dm.h - 80) / 480));
    }
  }
  w = 640 * scale;
  h = 480 * scale;
}

void SdlHost::keepState() const {
  if (options_.stateFile.empty() || !window_) return;
  WindowState s;
  s.fullscreen = fullscreen_;
  s.x = windowedX_;
  s.y = windowedY_;
  s.w = windowedW_;
  s.h = windowedH_;
  if (!fullscreen_) {
    SDL_GetWindowPosition(Win(window_), &s.x, &s.y);
    SDL_GetWindowSize(Win(window_), &s.w, &s.h);
  }
  if (!SaveWindowState(options_.stateFile, s))
    std::fprintf(stderr, "quib: cannot keep the window's size and place in %s\n", options_.stateFile.c_str());
}

void SdlHost::openAudio() {
  if (!options_.audio) return;
  audio_ = std::make_unique<AudioOut>();
  if (options_.reportLatency) audio_->reportLatency();
  std::string why;
  if (!audio_->open(why, options_.audioPeriod)) {
    std::fprintf(stderr, "quib: no sound device (%s); running silently\n", why.c_str());
    audio_.reset();
  }
}

bool SdlHost::sleep(uint64_t us) {
  // Until the first thing due: what the machine waits for, a frame held
  // back by the display's rate, the sound device's next refill, a script's
  // next line. With X, on the server's socket, so that input ends it too;
  // otherwise a plain sleep. (Waiting on SDL's event queue woke the process
  // for its own traffic with the X server.) The machine has just read the
  // host's clock: its reading is the present.
  if (!clock_) {
    std::this_thread::sleep_for(std::chrono::microseconds(us));
    return false;
  }
  const uint64_t now = clock_->hostSeen();
  uint64_t until = now + us;
  if (framePending_) until = std::min(until, lastPresentUs_ + frameUs_);
  if (audio_) until = std::min(until, refillDue(now));
  until = std::min(until, player_.nextDue());
  if (until <= now) return false;
  if (xConnection_ < 0) {
    std::this_thread::sleep_for(std::chrono::microseconds(until - now));
    return false;
  }
  // With X, input ends the sleep: the connection has something to read.
  xReadable_ = os::WaitReadable(xConnection_, until - now);
  // Looked at as the sleep ended.
  if (!xReadable_) lastXLookUs_ = until;
  return xReadable_;
}

uint64_t SdlHost::refillDue(uint64_t now) const {
  // From the device's first read on. (A device that had just started once
  // came for its first periods faster than their time, so the ring was
  // written every refillUs() for its first three seconds; but the machine now
  // waits for the device to read at its pace, and going from the one way of
  // writing to the other left a hole in every other short main screen on
  // SDL's dummy driver, three seconds in.)
  // The mixer's output goes to the sound device's ring AudioOut::refillUs()
  // before the device next comes for a period (one wake of the machine a
  // period), within the margin the ring keeps beyond a period: the quick
  // output's lead, or the longer one a long output's wider margin gives;
  // it is also how often the ring is written until the device first comes.
  const uint64_t refill = audio_->refillUs();
  const uint64_t readNs = audio_->lastReadNs();
  return RefillDue(now, readNs ? clock_->fromHost(readNs / 1000) : 0, audio_->periodUs(), lastPumpUs_, refill, refill);
}

void SdlHost::handleEvents(pc::Machine& m) {
  // With X, SDL's queue is looked at only when the connection has something
  // to read or a call of ours may have left events in Xlib's queue: asking
  // SDL every time costs a few failing reads of the connection each.
  // SDL's own events (a quit from a signal) come only when it is asked, so it
  // is asked at least a few times a second. The machine takes its steps in
  // batches, many polls within a few microseconds: the connection is looked
  // at once a millisecond, and not at all right after a sleep on it that
  // ended with nothing to read.
  const uint64_t now = m.clock.hostSeen();
  if (xConnection_ >= 0 && !xMayHoldEvents_ && !xReadable_ && now - lastEventsUs_ < kSdlEventsUs) {
    if (now < lastXLookUs_ + kXLookUs) return;
    lastXLookUs_ = now;
    if (!os::WaitReadable(xConnection_, 0)) return;
  }
  xMayHoldEvents_ = xReadable_ = false;
  lastEventsUs_ = now;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        closed_ = true;
        break;
      case SDL_KEYDOWN: {
        const SDL_Keysym& ks = e.key.keysym;
        if (ks.sym == SDLK_RETURN && (ks.mod & KMOD_ALT)) {
          toggleFullscreen();
          break;
        }
        if (ks.sym == SDLK_F12) {
          saveScreenshot(m);
          break;
        }
        uint8_t a, s;
        if (SpecialKey(ks, a, s)) m.bios.storeKey(pc::Key{a, s});
        break;
      }
      case SDL_TEXTINPUT: {
        for (uint8_t c : ToCp437(e.text.text)) {
          uint8_t a, s;
          if (KeyForChar(c, a, s)) m.bios.storeKey(pc::Key{a, s});
        }
        break;
      }
      case SDL_MOUSEMOTION:
        toScreen(e.motion.x, e.motion.y, handX_, handY_);
        m.mouse.moveTo(handX_, handY_);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        int b = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : -1;
        if (b >= 0) {
          toScreen(e.button.x, e.button.y, handX_, handY_);
          m.mouse.moveTo(handX_, handY_);
          m.mouse.button(b, e.type == SDL_MOUSEBUTTONDOWN);
          if (audio_ && e.type == SDL_MOUSEBUTTONDOWN) audio_->clicked(m);
        }
        break;
      }
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          // Draw it all again; a new size needs the window's new surface.
          lastVgaChange_ = UINT64_MAX;
          redraw_ = true;
        }
        break;
      default:
        break;
    }
  }
}

void SdlHost::toScreen(int wx, int wy, int& x, int& y) const {
  // Screen pixels of the 640 x 480 mode; the text screen covers the same
  // 4:3 area.
  WindowToScreen(scaler_.where(), wx, wy, x, y);
}

void SdlHost::keepHandOnPointer(pc::Machine& m) {
  // The program moved the pointer, or its limits held it back from where
  // the hand went: the host's cursor goes where the machine's pointer is,
  // so that the next move of the hand continues from there, as a mouse
  // counting its own motion would. Only while the cursor is in the window.
  if (m.mouse.x() == handX_ && m.mouse.y() == handY_) return;
  handX_ = m.mouse.x();
  handY_ = m.mouse.y();
  if (SDL_GetMouseFocus() != Win(window_)) return;
  int wx = 0, wy = 0;
  ScreenToWindow(scaler_.where(), handX_, handY_, wx, wy);
  SDL_WarpMouseInWindow(Win(window_), wx, wy);
  xMayHoldEvents_ = true;
}

void SdlHost::toggleFullscreen() {
  if (!fullscreen_) {
    SDL_GetWindowSize(Win(window_), &windowedW_, &windowedH_);
    SDL_GetWindowPosition(Win(window_), &windowedX_, &windowedY_);
  }
  fullscreen_ = !fullscreen_;
  SDL_SetWindowFullscreen(Win(window_), fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  if (!fullscreen_) {
    // Without a window manager nobody else gives the window its size and
    // place back.
    // (SDL's idea of the place may be old; move only what fullscreen moved.)
    int x = 0, y = 0;
    SDL_GetWindowPosition(Win(window_), &x, &y);
    SDL_SetWindowSize(Win(window_), windowedW_, windowedH_);
    if (x != windowedX_ || y != windowedY_) SDL_SetWindowPosition(Win(window_), windowedX_, windowedY_);
  }
  lastVgaChange_ = UINT64_MAX;
  redraw_ = true;
  xMayHoldEvents_ = true;
}

void SdlHost::saveScreenshot(pc::Machine& m) {
  // The host's own Pictures folder (XDG's on Linux, the known folder on
  // Windows) unless the launcher was given one.
  const std::string dir = options_.screenshotDir.empty() ? os::PicturesFolder() : options_.screenshotDir;
  std::string path, why;
  if (!ReserveShotFile(dir, std::time(nullptr), path, why)) {
    std::fprintf(stderr, "quib: cannot save the screen in %s: %s\n", dir.c_str(), why.c_str());
    return;
  }
  if (!SaveScreenshot(m, path, false)) {
    std::error_code ec;
    std::filesystem::remove(common::HostPath(path), ec);
    std::fprintf(stderr, "quib: cannot save the screen to %s\n", path.c_str());
    return;
  }
  std::fprintf(stderr, "quib: the screen saved to %s\n", path.c_str());
}

void SdlHost::present(pc::Machine& m, bool force) {
  // At most at the display's rate on the host's clock: the machine's may
  // take a batch of steps at one moment of the host's.
  const uint64_t now = m.clock.hostSeen();
  m.vga.takePaletteStates(paletteQueue_);
  // A palette state is shown only with the display memory of its own time:
  // once the program has drawn after it, that picture is gone, and showing
  // the state over the new one would show colours the screen never had.
  // A short queue: when the program changes colours for ever, the newest.
  const uint64_t drawn = m.vga.lastMemoryChange();
  size_t stale = paletteQueue_.size() > kPaletteQueue ? paletteQueue_.size() - kPaletteQueue : 0;
  while (stale < paletteQueue_.size() && paletteQueue_[stale].at < drawn) ++stale;
  paletteQueue_.erase(paletteQueue_.begin(), paletteQueue_.begin() + ptrdiff_t(stale));
  const bool queued = !paletteQueue_.empty();
  bool changed = force || m.vga.changeCount() != lastVgaChange_ || m.mouse.changeCount() != lastMouseChange_ || queued;
  // The first picture goes out at once; later ones at most at the display's rate.
  framePending_ = changed && presented_ && now - lastPresentUs_ < frameUs_;
  if (!changed || framePending_) return;
  presented_ = true;
  lastPresentUs_ = now;
  lastVgaChange_ = m.vga.changeCount();
  lastMouseChange_ = m.mouse.changeCount();

  // Only what changed is converted and sent to the window: the rows whose
  // display memory changed, and those under the pointer where it was and
  // where it is. A different palette, mode or window size converts everything.
  pc::Palette use = m.vga.palette();
  if (queued) {
    // Show each palette state the program set for one frame, oldest first.
    use = paletteQueue_.front().palette;
    paletteQueue_.erase(paletteQueue_.begin());
    if (!paletteQueue_.empty()) lastVgaChange_ = UINT64_MAX;
  }
  m.vga.takeDirtyRows(dirtyRows_);
  const int h = m.vga.pictureHeight(), w = pc::Vga::kWidth;
  if (h != shownH_) redraw_ = true;
  shownH_ = h;
  bool whole = redraw_ || use != framePalette_ || frame_.size() != size_t(w) * h;
  if (whole) std::fill(dirtyRows_.begin(), dirtyRows_.end(), 1);
  int pw = 0, ph = 0;
  for (int y = 0; y < h;) {
    if (!dirtyRows_[y]) {
      ++y;
      continue;
    }
    int end = y;
    while (end < h && dirtyRows_[end]) ++end;
    m.vga.render(frame_, pw, ph, &use, y, end);
    y = end;
  }
  framePalette_ = use;
  // The pointer's 16 rows, where it was drawn last and where it is now.
  const int pointerTop =
      m.mouse.visible() && m.vga.mode() == pc::VideoMode::Graphics640x480 ? m.mouse.y() - m.mouse.shape().hotY : h;
  for (int top : {pointerTop, lastPointerTop_})
    for (int y = std::max(top, 0); y < std::min(top + 16, h); ++y) dirtyRows_[y] = 1;
  lastPointerTop_ = pointerTop;
  if (pixels_.size() != frame_.size()) pixels_.resize(frame_.size());
  for (int y = 0; y < h; ++y)
    if (dirtyRows_[y])
      std::copy(frame_.begin() + ptrdiff_t(y) * w, frame_.begin() + ptrdiff_t(y + 1) * w,
                pixels_.begin() + ptrdiff_t(y) * w);
  m.mouse.compose(m.vga, pixels_);
  if (shown_.size() != pixels_.size()) {
    shown_ = pixels_;
    whole = true;
  }
  // Rows that came out as they were shown need not be sent again.
  int refreshTop = h, refreshBottom = 0;
  for (int y = 0; y < h; ++y) {
    if (!dirtyRows_[y]) continue;
    if (!whole && std::equal(pixels_.begin() + ptrdiff_t(y) * w, pixels_.begin() + ptrdiff_t(y + 1) * w,
                             shown_.begin() + ptrdiff_t(y) * w)) {
      dirtyRows_[y] = 0;
      continue;
    }
    std::copy(pixels_.begin() + ptrdiff_t(y) * w, pixels_.begin() + ptrdiff_t(y + 1) * w,
              shown_.begin() + ptrdiff_t(y) * w);
    refreshTop = std::min(refreshTop, y);
    refreshBottom = y + 1;
  }
  if (refreshTop >= refreshBottom) return;  // the picture is as shown
  if (!send(h)) return;
  if (!options_.dumpFramesDir.empty()) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%05d.png", framesDumped_++);
    WritePng(options_.dumpFramesDir + name, shown_, w, h);
  }
  if (options_.reportStartup && !firstFrameSeen_ && m.vga.mode() == pc::VideoMode::Graphics640x480 &&
      std::any_of(shown_.begin(), shown_.end(), [&](uint32_t p) { return p != shown_[0]; })) {
    firstFrameSeen_ = true;
    ReportNow("first frame");
  }
}

bool SdlHost::send(int h) {
  // The rows of shown_ flagged in dirtyRows_ go to the window, scaled; all
  // of it, on black, when the window needs it.
  SDL_Surface* out = SDL_GetWindowSurface(Win(window_));
  if (!out) return false;
  if (out->w != surfaceW_ || out->h != surfaceH_) {
    surfaceW_ = out->w;
    surfaceH_ = out->h;
    redraw_ = true;
    if (staging_) SDL_FreeSurface(Surf(staging_));
    staging_ = nullptr;
    if (!DirectFormat(out)) staging_ = SDL_CreateRGBSurfaceWithFormat(0, out->w, out->h, 32, SDL_PIXELFORMAT_RGB888);
    if (!DirectFormat(out) && !staging_) return false;
  }
  scaler_.fit(surfaceW_, surfaceH_, options_.scaling);
  const Fit& fit = scaler_.where();
  SDL_Surface* target = staging_ ? Surf(staging_) : out;
  const uint32_t alpha = target->format->Amask;
  if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
  auto* pixels = static_cast<uint32_t*>(target->pixels);
  const bool whole = redraw_;
  if (whole) {
    SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
    std::fill(dirtyRows_.begin(), dirtyRows_.end(), 1);
  }
  rects_.clear();
  for (int y = 0; y < h;) {
    if (!dirtyRows_[y]) {
      ++y;
      continue;
    }
    // A run of rows to send, taking in short gaps.
    int end = y + 1, last = y + 1;
    while (end < h && end - last < kRowGap) {
      if (dirtyRows_[end]) last = end + 1;
      ++end;
    }
    int first = 0, stop = 0;
    scaler_.draw(shown_.data(), h, y, last, pixels, target->pitch, surfaceW_, surfaceH_, alpha, first, stop);
    if (first < stop) {
      SDL_Rect r{std::max(fit.x, 0), first, std::min(fit.width(), surfaceW_ - std::max(fit.x, 0)), stop - first};
      rects_.push_back(r);
    }
    y = last;
  }
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  if (staging_) {
    for (SDL_Rect r : rects_) SDL_BlitSurface(target, &r, out, &r);
    if (whole) SDL_BlitSurface(target, nullptr, out, nullptr);
  }
  redraw_ = false;
  xMayHoldEvents_ = true;  // the update waits for the server's reply, queueing what came before it
  if (whole)
    SDL_UpdateWindowSurface(Win(window_));
  else if (!rects_.empty())
    SDL_UpdateWindowSurfaceRects(Win(window_), rects_.data(), int(rects_.size()));
  return true;
}

// The program's own title (what it plays, what was tagged last) before the
// window's name, decoded from the code page it was given in.
void SdlHost::showTitle(const pc::Machine& m) {
  if (m.windowTitle() == shownTitle_) return;
  shownTitle_ = m.windowTitle();
  const std::string title =
      shownTitle_.empty() ? std::string(kWindowName) : pc::dosname::codePageToUtf8(shownTitle_) + " - " + kWindowName;
  SDL_SetWindowTitle(Win(window_), title.c_str());
}

void SdlHost::idlePoll(pc::Machine& m) {
  if (options_.reportStartup && !firstPollSeen_ && m.vga.mode() == pc::VideoMode::Graphics640x480) {
    firstPollSeen_ = true;
    ReportNow("first input poll");
  }
}

bool SdlHost::pump(pc::Machine& m) {
  clock_ = &m.clock;
  lastPumpUs_ = m.clock.hostSeen();
  handleEvents(m);
  if (closed_) return false;
  bool more = player_.apply(m);
  showTitle(m);
  keepHandOnPointer(m);
  present(m, false);
  // The machine behind the host (it is taking the steps of a batch, or
  // catching up after a program's long computation) has not yet made the
  // sound up to the present, which a new quick device would want at once.
  // A long one is taken at once: its ring starts with a period and its
  // margin before what the quick one held, slack for a program that is
  // busy loading (the quick ring, left to run dry meanwhile, had a hole).
  const bool caughtUp = m.clock.now() + kCaughtUpUs >= m.clock.hostSeen();
  if (audio_ && (caughtUp || m.mixer.longOutput())) {
    // A program that asked for a long output gets the long period, the
    // others the quick one; a period given on the command line stays.
    if (options_.audioPeriod == 0 && m.mixer.longOutput() != audio_->longOutput()) {
      // The machine stands still while the device is replaced; it owes
      // nothing for that time (sound made up for it at once would stay in
      // the new ring as latency).
      const uint64_t from = m.clock.readHost();
      if (!audio_->reopen(m.mixer.longOutput())) audio_.reset();
      m.clock.holdHost(m.clock.readHost() - from);
    }
  }
  // At the host's time as the machine last read it: the polls of a batch
  // come within microseconds of each other.
  m.mixer.setOutputDelay(audio_ ? audio_->delay(m.clock.toHost(m.clock.hostSeen()) * 1000) : 0);
  if (audio_) audio_->poll(m);
  return more;
}

}  // namespace host
