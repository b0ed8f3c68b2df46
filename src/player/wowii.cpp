// WOWII: plays one module file on the Sound Blaster and shows it playing.
//
// The player mixes the song ahead of the card into its output buffer, the
// way a DOS player keeps its DMA buffer topped up, and redraws its screen
// from the state of the part of the song that is being heard. It ends when
// the song has played to its end, or at once on Esc, N or Enter; the other
// keys it answers are in controls.cpp.
#include "player/wowii.h"

#include <algorithm>
#include <exception>

#include "pc/machine.h"
#include "player/controls.h"
#include "player/spectrum.h"
#include "player/state.h"

namespace player {

namespace {

constexpr uint64_t kErrorPauseUs = 2000000;
// No module comes near this; a bigger file is something else, and is not
// read into memory whole.
constexpr long long kMaxFileBytes = 32ll << 20;
// The buffer never holds less than this ahead (the screen's frame time
// plus a margin) nor more than a second, whatever /B: says.
constexpr double kMinAheadSeconds = 0.1;
constexpr double kMaxAheadSeconds = 1.0;

// A bad value of /H:, /I: or /B: has a code of its own, so that the front
// end that wrote the command line can tell its user which setting it was.
enum ExitCode {
  kOk = 0,
  kBadCommandLine = 1,
  kFileError = 2,
  kNotAModule = 3,
  kBadRate = 4,
  kBadInterrupt = 5,
  kBadBuffer = 6
};

int RefusedCode(char refused) {
  if (refused == 'H') return kBadRate;
  if (refused == 'I') return kBadInterrupt;
  if (refused == 'B') return kBadBuffer;
  return kBadCommandLine;
}

int Fail(pc::Machine& m, const std::string& message, int code) {
  m.printError("WOWII: " + message + "\r\n");
  // Leave the message on the screen long enough to be read before the
  // batch file goes on.
  m.sleepUntil(m.clock.now() + kErrorPauseUs);
  return code;
}

std::string DosErrorText(uint16_t err) {
  switch (err) {
    case pc::dos_error::kFileNotFound:
      return "file not found";
    case pc::dos_error::kPathNotFound:
      return "path not found";
    case pc::dos_error::kAccessDenied:
      return "access denied";
    case pc::dos_error::kTooManyOpenFiles:
      return "too many open files";
    case pc::dos_error::kInvalidDrive:
      return "invalid drive";
    default:
      return "DOS error " + std::to_string(err);
  }
}

// Reads the whole file through DOS. False with a message.
bool ReadWholeFile(pc::Machine& m, const std::string& path, std::vector<uint8_t>& data, std::string& error) {
  uint16_t err = 0;
  int h = m.dos.open(path, pc::OpenMode::Read, err);
  if (h < 0) {
    error = "Cannot open " + path + " (" + DosErrorText(err) + ")";
    return false;
  }
  long long size = m.dos.seek(h, 0, 2, err);
  if (size > kMaxFileBytes) {
    uint16_t ignored = 0;
    m.dos.close(h, ignored);
    error = path + " is too large to be a module";
    return false;
  }
  m.dos.seek(h, 0, 0, err);
  data.clear();
  std::vector<uint8_t> block(32768);
  for (;;) {
    long n = m.dos.read(h, block.data(), block.size(), err);
    if (n < 0) {
      uint16_t ignored = 0;
      m.dos.close(h, ignored);
      error = "Cannot read " + path + " (" + DosErrorText(err) + ")";
      return false;
    }
    if (n == 0) break;
    data.insert(data.end(), block.begin(), block.begin() + n);
    if (static_cast<long long>(data.size()) > kMaxFileBytes) {
      uint16_t ignored = 0;
      m.dos.close(h, ignored);
      error = path + " is too large to be a module";
      return false;
    }
  }
  m.dos.close(h, err);
  if (data.empty()) {
    error = path + " is empty";
    return false;
  }
  return true;
}

void TakeSnapshot(Wowii& w, uint64_t frame) {
  if (w.snapCount == w.snaps.size()) {
    // Full: make room, keeping the order from the oldest.
    std::rotate(w.snaps.begin(), w.snaps.begin() + static_cast<long>(w.snapFirst), w.snaps.end());
    w.snapFirst = 0;
    w.snaps.resize(w.snaps.size() * 2 + 8);
  }
  Snapshot& s = w.snaps[(w.snapFirst + w.snapCount++) % w.snaps.size()];
  s.frame = frame;
  s.order = w.mod->get_current_order();
  s.pattern = w.mod->get_current_pattern();
  s.row = w.mod->get_current_row();
  s.rows = w.mod->get_pattern_num_rows(s.pattern);
  s.speed = w.mod->get_current_speed();
  s.tempo = w.mod->get_current_tempo();
  s.vuLeft.resize(w.channels);
  s.vuRight.resize(w.channels);
  s.vuMono.resize(w.channels);
  for (int c = 0; c < w.channels; ++c) {
    int inst = w.mod->get_pattern_row_channel_command(s.pattern, s.row, c, openmpt::module::command_instrument);
    if (inst > 0) w.channelSample[c] = inst;
    s.vuLeft[c] = w.mod->get_current_channel_vu_left(c);
    s.vuRight[c] = w.mod->get_current_channel_vu_right(c);
    s.vuMono[c] = w.mod->get_current_channel_vu_mono(c);
  }
  s.channelSample = w.channelSample;
  s.timeShift = w.timeShift;
}

// Mixes the song ahead until the buffer holds `aheadFrames` beyond what is
// being heard.
void FillBuffer(Wowii& w) {
  const uint64_t target = RenderedFrames(w) + w.aheadFrames;
  while (!w.songDone && w.audio.written < target) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(w.chunkFrames, target - w.audio.written));
    uint64_t at = w.audio.written;
    size_t got;
    if (w.opt.stereo) {
      got = w.mod->read_interleaved_stereo(w.opt.rate, want, w.chunk.data());
    } else {
      got = w.mod->read(w.opt.rate, want, w.mono.data());
      for (size_t i = 0; i < got; ++i) w.chunk[2 * i] = w.chunk[2 * i + 1] = w.mono[i];
    }
    if (got == 0) {
      w.songDone = true;
      break;
    }
    AudioPush(w.audio, w.chunk.data(), got);
    TakeSnapshot(w, at);
  }
}

// Keeps the mixer from holding on to the stream once the player has ended,
// however it ends (a session that closes unwinds through here).
struct Attachment {
  pc::Mixer& mixer;
  pc::SoundSource* source;
  ~Attachment() { mixer.detach(source); }
};

int Play(Wowii& w) {
  pc::Machine& m = w.m;
  const int bytesPerFrame = w.opt.stereo ? 2 : 1;  // 8-bit samples on the card
  double ahead = static_cast<double>(w.opt.bufferBytes) / bytesPerFrame / w.opt.rate;
  ahead = std::clamp(ahead, kMinAheadSeconds, kMaxAheadSeconds);
  w.aheadFrames = static_cast<uint64_t>(ahead * w.opt.rate);
  w.chunkFrames = static_cast<size_t>(std::max(64, w.opt.rate / 100));  // 10 ms
  w.chunk.assign(w.chunkFrames * 2, 0);
  w.mono.assign(w.chunkFrames, 0);
  w.channelSample.assign(w.channels, 0);
  w.shown.channelSample.assign(w.channels, 0);
  w.meterLeft.assign(w.channels, 0.0);
  w.meterRight.assign(w.channels, 0.0);
  if (w.opt.spectrum) SpectrumInit(w.spectrum);
  w.bars.assign(kBands, 0.0);
  w.peaks.assign(kBands, 0.0);
  w.peakAge.assign(kBands, 0);
  w.shown.vuLeft.assign(w.channels, 0.0f);
  w.shown.vuRight.assign(w.channels, 0.0f);
  w.shown.vuMono.assign(w.channels, 0.0f);

  m.vga.setMode(pc::VideoMode::Text80x25);
  AudioInit(w.audio, w.opt.rate, w.opt.stereo, w.opt.filter);
  w.volumeDb = KeptVolumeDb(m);
  w.audio.gain = VolumeGain(w.volumeDb);
  AudioSource source(w.audio);
  m.mixer.catchUp();  // the stream starts now, not at some earlier frame
  w.startUs = m.clock.now();
  FillBuffer(w);
  m.mixer.attach(&source);
  Attachment attached{m.mixer, &source};

  uint64_t nextFrame = w.startUs;
  for (;;) {
    FillBuffer(w);
    DrawScreen(w);
    pc::Key k;
    while (m.pollKey(k)) {
      if (AnswerKey(w, k) == KeyOutcome::EndSong) {
        AudioFlush(w.audio);
        return kOk;
      }
    }
    // The end is the song's last frame heard, not mixed: what the host
    // still holds of it is played out before the next program takes over.
    uint64_t endUs = w.startUs + PausedUs(w) + w.audio.written * 1000000 / static_cast<uint64_t>(w.opt.rate) +
                     m.mixer.outputDelay() * 1000000 / pc::Mixer::kRate;
    if (w.songDone && m.clock.now() >= endUs) break;
    nextFrame += kFrameUs;
    uint64_t now = m.clock.now();
    if (nextFrame < now) nextFrame = now;  // fell behind real time: skip frames
    m.sleepUntil(w.songDone ? std::min(nextFrame, endUs) : nextFrame);
  }
  return kOk;
}

}  // namespace

namespace {
// Stream frames since the start by the clock, paused time left out, past
// the end of the stream too.
uint64_t FramesByClock(const Wowii& w) {
  uint64_t us = w.m.clock.now() - w.startUs - PausedUs(w);
  return us * static_cast<uint64_t>(w.opt.rate) / 1000000;
}
}  // namespace

uint64_t PausedUs(const Wowii& w) { return w.pausedUs + (w.paused ? w.m.clock.now() - w.pauseStartUs : 0); }

uint64_t RenderedFrames(const Wowii& w) { return std::min(FramesByClock(w), w.audio.written); }

uint64_t HeldFrames(const Wowii& w) {
  return w.m.mixer.outputDelay() * static_cast<uint64_t>(w.opt.rate) / pc::Mixer::kRate;
}

uint64_t PlayedFrames(const Wowii& w) {
  const uint64_t byClock = FramesByClock(w), held = HeldFrames(w);
  return std::min(byClock > held ? byClock - held : 0, w.audio.written);
}

// The song by its long name (function 7160h), on the File line and in the
// window's title (interrupt 2Fh function 168Eh); by the path it was given
// where DOS knows no other.
void NameTheSong(Wowii& w) {
  if (w.m.dos.longPathName(w.opt.file, w.longFile) != 0) w.longFile = w.opt.file;
  w.m.setWindowTitle(w.longFile.substr(w.longFile.find_last_of("\\:") + 1));
}

int WowiiMain(pc::Machine& m, const std::string& tail) {
  // The keys waiting now are the front end's, left for the command
  // interpreter (the blank after "0" and Enter): none of them is the
  // listener's, and none may pause or end the song.
  m.bios.flushKeys();
  // The player streams music and its keys need no quick answer: a long
  // output will do, and costs the host less.
  m.mixer.setLongOutput(true);
  // The host takes it now, before the song's loading keeps the machine
  // busy: the short output's slack would not last through it.
  m.service();
  Wowii w(m);
  std::string error;
  char refused = 0;
  if (!ParseOptions(tail, w.opt, error, &refused)) return Fail(m, error, RefusedCode(refused));

  std::vector<uint8_t> data;
  if (!ReadWholeFile(m, w.opt.file, data, error)) return Fail(m, error, kFileError);
  try {
    w.mod = std::make_unique<openmpt::module>(data, w.log);
  } catch (const openmpt::exception&) {
    return Fail(m, w.opt.file + " is not a module that can be played", kNotAModule);
  } catch (const std::bad_alloc&) {
    return Fail(m, "Not enough memory for " + w.opt.file, kNotAModule);
  }
  data.clear();
  NameTheSong(w);
  w.mod->set_repeat_count(0);
  // Linear interpolation, as a card-era mixer would do it: the mixing rate
  // is heard for what it is.
  w.mod->set_render_param(openmpt::module::RENDER_INTERPOLATIONFILTER_LENGTH, 2);
  // No dither: the same song and options always give the same samples, however
  // the mixing falls into pieces.
  w.mod->ctl_set_integer("dither?", 0);  // "?": a libopenmpt without it goes on
  w.title = w.mod->get_metadata("title");
  w.format = w.mod->get_metadata("type_long");
  w.tracker = w.mod->get_metadata("tracker");
  w.channels = w.mod->get_num_channels();
  w.orders = w.mod->get_num_orders();
  w.sampleNames = w.mod->get_sample_names();
  w.duration = w.mod->get_duration_seconds();
  int code = Play(w);
  // Leave a clean screen behind for whatever runs next.
  m.vga.setMode(pc::VideoMode::Text80x25);
  return code;
}

}  // namespace player
