#include "host/sdl_host.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include <time.h>

#include "host/png.h"
#include "host/script.h"

namespace host {

namespace {

constexpr int kLatencyFrames = pc::Mixer::kRate / 20;  // 50 ms behind

SDL_Window* Win(void* p) { return static_cast<SDL_Window*>(p); }
SDL_Renderer* Ren(void* p) { return static_cast<SDL_Renderer*>(p); }
SDL_Texture* Tex(void* p) { return static_cast<SDL_Texture*>(p); }

// The BIOS keystroke of a key that text input does not deliver.
bool SpecialKey(const SDL_Keysym& ks, uint8_t& ascii, uint8_t& scan) {
  bool ctrl = (ks.mod & KMOD_CTRL) != 0;
  switch (ks.sym) {
    case SDLK_ESCAPE: return KeyByName("esc", ascii, scan);
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return KeyByName("enter", ascii, scan);
    case SDLK_BACKSPACE: return KeyByName("backspace", ascii, scan);
    case SDLK_TAB: return KeyByName("tab", ascii, scan);
    case SDLK_UP: return KeyByName("up", ascii, scan);
    case SDLK_DOWN: return KeyByName("down", ascii, scan);
    case SDLK_LEFT: return KeyByName("left", ascii, scan);
    case SDLK_RIGHT: return KeyByName("right", ascii, scan);
    case SDLK_HOME: return KeyByName("home", ascii, scan);
    case SDLK_END: return KeyByName("end", ascii, scan);
    case SDLK_PAGEUP: return KeyByName("pgup", ascii, scan);
    case SDLK_PAGEDOWN: return KeyByName("pgdn", ascii, scan);
    case SDLK_INSERT: return KeyByName("ins", ascii, scan);
    case SDLK_DELETE: return KeyByName("del", ascii, scan);
    default: break;
  }
  if (ks.sym >= SDLK_F1 && ks.sym <= SDLK_F11) {
    return KeyByName("f" + std::to_string(ks.sym - SDLK_F1 + 1), ascii, scan);
  }
  if (ctrl && ks.sym >= SDLK_a && ks.sym <= SDLK_z) {
    // Ctrl+letter: the control code, with the letter's key.
    uint8_t a, s;
    if (!KeyForChar(static_cast<uint8_t>(ks.sym), a, s)) return false;
    ascii = static_cast<uint8_t>(ks.sym - SDLK_a + 1);
    scan = s;
    return true;
  }
  return false;
}

// UTF-8 text from the window, as code page 437 characters.
std::vector<uint8_t> ToCp437(const char* utf8) {
  static const uint16_t high[128] = {
      0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
      0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
      0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
      0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
      0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
      0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
      0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
      0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
      0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
      0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};
  std::vector<uint8_t> out;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8);
  while (*p) {
    uint32_t cp;
    int n;
    if (*p < 0x80) { cp = *p; n = 1; }
    else if ((*p & 0xE0) == 0xC0) { cp = *p & 0x1F; n = 2; }
    else if ((*p & 0xF0) == 0xE0) { cp = *p & 0x0F; n = 3; }
    else { cp = *p & 0x07; n = 4; }
    for (int i = 1; i < n; ++i) {
      if ((p[i] & 0xC0) != 0x80) { n = i; cp = '?'; break; }
      cp = cp << 6 | (p[i] & 0x3F);
    }
    p += n;
    if (cp < 0x80) { out.push_back(static_cast<uint8_t>(cp)); continue; }
    for (int i = 0; i < 128; ++i) {
      if (high[i] == cp) { out.push_back(static_cast<uint8_t>(128 + i)); break; }
    }
  }
  return out;
}

void ReportNow(const char* what) {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  std::fprintf(stderr, "quib: %s at %lld.%09ld\n", what, static_cast<long long>(t.tv_sec), t.tv_nsec);
  std::fflush(stderr);
}

}  // namespace

// A single-producer, single-consumer ring of stereo frames: the machine's
// thread writes, SDL's audio thread reads.
struct SdlHost::Audio {
  SDL_AudioDeviceID device = 0;
  std::vector<int16_t> ring;  // stereo frames
  size_t capacity = 0;        // in frames
  std::atomic<size_t> head{0}, tail{0};  // frame counters
  bool primed = false;

  static void Callback(void* user, Uint8* stream, int len) {
    auto* a = static_cast<Audio*>(user);
    auto* out = reinterpret_cast<int16_t*>(stream);
    size_t want = static_cast<size_t>(len) / 4;
    size_t h = a->head.load(std::memory_order_relaxed);
    size_t t = a->tail.load(std::memory_order_acquire);
    size_t have = t - h;
    size_t n = std::min(want, have);
    for (size_t i = 0; i < n; ++i) {
      size_t at = (h + i) % a->capacity;
      out[2 * i] = a->ring[2 * at];
      out[2 * i + 1] = a->ring[2 * at + 1];
    }
    std::fill(out + 2 * n, out + 2 * want, 0);
    a->head.store(h + n, std::memory_order_release);
  }
};

SdlHost::SdlHost(const WindowOptions& options, ScriptPlayer player)
    : options_(options), player_(std::move(player)) {}

SdlHost::~SdlHost() {
  if (audio_ && audio_->device) SDL_CloseAudioDevice(audio_->device);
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

  if (options_.audio && SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    audio_ = std::make_unique<Audio>();
    audio_->capacity = static_cast<size_t>(pc::Mixer::kRate);  // one second
    audio_->ring.assign(audio_->capacity * 2, 0);
    SDL_AudioSpec want{}, have{};
    want.freq = pc::Mixer::kRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &Audio::Callback;
    want.userdata = audio_.get();
    audio_->device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (audio_->device == 0) {
      std::fprintf(stderr, "quib: no sound device (%s); running silently\n", SDL_GetError());
      audio_.reset();
    } else {
      SDL_PauseAudioDevice(audio_->device, 0);
    }
  }
  return true;
}

void SdlHost::queueAudio(const int16_t* frames, size_t count) {
  if (!audio_) return;
  Audio& a = *audio_;
  size_t t = a.tail.load(std::memory_order_relaxed);
  size_t h = a.head.load(std::memory_order_acquire);
  if (t - h == 0) {
    // Ran dry (or just started): play behind by the latency again.
    size_t pad = kLatencyFrames;
    for (size_t i = 0; i < pad; ++i) {
      size_t at = (t + i) % a.capacity;
      a.ring[2 * at] = a.ring[2 * at + 1] = 0;
    }
    t += pad;
  }
  size_t room = a.capacity - (t - h);
  count = std::min(count, room);
  for (size_t i = 0; i < count; ++i) {
    size_t at = (t + i) % a.capacity;
    a.ring[2 * at] = frames[2 * i];
    a.ring[2 * at + 1] = frames[2 * i + 1];
  }
  a.tail.store(t + count, std::memory_order_release);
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
  for (auto& p : m.vga.takePaletteHistory()) {
    if (paletteQueue_.size() < 32) paletteQueue_.push_back(p);
  }
  bool changed = force || m.vga.changeCount() != lastVgaChange_ || m.mouse.changeCount() != lastMouseChange_ ||
                 !paletteQueue_.empty();
  if (!changed || now - lastPresentUs_ < frameUs_) return;
  lastPresentUs_ = now;
  lastVgaChange_ = m.vga.changeCount();
  lastMouseChange_ = m.mouse.changeCount();

  // Only what changed is converted and sent to the texture: the rows whose
  // display memory changed, and those under the pointer where it was and
  // where it is. A different palette, mode or texture converts everything.
  pc::Palette use = m.vga.palette();
  if (!paletteQueue_.empty()) {
    // Show each palette state the program set for one frame, oldest first.
    use = paletteQueue_.front();
    paletteQueue_.pop_front();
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
  return more;
}

}  // namespace host
