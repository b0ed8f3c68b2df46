#include "host/session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "common/text.h"
#include "flow/quib.h"
#include "host/headless.h"
#include "host/sdl_host.h"
#include "host/wav.h"
#include "pc/machine.h"
#include "player/wowii.h"
#include "settings/config.h"
#include "shell/interpreter.h"

namespace fs = std::filesystem;

namespace host {

namespace {

// The program's settings file, read and written through the machine's DOS
// as the program itself does.
const char kConfigFile[] = "C:\\QUIB\\QUIB.CFG";

std::string ReadDosFile(pc::Dos& dos, const std::string& path) {
  uint16_t err = 0;
  int h = dos.open(path, pc::OpenMode::Read, err);
  if (h < 0) return {};
  std::string text;
  char buf[4096];
  long got;
  while ((got = dos.read(h, buf, sizeof buf, err)) > 0 && text.size() < (1u << 20)) text.append(buf, size_t(got));
  dos.close(h, err);
  return text;
}

// Written as the program saves it: to a temporary file, committed, renamed
// over the old one in one step, so that a session killed meanwhile leaves
// the old file or the new one.
bool WriteDosFile(pc::Dos& dos, const std::string& path, const std::string& text) {
  uint16_t err = 0;
  // NAME.$$$ beside it, the name the program's start clears away.
  const std::string temp = path.substr(0, path.rfind('.')) + ".$$$";
  int h = dos.create(temp, 0, err);
  if (h < 0) return false;
  bool ok = dos.write(h, text.data(), text.size(), err) == long(text.size()) && dos.commit(h, err);
  ok = dos.close(h, err) && ok && dos.replace(temp, path, err);
  if (!ok) dos.remove(temp, err);
  return ok;
}

// The settings in the file, the defaults for what it lacks.
quib::Settings ReadSettings(pc::Dos& dos) {
  quib::Settings t;
  std::vector<std::string> v = quib::ParseFields(ReadDosFile(dos, kConfigFile), 7);
  std::string* fields[7] = {&t.modPath, &t.frequency,   &t.interrupt,       &t.dmaBuffer,
                            &t.sbType,  &t.sbProFilter, &t.spectrumAnalyzer};
  for (size_t i = 0; i < v.size(); ++i) *fields[i] = v[i];
  return t;
}

// Whether a MOD directory is on drive M:, the --mods folder of one start.
bool OnDriveM(const std::string& modPath) {
  return modPath.size() >= 2 && (modPath[0] == 'M' || modPath[0] == 'm') && modPath[1] == ':';
}

// Makes `modPath` the MOD directory as the directory dialog does: the
// file's first line, the six settings unchanged. The one it replaced.
std::string ChooseModPath(pc::Dos& dos, const std::string& modPath) {
  quib::Settings t = ReadSettings(dos);
  std::string before = t.modPath;
  t.modPath = modPath;
  if (!WriteDosFile(dos, kConfigFile, quib::SettingsFileText(t)))
    std::fprintf(stderr, "quib: cannot write %s; the MOD directory stays %s\n", kConfigFile, before.c_str());
  return before;
}

}  // namespace

std::string DefaultDataDir() {
  // Where `make install` puts it (PREFIX/bin/quib, PREFIX/share/quib), or
  // beside the launcher (a moved build), else where this build wrote it.
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    for (const fs::path& dir :
         {exe.parent_path().parent_path() / "share" / "quib", exe.parent_path() / "share" / "quib"})
      if (fs::is_directory(dir / "QUIB", ec)) return dir.string();
  }
  return QUIB_DATA_DIR;
}

SessionResult RunSession(const SessionOptions& options) {
  SessionResult result;
  std::string dataDir = options.dataDir.empty() ? DefaultDataDir() : options.dataDir;
  std::string error;
  if (!SeedDriveC(options.driveC, dataDir, error, options.onSeedStep)) {
    std::fprintf(stderr, "quib: %s\n", error.c_str());
    result.exitCode = 2;
    return result;
  }

  ScriptPlayer player = options.hasScript ? ScriptPlayer(options.script) : ScriptPlayer();
  std::unique_ptr<HeadlessHost> headless;
  std::unique_ptr<SdlHost> window;
  pc::Host* host = nullptr;
  ScriptPlayer* script = nullptr;
  if (options.headless) {
    headless = std::make_unique<HeadlessHost>(std::move(player));
    host = headless.get();
    script = &headless->script();
  } else {
    WindowOptions wo;
    wo.scale = options.scale;
    wo.fullscreen = options.fullscreen;
    wo.scaling = options.scaling;
    if (!options.stateDir.empty()) wo.stateFile = options.stateDir + "/window";
    wo.audio = options.sound;
    wo.screenshotDir = options.screenshotDir;
    wo.reportStartup = options.reportStartup;
    wo.reportLatency = options.reportLatency;
    wo.audioPeriod = options.audioPeriod;
    wo.dumpFramesDir = options.dumpFramesDir;
    window = std::make_unique<SdlHost>(wo, std::move(player));
    if (!window->open(error)) {
      std::fprintf(stderr, "quib: %s\n", error.c_str());
      result.exitCode = 2;
      return result;
    }
    host = window.get();
    script = &window->script();
  }

  pc::MachineConfig config;
  config.realTime = !options.headless;
  config.mouse = options.mouse;
  config.sound = options.sound;
  auto m = std::make_unique<pc::Machine>(config, host);
  m->dos.setStateDir(options.stateDir);
  if (options.onMachine) options.onMachine(*m);
  m->dos.mount('C', options.driveC, false);
  for (const auto& mt : options.mounts) m->dos.mount(mt.letter, mt.dir, mt.readOnly);
  m->dos.setDrive('C');
  m->dos.changeDir("C:\\QUIB");
  std::string modPathBefore;
  if (!options.startModPath.empty()) modPathBefore = ChooseModPath(m->dos, options.startModPath);

  m->vga.onLine = [&](const std::string& line) {
    result.transcript.push_back(line);
    if (options.headless && options.echoTranscript) {
      std::fwrite(line.data(), 1, line.size(), stdout);
      std::fputc('\n', stdout);
      std::fflush(stdout);
    }
  };
  script->onShot = [&](pc::Machine& mm, const std::string& file, bool pointer) {
    if (options.onShot) {
      options.onShot(file, mm);
    } else if (!SaveScreenshot(mm, file, pointer)) {
      std::fprintf(stderr, "quib: cannot write %s\n", file.c_str());
    }
  };

  WavWriter wav;
  bool recording = false;
  if (!options.recordFile.empty()) {
    recording = wav.open(options.recordFile);
    if (!recording) {
      std::fprintf(stderr, "quib: cannot write %s: %s\n", options.recordFile.c_str(), wav.error().c_str());
      result.exitCode = 2;
      return result;
    }
  }
  SdlHost* win = window.get();
  bool recordingFailed = false;
  m->mixer.sink = [&wav, &recordingFailed, &options, recording, win](const int16_t* frames, size_t n) {
    if (recording && !recordingFailed) {
      wav.write(frames, n);
      if (wav.failed()) {
        // Said once, when it happens; the session goes on without it.
        recordingFailed = true;
        std::fprintf(stderr, "quib: recording to %s failed: %s\n", options.recordFile.c_str(), wav.error().c_str());
      }
    }
    if (win) win->queueAudio(frames, n);
  };

  shell::Interpreter interp(*m);
  // The last MOD directory off M: saved, after each run of QUIB however it
  // ends: what a --mods start leaves behind when the user went on to a
  // folder of M:, which the next start may not have.
  std::string lastOffM = OnDriveM(modPathBefore) ? quib::Settings().modPath : modPathBefore;
  interp.registerProgram("QUIB", [&lastOffM, &options](pc::Machine& mm, const std::string& tail) {
    struct NoteChoice {
      pc::Machine& m;
      std::string& lastOffM;
      bool mods;
      ~NoteChoice() {
        if (!mods) return;
        const std::string now = ReadSettings(m.dos).modPath;
        if (!OnDriveM(now)) lastOffM = now;
      }
    } note{mm, lastOffM, !options.startModPath.empty()};
    return quib::QuibMain(mm, tail);
  });
  interp.registerProgram("WOWII", [](pc::Machine& mm, const std::string& tail) { return player::WowiiMain(mm, tail); });
  for (const auto& [name, main] : options.programs) interp.registerProgram(name, main);
  try {
    if (options.startQuib) {
      interp.runTyped(options.tail.empty() ? "QUIB" : "QUIB " + options.tail);
    } else if (!options.firstCommand.empty()) {
      interp.runTyped(options.firstCommand);
    }
    interp.run();
  } catch (const pc::SessionEnd&) {
    // The window was closed or the script is over.
  }
  m->vga.onLine = nullptr;
  m->shutdown();
  // The directory was for this start only; one the user chose meanwhile
  // stays, unless it is on M:, which the next start may not have.
  if (!options.startModPath.empty()) {
    const std::string after = ReadSettings(m->dos).modPath;
    if (after == options.startModPath) {
      ChooseModPath(m->dos, modPathBefore);
    } else if (OnDriveM(after)) {
      ChooseModPath(m->dos, lastOffM);
    }
  }
  m->mixer.sink = nullptr;
  if (recording && !wav.close() && !recordingFailed) {
    std::fprintf(stderr, "quib: recording to %s failed: %s\n", options.recordFile.c_str(), wav.error().c_str());
    recordingFailed = true;
  }
  result.exitCode = recordingFailed ? 1 : 0;
  return result;
}

}  // namespace host
