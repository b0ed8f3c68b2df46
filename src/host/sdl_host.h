// The window: SDL2 video, input and audio in real time.
//
// The machine's clock follows the host's. The picture is presented at most
// at the display's rate and only when display memory, the palette or the
// pointer changed; each palette state the program set is shown for at least
// one frame, so even a flash shorter than a frame is seen. The host scales
// the picture itself into the window's surface (4:3, centred on black, at
// the largest whole scale that fits or stretched sharply to fill the window)
// and sends only the rows that changed. The window's size, place and
// fullscreen state are kept for the next start. Audio plays the
// mixer's output from a ring buffer a fixed latency behind; the audio
// callback only copies samples out of the ring.
#pragma once
#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/scaler.h"
#include "host/script_player.h"
#include "host/sdl_audio.h"
#include "host/window_options.h"
#include "pc/machine.h"

namespace host {

class SdlHost : public pc::Host {
 public:
  SdlHost(const WindowOptions& options, ScriptPlayer player);
  ~SdlHost() override;

  // False with a message when the window or its surface cannot be made.
  bool open(std::string& error);

  bool pump(pc::Machine& m) override;
  uint64_t nextDue() const override { return player_.nextDue(); }
  bool sleep(uint64_t us) override;
  void idlePoll(pc::Machine& m) override;

  // The mixer's sink: queue mixed frames for the audio device.
  void queueAudio(const int16_t* frames, size_t count) {
    if (audio_) audio_->queue(frames, count);
  }

  ScriptPlayer& script() { return player_; }
  // The sound device's period in frames (0: no sound device).
  size_t audioPeriod() const { return audio_ ? audio_->period() : 0; }

 private:
  // The sound device, opened and started (SDL's audio thread reads it
  // from then on) before the window is made.
  void openAudio();
  void handleEvents(pc::Machine& m);
  // When the sound device's ring must next be written (the host's time).
  uint64_t refillDue(uint64_t now) const;
  void present(pc::Machine& m, bool force);
  // Sends the rows flagged in dirtyRows_ of shown_ (h rows) to the window.
  bool send(int h);
  // Window coordinates to the screen's pixels.
  void toScreen(int wx, int wy, int& x, int& y) const;
  void keepHandOnPointer(pc::Machine& m);
  void showTitle(const pc::Machine& m);
  void toggleFullscreen();
  void saveScreenshot(pc::Machine& m);
  // The size and place the window opens with, from the options or as kept.
  void openingPlace(int& x, int& y, int& w, int& h, bool& fullscreen) const;
  void keepState() const;

  WindowOptions options_;
  ScriptPlayer player_;
  static constexpr const char* kWindowName = "Quib-Ma-Dunk";
  std::string shownTitle_;  // the program's title the window shows
  void* window_ = nullptr;
  void* staging_ = nullptr;  // an RGB888 copy of the window when its surface has another format
  int surfaceW_ = 0, surfaceH_ = 0;
  int shownH_ = 0;  // rows of the picture last sent
  Scaler scaler_;
  std::vector<SDL_Rect> rects_;
  int windowedX_ = 0, windowedY_ = 0, windowedW_ = 640, windowedH_ = 480;  // the window's place before fullscreen
  bool closed_ = false;
  int xConnection_ = -1;         // the X server's socket, when the window is on X
  bool xMayHoldEvents_ = true;   // a call since the last look may have queued events
  uint64_t lastEventsUs_ = 0;    // when SDL's queue was last looked at
  uint64_t lastXLookUs_ = 0;     // when the X connection was last looked at (the host's time)
  bool xReadable_ = false;       // the last sleep ended with the connection readable
  int handX_ = -1, handY_ = -1;  // where the host's cursor puts the machine's pointer
  bool fullscreen_ = false;
  uint64_t lastVgaChange_ = UINT64_MAX, lastMouseChange_ = UINT64_MAX;
  const pc::Clock* clock_ = nullptr;  // the machine's, from its first pump
  // On the host's clock as the machine last read it (pc::Clock::hostSeen()).
  uint64_t lastPresentUs_ = 0, lastPumpUs_ = 0;
  bool framePending_ = false;  // a changed picture waits for the display's rate
  bool presented_ = false;
  uint64_t frameUs_ = 16667;
  std::vector<pc::PaletteState> paletteQueue_;  // still to be shown, oldest first
  // The picture as converted (frame_, in framePalette_), with the pointer
  // (pixels_), and as the window shows it (shown_).
  std::vector<uint32_t> frame_, pixels_, shown_;
  std::vector<uint8_t> dirtyRows_;
  pc::Palette framePalette_{};
  int lastPointerTop_ = 1 << 20;  // where the pointer's rows began when last drawn (none: past the end)
  bool redraw_ = true;            // the window needs the whole picture again
  int framesDumped_ = 0;
  bool firstFrameSeen_ = false, firstPollSeen_ = false;
  std::unique_ptr<AudioOut> audio_;
};

}  // namespace host
