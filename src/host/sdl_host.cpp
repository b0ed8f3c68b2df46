#include "host/sdl_host.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include <time.h>

#include "host/icon_art.h"
#include "host/png.h"
#include "host/sdl_audio.h"
#include "host/sdl_keys.h"
#include "host/script.h"
#include "pc/font.h"

namespace host {

namespace {

SDL_Window* Win(void* p) { return static_cast<SDL_Window*>(p); }
SDL_Renderer* Ren(void* p) { return static_cast<SDL_Renderer*>(p); }
SDL_Texture* Tex(void* p) { return static_cast<SDL_Texture*>(p); }

void ReportNow(const char* what) {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  std::fprintf(stderr, "quib: %s at %lld.%09ld\n", what, static_cast<long long>(t.tv_sec), t.tv_nsec);
  std::fflush(stderr);
}

// Palette states waiting to be shown, at most.
constexpr size_t kPaletteQueue = 32;

}  // namespace

SdlHost::SdlHost(const WindowOptions& options, ScriptPlayer player)
    : options_(options), player_(std::move(player)) {
  paletteQueue_.reserve(kPaletteQueue + 16);
}

SdlHost::~SdlHost() {
  audio_.reset();
  if (texture_) SDL_DestroyTexture(Tex(texture_));
  if (renderer_) SDL_DestroyRenderer(Ren(renderer_));
  if (window_) SDL_DestroyWindow(Win(window_));
  SDL_Quit();
}

bool SdlHost::open(std::string& error) {
  // A 640 x 480 picture needs no graphics card: the software renderer
  // scales it as fast, starts sooner and keeps the process small (a GL
  // driver alone can take tens of megabytes). SDL_RENDER_DRIVER in the
  // environment still picks another.
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  int scale = options_.scale;
  SDL_DisplayMode dm;
  if (SDL_GetDesktopDisplayMode(0, &dm) == 0 && dm.refresh_rate > 0) frameUs_ = 1000000 / dm.refresh_rate;
  if (scale <= 0) {
    scale = 1;
    if (SDL_GetDesktopDisplayMode(0, &dm) == 0) {
      // Leave room for the window's frame and a panel.
      scale = std::max(1, std::min(dm.w / 640, (dm.h - 80) / 480));
    }
  }
  Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI;
  if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow("Quib-Ma-Dunk", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640 * scale,
                             480 * scale, flags);
  if (!window_) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  fullscreen_ = options_.fullscreen;
  // The icon of the desktop's theme, for the window's frame and task bars.
  std::vector<uint32_t> icon = IconPixels(64, &pc::InstalledBiosFonts().f16[uint8_t(kIconLetter) * 16]);
  if (SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(icon.data(), 64, 64, 32, 64 * 4, SDL_PIXELFORMAT_RGB888)) {
    SDL_SetWindowIcon(Win(window_), s);
    SDL_FreeSurface(s);
  }
  renderer_ = SDL_CreateRenderer(Win(window_), -1, 0);
  if (!renderer_) renderer_ = SDL_CreateRenderer(Win(window_), -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    error = std::string("cannot draw in the window: ") + SDL_GetError();
    return false;
  }
  SDL_RenderSetLogicalSize(Ren(renderer_), 640, 480);
  SDL_RenderSetIntegerScale(Ren(renderer_), SDL_TRUE);
  SDL_ShowCursor(SDL_DISABLE);
  SDL_StartTextInput();

  if (options_.audio) {
    audio_ = std::make_unique<AudioOut>();
    std::string why;
    if (!audio_->open(why, options_.audioPeriod)) {
      std::fprintf(stderr, "quib: no sound device (%s); running silently\n", why.c_str());
      audio_.reset();
    } else if (options_.reportLatency) {
      audio_->reportLatency();
    }
  }
  return true;
}

void SdlHost::sleep(uint64_t us) {
  // A plain sleep: the machine's sleeps are short (8 ms at most when idle,
  // to the next timer interrupt while music plays), and the window's events
  // are taken at every poll in between, so input waits no longer than one
  // of them. Waiting on SDL's event queue instead woke the process for its
  // own traffic with the X server, and cost about a fifth of the idle CPU.
  std::this_thread::sleep_for(std::chrono::microseconds(us));
}

void SdlHost::handleEvents(pc::Machine& m) {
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
        // With a logical size set, SDL reports positions in screen pixels.
        m.mouse.moveTo(e.motion.x, e.motion.y);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        int b = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : -1;
        if (b >= 0) {
          m.mouse.moveTo(e.button.x, e.button.y);
          m.mouse.button(b, e.type == SDL_MOUSEBUTTONDOWN);
          if (audio_ && e.type == SDL_MOUSEBUTTONDOWN) audio_->clicked(m);
        }
        break;
      }
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          lastVgaChange_ = UINT64_MAX, redraw_ = true;  // draw again
        break;
      default:
        break;
    }
  }
}

void SdlHost::toggleFullscreen() {
  fullscreen_ = !fullscreen_;
  SDL_SetWindowFullscreen(Win(window_), fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  lastVgaChange_ = UINT64_MAX;
  redraw_ = true;
}

void SdlHost::saveScreenshot(pc::Machine& m) {
  std::string dir = options_.screenshotDir.empty() ? "." : options_.screenshotDir;
  char name[64];
  std::snprintf(name, sizeof name, "/quib%04d.png", shotCounter_++);
  SaveScreenshot(m, dir + name, false);
}

void SdlHost::present(pc::Machine& m, bool force) {
  uint64_t now = m.clock.now();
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
  if (!changed || (presented_ && now - lastPresentUs_ < frameUs_)) return;
  presented_ = true;
  lastPresentUs_ = now;
  lastVgaChange_ = m.vga.changeCount();
  lastMouseChange_ = m.mouse.changeCount();

  // Only what changed is converted and sent to the texture: the rows whose
  // display memory changed, and those under the pointer where it was and
  // where it is. A different palette, mode or texture converts everything.
  pc::Palette use = m.vga.palette();
  if (queued) {
    // Show each palette state the program set for one frame, oldest first.
    use = paletteQueue_.front().palette;
    paletteQueue_.erase(paletteQueue_.begin());
    if (!paletteQueue_.empty()) lastVgaChange_ = UINT64_MAX;
  }
  m.vga.takeDirtyRows(dirtyRows_);
  const int h = m.vga.pictureHeight(), w = pc::Vga::kWidth;
  bool whole = redraw_ || !texture_ || textureH_ != h || use != framePalette_ || frame_.size() != size_t(w) * h;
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
  const int pointerTop = m.mouse.visible() && m.vga.mode() == pc::VideoMode::Graphics640x480
                             ? m.mouse.y() - m.mouse.shape().hotY
                             : h;
  for (int top : {pointerTop, lastPointerTop_})
    for (int y = std::max(top, 0); y < std::min(top + 16, h); ++y) dirtyRows_[y] = 1;
  lastPointerTop_ = pointerTop;
  if (pixels_.size() != frame_.size()) pixels_.resize(frame_.size());
  for (int y = 0; y < h; ++y)
    if (dirtyRows_[y])
      std::copy(frame_.begin() + ptrdiff_t(y) * w, frame_.begin() + ptrdiff_t(y + 1) * w, pixels_.begin() + ptrdiff_t(y) * w);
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
                             shown_.begin() + ptrdiff_t(y) * w))
      continue;
    std::copy(pixels_.begin() + ptrdiff_t(y) * w, pixels_.begin() + ptrdiff_t(y + 1) * w, shown_.begin() + ptrdiff_t(y) * w);
    refreshTop = std::min(refreshTop, y);
    refreshBottom = y + 1;
  }
  if (refreshTop >= refreshBottom) return;  // the picture is as shown
  redraw_ = false;
  if (!texture_ || textureH_ != h) {
    if (texture_) SDL_DestroyTexture(Tex(texture_));
    texture_ = SDL_CreateTexture(Ren(renderer_), SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, w, h);
    textureH_ = h;
  }
  SDL_Rect rows{0, refreshTop, w, refreshBottom - refreshTop};
  SDL_UpdateTexture(Tex(texture_), &rows, shown_.data() + ptrdiff_t(refreshTop) * w, w * 4);
  SDL_RenderClear(Ren(renderer_));
  SDL_Rect dst{0, 0, 640, 480};  // text mode's 400 lines fill the screen, as on a monitor
  SDL_RenderCopy(Ren(renderer_), Tex(texture_), nullptr, &dst);
  SDL_RenderPresent(Ren(renderer_));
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

void SdlHost::idlePoll(pc::Machine& m) {
  if (options_.reportStartup && !firstPollSeen_ && m.vga.mode() == pc::VideoMode::Graphics640x480) {
    firstPollSeen_ = true;
    ReportNow("first input poll");
  }
}

bool SdlHost::pump(pc::Machine& m) {
  handleEvents(m);
  if (closed_) return false;
  bool more = player_.apply(m);
  present(m, false);
  if (audio_) audio_->poll(m);
  return more;
}

}  // namespace host
